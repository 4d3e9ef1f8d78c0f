#ifndef COMPONENTS_SPELLCHECK_SPELLCHECK_PREF_NAMES_H_
#define COMPONENTS_SPELLCHECK_SPELLCHECK_PREF_NAMES_H_

namespace spellcheck::prefs {

// The languages checked, in order (list of codes).
inline constexpr char kSpellCheckDictionaries[] = "spellcheck.dictionaries";
// Whether pages' text is checked at all (boolean).
inline constexpr char kSpellCheckEnable[] = "browser.enable_spellchecking";

}  // namespace spellcheck::prefs

#endif  // COMPONENTS_SPELLCHECK_SPELLCHECK_PREF_NAMES_H_

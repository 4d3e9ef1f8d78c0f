#ifndef COMPONENTS_SPELLCHECK_SPELLCHECK_LANGUAGES_H_
#define COMPONENTS_SPELLCHECK_SPELLCHECK_LANGUAGES_H_

#include <string>
#include <string_view>
#include <vector>

namespace spellcheck {

// The language codes the spell checker has dictionaries for, in order.
const std::vector<std::string>& SpellCheckLanguages();

// The supported code that serves `language` (a language tag such as
// "en-us", "de-AT" or "fr"): the same code, else its language alone, else
// for a bare language its main regional variant; "" when none does.
std::string GetCorrespondingSpellCheckLanguage(std::string_view language);

}  // namespace spellcheck

#endif  // COMPONENTS_SPELLCHECK_SPELLCHECK_LANGUAGES_H_

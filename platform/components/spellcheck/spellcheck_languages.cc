/*
 * Maps a language tag to the code of a listed spelling dictionary, or to an empty string if none
 * fits. The tag is first normalized, then tried whole, then without its region, and last through
 * the table of main variants.
 */
#include "components/spellcheck/spellcheck_languages.h"

#include "base/strings/string_util.h"

namespace spellcheck {

namespace {

// A bare language some dictionaries only come regional for; the variant
// its speakers mostly use.
struct MainVariant {
  const char* language;
  const char* code;
};
// `code` is returned without a check against SpellCheckLanguages(), so it must be listed there.
constexpr MainVariant kMainVariants[] = {
    {"en", "en-US"},
};

// "EN_us" becomes "en-US". Everything after the first dash is upper-cased, so "sr-Latn" turns into
// "sr-LATN"; a list entry with a mixed-case suffix could never match.
std::string Normalized(std::string_view tag) {
  std::string text(tag);
  for (char& c : text) {
    if (c == '_') c = '-';
  }
  const size_t dash = text.find('-');
  if (dash == std::string::npos) return base::ToLowerASCII(text);
  return base::ToLowerASCII(text.substr(0, dash)) + "-" +
         base::ToUpperASCII(text.substr(dash + 1));
}

}  // namespace

const std::vector<std::string>& SpellCheckLanguages() {
  static const std::vector<std::string> languages = {
      "af",    "bg",    "ca",    "cs",    "cy",    "da",    "de",
      "de-DE", "el",    "en-AU", "en-CA", "en-GB", "en-US", "es",
      "es-419", "es-AR", "es-ES", "es-MX", "es-US", "et",   "fa",
      "fo",    "fr",    "fr-FR", "he",    "hi",    "hr",    "hu",
      "hy",    "id",    "it",    "it-IT", "ko",    "lt",    "lv",
      "nb",    "nl",    "pl",    "pt",    "pt-BR", "pt-PT", "ro",
      "ru",    "sh",    "sk",    "sl",    "sq",    "sr",    "sv",
      "ta",    "tg",    "tr",    "uk",    "vi"};
  return languages;
}

std::string GetCorrespondingSpellCheckLanguage(std::string_view language) {
  const std::string wanted = Normalized(language);
  if (wanted.empty()) return std::string();
  const auto& languages = SpellCheckLanguages();
  for (const std::string& code : languages) {
    if (code == wanted) return code;
  }
  // "de-AT" falls back to "de" here. "en-NZ" gives "en", which is not listed, so it reaches the
  // variants below and yields "en-US".
  const std::string bare = wanted.substr(0, wanted.find('-'));
  for (const std::string& code : languages) {
    if (code == bare) return code;
  }
  for (const MainVariant& variant : kMainVariants) {
    if (bare == variant.language) return variant.code;
  }
  return std::string();
}

}  // namespace spellcheck

/*
 * Checks the mapping from locale tags to dictionary codes against a fixed table, then feeds each
 * supported code back in to show that it maps to itself.
 */
#include "components/spellcheck/spellcheck_languages.h"

#include "gtest/gtest.h"

namespace spellcheck {
namespace {

TEST(SpellCheckLanguagesTest, LocalesFindTheDictionaryThatServesThem) {
  const struct {
    const char* locale;
    const char* code;
  } cases[] = {
      {"en-US", "en-US"}, {"en_gb", "en-GB"}, {"de-AT", "de"},
      {"de", "de"},       {"fr-CA", "fr"},    {"en", "en-US"},
      {"pt", "pt"},       {"pt-br", "pt-BR"}, {"es-419", "es-419"},
      {"ja", ""},         {"", ""},           {"zz-ZZ", ""},
  };
  for (const auto& c : cases) {
    // Prints the locale, so a failing row can be told from the others.
    EXPECT_EQ(c.code, GetCorrespondingSpellCheckLanguage(c.locale)) << c.locale;
  }
  for (const std::string& code : SpellCheckLanguages())
    EXPECT_EQ(code, GetCorrespondingSpellCheckLanguage(code));
}

}  // namespace
}  // namespace spellcheck

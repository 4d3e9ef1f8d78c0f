/*
 * Checks the glob matcher with a table of narrow strings and their expected verdicts, a pair of
 * UTF-16 spot checks, and a stress case rich in stars.
 */
#include "base/strings/pattern.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(PatternTest, MatchPattern) {
  struct {
    const char* string;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"www.google.com", "*.com", true},
      {"www.google.com", "*", true},
      {"www.google.com", "www*.g*.org", false},
      {"Hello", "H?l?o", true},
      {"Hello", "H?l?o?", false},
      {"Hello", "*ll*", true},
      {"Hello", "hello", false},  // Case matters.
      {"", "", true},
      {"", "*", true},
      {"", "?", false},
      {"a", "", false},
      {"abc", "a**c", true},
      {"abcabd", "*abd", true},  // Needs backtracking.
      {"mississippi", "*sip*", true},
      {"mississippi", "m*iss*ppi", true},
      {"mississippi", "m*iss*ppx", false},
      {"a*b", "a\\*b", true},
      {"axb", "a\\*b", false},
      {"a?", "a\\?", true},
      {"a\\", "a\\\\", true},
      // '?' is one code point of UTF-8, not one byte.
      {"\xC3\xA9", "?", true},
      {"\xF0\x9F\x98\x80x", "?x", true},
      {"\xC3\xA9", "??", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.string) + " ~ " + c.pattern);
    EXPECT_EQ(c.matches, MatchPattern(c.string, c.pattern));
  }
  EXPECT_TRUE(MatchPattern(u"\U0001F600.txt", u"?.txt"));
  EXPECT_FALSE(MatchPattern(u"\U0001F600.txt", u"??.txt"));
}

TEST(PatternTest, ManyStarsDoNotBlowUp) {
  // Exponential backtracking would not finish this in any reasonable time.
  std::string text(200, 'a');
  std::string pattern;
  // 200 'a's can be shared out among 50 stars in a vast number of ways, and all of them fail for
  // want of the final 'b'.
  for (int i = 0; i < 50; ++i)
    pattern += "*a";
  pattern += "b";
  EXPECT_FALSE(MatchPattern(text, pattern));
  EXPECT_TRUE(MatchPattern(text + "b", pattern));
}

}  // namespace
}  // namespace base

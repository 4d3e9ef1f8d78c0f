/*
 * Checks the escaping and unescaping functions against literal expected strings, then checks that
 * encoding and decoding undo each other. The encoder tests probe the edges of each character set,
 * and the URL decoder is driven by a table of input, rules and expected output. The binary
 * decoders are tested last, with one output string reused across calls to show what success and
 * failure leave in it.
 */
#include "base/strings/escape.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(EscapeTest, EscapeQueryParamValue) {
  EXPECT_EQ("a+b%26c%3Dd", EscapeQueryParamValue("a b&c=d", true));
  EXPECT_EQ("a%20b", EscapeQueryParamValue("a b", false));
  EXPECT_EQ("AZaz09-_.!~*'()", EscapeQueryParamValue("AZaz09-_.!~*'()", true));
  // The literal plus is escaped even with use_plus set, so it cannot be mistaken for a space.
  EXPECT_EQ("%2F%3F%23%25%2B", EscapeQueryParamValue("/?#%+", true));
  // The explicit length of 3 keeps the trailing NUL, which a plain C string would lose.
  EXPECT_EQ("%C3%A9%00",
            EscapeQueryParamValue(std::string("\xC3\xA9\0", 3), false));
}

TEST(EscapeTest, EscapePathKeepsSeparators) {
  EXPECT_EQ("/dir%20name/file%23.txt", EscapePath("/dir name/file#.txt"));
  // These delimiters are kept in a path, while the query encoder escapes all of them.
  EXPECT_EQ("a:b@c=d&e+f,g$h", EscapePath("a:b@c=d&e+f,g$h"));
  EXPECT_EQ("%3F%25%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D%3B",
            EscapePath("?%\"<>\\^`{|}[];"));
  EXPECT_EQ("%7F%0A", EscapePath("\x7F\n"));
}

TEST(EscapeTest, EscapeOtherSets) {
  EXPECT_EQ("a-._~%2F%3A%20%2A", EscapeAllExceptUnreserved("a-._~/: *"));
  // Shows both meanings side by side: the space turns into '+', and the original '+' into "%2B".
  EXPECT_EQ("a/b:c+d%2Be%26f", EscapeUrlEncodedData("a/b:c d+e&f", true));
  EXPECT_EQ("&lt;a href=&quot;x&quot;&gt;&amp;&#39;",
            EscapeForHTML("<a href=\"x\">&'"));
}

TEST(EscapeTest, UnescapeURLComponentRules) {
  using R = UnescapeRule;
  struct {
    const char* input;
    R::Type rules;
    const char* expected;
  } cases[] = {
      {"%41%62c", R::NONE, "%41%62c"},
      {"%41%62c", R::NORMAL, "Abc"},
      {"%7e%7E", R::NORMAL, "~~"},  // Either case of hex digits.
      // Kept escaped unless their rule is given.
      {"a%20b", R::NORMAL, "a%20b"},
      {"a%20b", R::SPACES, "a b"},
      {"%2F%5C", R::NORMAL, "%2F%5C"},
      {"%2F%5C", R::PATH_SEPARATORS, "/\\"},
      {"%23%25%3F", R::NORMAL, "%23%25%3F"},
      {"%23%25%3F", R::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS, "#%?"},
      {"%2F", R::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS, "%2F"},
      // Unescaping is one pass: "%2541" becomes "%41", not "A".
      {"%2541", R::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS, "%41"},
      // Controls are never unescaped here.
      {"%00%0A%0D%7F",
       R::NORMAL | R::SPACES | R::PATH_SEPARATORS |
           R::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS,
       "%00%0A%0D%7F"},
      {"a+b", R::NORMAL, "a+b"},
      {"a+b%2B", R::REPLACE_PLUS_WITH_SPACE, "a b+"},
      // Malformed escapes are copied.
      {"%", R::NORMAL, "%"},
      {"%4", R::NORMAL, "%4"},
      {"%G1%41", R::NORMAL, "%G1A"},
      // Escaped UTF-8 is unescaped only when it is valid and harmless.
      {"caf%C3%A9", R::NORMAL, "caf\xC3\xA9"},
      {"%F0%9F%98%80", R::NORMAL, "\xF0\x9F\x98\x80"},
      {"%C3", R::NORMAL, "%C3"},
      {"%C3%28", R::NORMAL, "%C3("},
      {"%C0%AF", R::NORMAL, "%C0%AF"},
      {"%E2%80%AE", R::NORMAL, "%E2%80%AE"},  // U+202E RIGHT-TO-LEFT OVERRIDE
      {"%EF%BB%BF", R::NORMAL, "%EF%BB%BF"},  // U+FEFF
      // Raw non-ASCII input passes through.
      {"\xC3\xA9", R::NORMAL, "\xC3\xA9"},
  };
  // One pass over the table; EXPECT_EQ does not stop the test, so later rows still run after a
  // mismatch.
  for (const auto& c : cases) {
    // Adds the row's input to a failure message, since every row fails at the same source line.
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.expected, UnescapeURLComponent(c.input, c.rules));
  }
}

TEST(EscapeTest, EscapeUnescapeRoundTrip) {
  // Contains no control characters, because those would stay escaped and break the round trip. The
  // spaces travel as '+' and come back through REPLACE_PLUS_WITH_SPACE, while the original '+'
  // travels as "%2B".
  const std::string text = "name=J\xC3\xB6rg & co/?#%+ ~";
  EXPECT_EQ(text,
            UnescapeURLComponent(
                EscapeQueryParamValue(text, true),
                UnescapeRule::SPACES | UnescapeRule::PATH_SEPARATORS |
                    UnescapeRule::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS |
                    UnescapeRule::REPLACE_PLUS_WITH_SPACE));
}

TEST(EscapeTest, UnescapeBinary) {
  // A length of 5 is needed because the expected string starts with NUL.
  EXPECT_EQ(std::string("\0\n/ +", 5),
            UnescapeBinaryURLComponent("%00%0A%2F%20%2B"));
  EXPECT_EQ("a b", UnescapeBinaryURLComponent(
                       "a+b", UnescapeRule::REPLACE_PLUS_WITH_SPACE));
  EXPECT_EQ("%zz", UnescapeBinaryURLComponent("%zz"));

  // Starts non-empty so the checks below can tell an overwritten or cleared string from an
  // untouched one.
  std::string out = "stale";
  // 0xFF never occurs in valid UTF-8, yet the binary decoder passes it through.
  EXPECT_TRUE(UnescapeBinaryURLComponentSafe("a%2Fb%FF", false, &out));
  EXPECT_EQ("a/b\xFF", out);
  // The same "%2F" that decoded above is refused once the flag is set, and the earlier result is
  // cleared.
  EXPECT_FALSE(UnescapeBinaryURLComponentSafe("a%2Fb", true, &out));
  EXPECT_EQ("", out);
  EXPECT_FALSE(UnescapeBinaryURLComponentSafe("a%5Cb", true, &out));
  EXPECT_FALSE(UnescapeBinaryURLComponentSafe("a%00", false, &out));
  EXPECT_FALSE(UnescapeBinaryURLComponentSafe("a%0D%0A", false, &out));
  // Only escaped forms are refused.
  EXPECT_TRUE(UnescapeBinaryURLComponentSafe("a/b\n", true, &out));
  EXPECT_EQ("a/b\n", out);
}

}  // namespace
}  // namespace base

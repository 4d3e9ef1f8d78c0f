/*
 * Pins down the string helpers: ASCII case mapping and comparison, affix checks, trimming,
 * whitespace collapsing, replacement, joining, UTF-8 validation, character classes and `$n`
 * placeholders. The larger tests loop over a local table, where SCOPED_TRACE ties a failure to its
 * row, so a new case is usually one more row. Many checks run two related functions or overloads
 * on the same input, so a change to one that breaks their agreement shows up at once. The tests
 * share no state and can run in any order.
 */
#include "base/strings/string_util.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(StringUtilTest, CaseConversionTouchesOnlyASCIILetters) {
  EXPECT_EQ("hello, world! 123", ToLowerASCII("HeLLo, World! 123"));
  EXPECT_EQ("HELLO, WORLD! 123", ToUpperASCII("HeLLo, World! 123"));
  // UTF-8 bytes of "Ä" and "é" pass through unchanged.
  EXPECT_EQ("\xC3\x84x\xC3\xA9", ToLowerASCII("\xC3\x84X\xC3\xA9"));
  // U+00C4 has a lowercase form, yet it stays as it is: the 16-bit overload maps just A-Z as well.
  EXPECT_EQ(u"abc\u00C4", ToLowerASCII(u"ABC\u00C4"));
  EXPECT_EQ('a', ToLowerASCII('A'));
  // '[' (0x5B) directly follows 'Z' (0x5A), so it catches a range check that is one too wide.
  EXPECT_EQ('[', ToLowerASCII('['));
}

TEST(StringUtilTest, CaseInsensitiveComparison) {
  struct {
    const char* a;
    const char* b;
    // Sign of the comparison. The rows need bytes compared as unsigned values after folding to
    // lower case: 0x80 would be negative as a signed char and sort before 'z'.
    int expected;
  } cases[] = {
      {"", "", 0},       {"abc", "ABC", 0}, {"abc", "abd", -1},
      {"ABD", "abc", 1}, {"ab", "abc", -1}, {"abc", "AB", 1},
      {"a\x80", "a", 1}, {"\x80", "z", 1},  // Non-ASCII sorts after ASCII.
      {"_", "a", -1},  // '_' (0x5F) is below 'a' but above 'A'.
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    int result = CompareCaseInsensitiveASCII(c.a, c.b);
    // Reduces the result to its sign, so the magnitude is left open: 5 gives 1 - 0 = 1 and -5
    // gives 0 - 1 = -1.
    EXPECT_EQ(c.expected, (result > 0) - (result < 0));
    // Equality must agree with a zero comparison for the same pair.
    EXPECT_EQ(c.expected == 0, EqualsCaseInsensitiveASCII(c.a, c.b));
  }
  EXPECT_TRUE(EqualsCaseInsensitiveASCII(u"Content-Type", u"content-TYPE"));
}

TEST(StringUtilTest, StartsWithAndEndsWith) {
  struct {
    const char* str;
    // Tried as both prefix and suffix. An empty affix matches at both ends, and one longer than
    // the string at neither.
    const char* affix;
    CompareCase mode;
    bool starts;
    bool ends;
  } cases[] = {
      {"javascript:void", "javascript:", CompareCase::SENSITIVE, true, false},
      {"JavaScript:void", "javascript:", CompareCase::SENSITIVE, false, false},
      {"JavaScript:void", "javascript:", CompareCase::INSENSITIVE_ASCII, true,
       false},
      {"file.JS", ".js", CompareCase::INSENSITIVE_ASCII, false, true},
      {"file.JS", ".js", CompareCase::SENSITIVE, false, false},
      {"abc", "", CompareCase::SENSITIVE, true, true},
      {"", "", CompareCase::SENSITIVE, true, true},
      {"ab", "abc", CompareCase::SENSITIVE, false, false},
      {"abc", "abc", CompareCase::INSENSITIVE_ASCII, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.str) + " / " + c.affix);
    EXPECT_EQ(c.starts, StartsWith(c.str, c.affix, c.mode));
    EXPECT_EQ(c.ends, EndsWith(c.str, c.affix, c.mode));
  }
  EXPECT_TRUE(StartsWith(u"Hello", u"HE", CompareCase::INSENSITIVE_ASCII));
  // The last five units match ignoring case, but the affix is one unit longer than the string and
  // so must fail.
  EXPECT_FALSE(EndsWith(u"Hello", u"xhello", CompareCase::INSENSITIVE_ASCII));
}

TEST(StringUtilTest, TrimWhitespaceASCII) {
  struct {
    const char* input;
    TrimPositions positions;
    const char* expected;
    // The sides that really lost characters, not the sides asked for: "ab  " with TRIM_ALL reports
    // TRIM_TRAILING. For a string of whitespace alone, the requested sides are reported.
    TrimPositions trimmed;
  } cases[] = {
      {" \t\r\nab c \v\f", TRIM_ALL, "ab c", TRIM_ALL},
      {"  ab  ", TRIM_LEADING, "ab  ", TRIM_LEADING},
      {"  ab  ", TRIM_TRAILING, "  ab", TRIM_TRAILING},
      {"ab  ", TRIM_ALL, "ab", TRIM_TRAILING},
      {"ab", TRIM_ALL, "ab", TRIM_NONE},
      {"   ", TRIM_ALL, "", TRIM_ALL},
      {"   ", TRIM_TRAILING, "", TRIM_TRAILING},
      {"", TRIM_ALL, "", TRIM_NONE},
      {"  ab  ", TRIM_NONE, "  ab  ", TRIM_NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.expected, TrimWhitespaceASCII(c.input, c.positions));
    std::string out;
    // This overload returns the trimmed sides and writes the text to `out`, which must equal the
    // text returned by the overload above.
    EXPECT_EQ(c.trimmed, TrimWhitespaceASCII(c.input, c.positions, &out));
    EXPECT_EQ(c.expected, out);
  }
  // The UTF-16 variant of the full Unicode set also trims NBSP and U+3000.
  EXPECT_EQ(u"x", TrimWhitespace(u"\u00A0\u3000x\u2029 ", TRIM_ALL));
  // NBSP is outside the ASCII set, so it stays and also stops the trimming at that point.
  EXPECT_EQ(u"\u00A0x", TrimWhitespaceASCII(u" \u00A0x ", TRIM_ALL));
}

TEST(StringUtilTest, TrimStringReportsAndAllowsAliasing) {
  std::string s = "--==value==--";
  // Input and output are the same string here. The return value says whether anything was removed,
  // so the repeated call below returns false and keeps "value".
  EXPECT_TRUE(TrimString(s, "-=", &s));
  EXPECT_EQ("value", s);
  EXPECT_FALSE(TrimString(s, "-=", &s));
  EXPECT_EQ("value", s);
  EXPECT_EQ("a--", TrimString("--a--", "-", TRIM_LEADING));
}

TEST(StringUtilTest, CollapseWhitespace) {
  struct {
    const char* input;
    // When true, a whitespace run that contains a line break disappears; otherwise each inner run
    // becomes one space. So "a \r\n b" gives "ab" or "a b", while "a  b" keeps its space. Runs at
    // either end vanish in both modes.
    bool trim_line_breaks;
    const char* expected;
  } cases[] = {
      {"  Google Video ", false, "Google Video"},
      {"a   b\t\tc", false, "a b c"},
      {"a \r\n b", false, "a b"},
      {"a \r\n b", true, "ab"},
      {"a  b", true, "a b"},
      {"\n a \n", true, "a"},
      {"   ", false, ""},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.expected, CollapseWhitespaceASCII(c.input, c.trim_line_breaks));
  }
  // The UTF-16 version counts U+3000 and NBSP as whitespace, and the two inner NBSPs become one
  // plain space.
  EXPECT_EQ(u"a b", CollapseWhitespace(u"\u3000a\u00A0\u00A0b ", false));
}

TEST(StringUtilTest, ReplaceSubstrings) {
  struct {
    const char* str;
    // The search starts here and earlier text is kept, so "aaa" with offset 1 becomes "abb".
    size_t offset;
    const char* find;
    const char* replace;
    // Expected text after replacing all matches; `first` is the same after replacing one. For
    // "aaaa" with "aa" -> "a" they are "aa" and "aaa"; rescanning the output would shrink the
    // former to "a".
    const char* all;
    const char* first;
  } cases[] = {
      {"aaa", 0, "a", "b", "bbb", "baa"},
      {"aaa", 1, "a", "b", "abb", "aba"},
      {"aaaa", 0, "aa", "a", "aa", "aaa"},  // No rescanning of output.
      {"abc", 0, "a", "aa", "aabc", "aabc"},
      {"abcabc", 0, "bc", "", "aa", "aabc"},
      {"abc", 0, "", "x", "abc", "abc"},   // Empty pattern is a no-op.
      {"abc", 5, "a", "x", "abc", "abc"},  // Offset past the end.
      {"abc", 0, "abcd", "x", "abc", "abc"},
      {"", 0, "a", "b", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.str) + " " + c.find);
    // Both functions edit in place, so each gets a fresh copy of the input.
    std::string all = c.str;
    ReplaceSubstringsAfterOffset(&all, c.offset, c.find, c.replace);
    EXPECT_EQ(c.all, all);
    std::string first = c.str;
    ReplaceFirstSubstringAfterOffset(&first, c.offset, c.find, c.replace);
    EXPECT_EQ(c.first, first);
  }
  std::u16string s16 = u"a.b.c";
  // The replacement is longer than the pattern, so the string has to grow from 5 to 7 units.
  ReplaceSubstringsAfterOffset(&s16, 0, u".", u"::");
  EXPECT_EQ(u"a::b::c", s16);
}

TEST(StringUtilTest, ReplaceAndRemoveChars) {
  std::string out;
  // The second argument is a set of characters, not a substring: '/' and '\\' are each replaced by
  // the whole of "%2F".
  EXPECT_TRUE(ReplaceChars("a/b\\c", "/\\", "%2F", &out));
  EXPECT_EQ("a%2Fb%2Fc", out);
  // With no match the call returns false but still writes the input to `out`, replacing the
  // earlier result.
  EXPECT_FALSE(ReplaceChars("abc", "xyz", "-", &out));
  EXPECT_EQ("abc", out);

  std::string s = "a\r\nb\r\n";
  EXPECT_TRUE(RemoveChars(s, "\r", &s));
  EXPECT_EQ("a\nb\n", s);
  EXPECT_FALSE(RemoveChars(s, "\r", &s));
}

TEST(StringUtilTest, JoinString) {
  EXPECT_EQ("", JoinString(std::vector<std::string>(), ", "));
  EXPECT_EQ("a", JoinString(std::vector<std::string>{"a"}, ", "));
  // An empty element keeps its separators, so the number of parts can still be seen in the result.
  EXPECT_EQ("a, , c", JoinString(std::vector<std::string>{"a", "", "c"}, ", "));
  EXPECT_EQ("abc", JoinString({"a", "b", "c"}, ""));
  std::vector<std::string_view> views = {"x", "y"};
  EXPECT_EQ("x|y", JoinString(views, "|"));
  EXPECT_EQ(u"x-y", JoinString(std::vector<std::u16string>{u"x", u"y"}, u"-"));
}

TEST(StringUtilTest, IsStringUTF8) {
  struct {
    const char* name;
    // A std::string rather than a char pointer, so that the row with an embedded NUL keeps all
    // three bytes.
    std::string input;
    bool utf8;
    // Differs from `utf8` just in the last three rows, whose bytes are well formed but encode
    // noncharacters. Malformed bytes fail both checks.
    bool allowing_noncharacters;
  } cases[] = {
      {"ascii", "hello", true, true},
      {"empty", "", true, true},
      {"embedded nul", std::string("a\0b", 3), true, true},
      {"two-byte", "\xC3\xA9", true, true},
      {"three-byte", "\xE2\x82\xAC", true, true},
      {"four-byte max", "\xF4\x8F\xBF\xBD", true, true},
      {"emoji", "\xF0\x9F\x98\x80", true, true},
      {"overlong slash", "\xC0\xAF", false, false},
      {"overlong nul", "\xC0\x80", false, false},
      {"overlong 3-byte", "\xE0\x80\xAF", false, false},
      {"overlong 4-byte", "\xF0\x80\x80\xAF", false, false},
      {"surrogate", "\xED\xA0\x80", false, false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, false},
      {"F5 lead", "\xF5\x80\x80\x80", false, false},
      {"lone trail", "\x80", false, false},
      {"truncated", "\xE2\x82", false, false},
      {"bad trail", "\xC3\x28", false, false},
      {"U+FFFE", "\xEF\xBF\xBE", false, true},
      {"U+FDD0", "\xEF\xB7\x90", false, true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.utf8, IsStringUTF8(c.input));
    EXPECT_EQ(c.allowing_noncharacters,
              IsStringUTF8AllowingNoncharacters(c.input));
  }
}

TEST(StringUtilTest, CharacterClasses) {
  // 0x7F is the highest ASCII value and 0x80 the first one beyond it.
  EXPECT_TRUE(IsStringASCII("abc\x7F"));
  EXPECT_FALSE(IsStringASCII("ab\x80"));
  EXPECT_FALSE(IsStringASCII(u"ab\u0100"));
  EXPECT_TRUE(ContainsOnlyChars("1234", "0123456789"));
  EXPECT_TRUE(ContainsOnlyChars("", "0123456789"));
  EXPECT_FALSE(ContainsOnlyChars("12a4", "0123456789"));

  // A string_view of a C string ends before the terminating NUL, which must not count as
  // whitespace, as the check after the loop shows.
  for (char c : std::string_view(kWhitespaceASCII))
    EXPECT_TRUE(IsAsciiWhitespace(c));
  EXPECT_FALSE(IsAsciiWhitespace('\0'));
  EXPECT_FALSE(IsAsciiDigit(u'\u0661'));  // ARABIC-INDIC DIGIT ONE.
  EXPECT_FALSE(IsAsciiAlpha(static_cast<char>(0xC3)));
  // Where char is signed, 0x85 is -123, so a plain `c < 0x20` test would wrongly take it for a
  // control character.
  EXPECT_FALSE(IsAsciiControl(static_cast<char>(0x85)));
  EXPECT_TRUE(IsAsciiControl('\x7F'));
  EXPECT_TRUE(IsAsciiPunctuation('!'));
  EXPECT_FALSE(IsAsciiPunctuation(' '));

  const std::string_view hex = "0123456789abcdefABCDEF";
  // Parallel to `hex`: indexes 10 ('a') and 16 ('A') both map to 10. Keep the two the same length.
  const int values[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                        11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  for (size_t i = 0; i < hex.size(); ++i) {
    EXPECT_TRUE(IsHexDigit(hex[i]));
    EXPECT_EQ(values[i], HexDigitToInt(hex[i]));
  }
  EXPECT_FALSE(IsHexDigit('g'));
  EXPECT_FALSE(IsHexDigit('G'));
}

TEST(StringUtilTest, ReplaceStringPlaceholders) {
  std::vector<size_t> offsets;
  // "$$5" is an escaped dollar sign, so it yields "$5" and adds no offset.
  EXPECT_EQ("Hello Bob, I am Alice ($5)",
            ReplaceStringPlaceholders("Hello $2, I am $1 ($$5)",
                                      {"Alice", "Bob"}, &offsets));
  // Offsets are positions in the output in order of appearance, not by placeholder number: "Bob"
  // ($2) starts at 6 and "Alice" ($1) at 16.
  EXPECT_EQ((std::vector<size_t>{6, 16}), offsets);
  // Missing substitutions vanish; a trailing '$' stays.
  EXPECT_EQ("a  b$", ReplaceStringPlaceholders("a $3 b$", {"x"}, nullptr));
}

}  // namespace
}  // namespace base

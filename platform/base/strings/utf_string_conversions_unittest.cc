/*
 * Checks the conversions from both sides: valid samples must survive a round trip unchanged, while
 * malformed ones must make the bool form return false and still write the repaired text. The
 * invalid UTF-8 and UTF-16 cases sit in tables, and each row goes through the pointer form and the
 * string-returning form, which must agree. The final test exercises the helpers that read and
 * write one code point at a time.
 */
#include "base/strings/utf_string_conversions.h"

#include <gtest/gtest.h>

#include "base/strings/utf_string_conversion_utils.h"

namespace base {
namespace {

TEST(UTFStringConversionsTest, ValidRoundTrips) {
  // The samples are std::string because one holds a NUL: its explicit length 10 counts 3 + 1 + 6
  // bytes, where a plain literal would stop after "nul".
  const std::string samples[] = {
      "",
      "plain ascii",
      std::string("nul\0inside", 10),
      "caf\xC3\xA9",             // U+00E9
      "\xE2\x82\xAC 5",          // U+20AC
      "\xF0\x9F\x98\x80 smile",  // U+1F600, a surrogate pair in UTF-16
      "\xF4\x8F\xBF\xBF",        // U+10FFFF
      "\xEF\xBF\xBE",            // U+FFFE: noncharacter, still valid
  };
  for (const std::string& utf8 : samples) {
    SCOPED_TRACE(utf8);
    std::u16string utf16;
    EXPECT_TRUE(UTF8ToUTF16(utf8.data(), utf8.size(), &utf16));
    std::string back;
    EXPECT_TRUE(UTF16ToUTF8(utf16.data(), utf16.size(), &back));
    EXPECT_EQ(utf8, back);
    EXPECT_EQ(utf8, WideToUTF8(UTF8ToWide(utf8)));
    EXPECT_EQ(utf16, WideToUTF16(UTF16ToWide(utf16)));
  }
  EXPECT_EQ(u"\U0001F600", UTF8ToUTF16("\xF0\x9F\x98\x80"));
  // Round trips alone would pass if both directions shared a mistake, so the units are pinned
  // here: 0x1F600 - 0x10000 = 0xF600, whose top ten bits give 0xD800 + 0x3D and low ten bits
  // 0xDC00 + 0x200.
  EXPECT_EQ((std::u16string{0xD83D, 0xDE00}), UTF8ToUTF16("\xF0\x9F\x98\x80"));
  EXPECT_EQ(L"\U0001F600", UTF8ToWide("\xF0\x9F\x98\x80"));
}

TEST(UTFStringConversionsTest, InvalidUTF8BecomesReplacementCharacters) {
  // The number of U+FFFD depends on how far the bytes could still start a valid sequence. E2 82 is
  // a good prefix, so it yields one; 80 can't follow E0, so E0 80 AF yields three. Literals are
  // split before a letter such as "a" that the hex escape would otherwise swallow.
  struct {
    const char* name;
    std::string input;
    std::u16string expected;
  } cases[] = {
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"two continuations", "\x80\x80", u"\uFFFD\uFFFD"},
      {"truncated at end", "ab\xE2\x82", u"ab\uFFFD"},
      {"truncated before ascii", "\xE2\x82z", u"\uFFFDz"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong 3-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead",
       "\xFF"
       "a",
       u"\uFFFDa"},
      {"valid after invalid", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
      {"truncated 4-byte", "\xF0\x9F\x98", u"\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string out;
    EXPECT_FALSE(UTF8ToUTF16(c.input.data(), c.input.size(), &out));
    EXPECT_EQ(c.expected, out);
    EXPECT_EQ(c.expected, UTF8ToUTF16(c.input));
    std::wstring wide;
    EXPECT_FALSE(UTF8ToWide(c.input.data(), c.input.size(), &wide));
  }
}

TEST(UTFStringConversionsTest, LoneSurrogatesBecomeReplacementCharacters) {
  // In the last row the first D83D has no low surrogate after it and is replaced, but the second
  // must still pair with DE00.
  struct {
    const char* name;
    std::u16string input;
    std::string expected;
  } cases[] = {
      {"lone high", std::u16string{u'a', 0xD83D, u'b'},
       "a\xEF\xBF\xBD"
       "b"},
      {"lone low", std::u16string{0xDE00}, "\xEF\xBF\xBD"},
      {"high at end", std::u16string{u'x', 0xD800}, "x\xEF\xBF\xBD"},
      {"reversed pair", std::u16string{0xDE00, 0xD83D},
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high high low", std::u16string{0xD83D, 0xD83D, 0xDE00},
       "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_FALSE(UTF16ToUTF8(c.input.data(), c.input.size(), &out));
    EXPECT_EQ(c.expected, out);
    EXPECT_EQ(c.expected, UTF16ToUTF8(c.input));
  }
}

TEST(UTFStringConversionsTest, InvalidWideInput) {
  // wchar_t has 32 bits on Linux, so a surrogate and a value above U+10FFFF both fit in one unit,
  // and each costs one U+FFFD.
  const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xD800),
                         static_cast<wchar_t>(0x110000), L'b'};
  std::string out;
  EXPECT_FALSE(WideToUTF8(bad, 4, &out));
  EXPECT_EQ(
      "a\xEF\xBF\xBD\xEF\xBF\xBD"
      "b",
      out);
}

TEST(UTFStringConversionsTest, OutputIsReplacedNotAppended) {
  // Starts non-empty, since appending would give "stalenew".
  std::u16string out = u"stale";
  EXPECT_TRUE(UTF8ToUTF16("new", 3, &out));
  EXPECT_EQ(u"new", out);
}

TEST(UTFStringConversionsTest, ASCII) {
  EXPECT_EQ(u"abc", ASCIIToUTF16("abc"));
  EXPECT_EQ("abc", UTF16ToASCII(u"abc"));
  EXPECT_EQ(L"abc", ASCIIToWide("abc"));
  EXPECT_EQ("abc", WideToASCII(L"abc"));
  // Non-ASCII slipping through is not reinterpreted byte by byte.
  EXPECT_EQ(u"\u00E9", ASCIIToUTF16("\xC3\xA9"));
  EXPECT_EQ("a?", UTF16ToASCII(u"a\u00E9"));
}

TEST(UTFStringConversionUtilsTest, ReadAndWriteCharacters) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80";
  std::vector<base_icu::UChar32> code_points;
  // The reader leaves i on the last byte of the character, and ++i steps to the next one: reads
  // start at 0, 1 and 3.
  for (size_t i = 0; i < text.size(); ++i) {
    base_icu::UChar32 cp;
    ASSERT_TRUE(ReadUnicodeCharacter(text.data(), text.size(), &i, &cp));
    code_points.push_back(cp);
  }
  EXPECT_EQ((std::vector<base_icu::UChar32>{'a', 0xE9, 0x1F600}), code_points);

  std::string out;
  // The result counts units appended, bytes here and char16_t below, and out grows across the
  // calls.
  EXPECT_EQ(1u, WriteUnicodeCharacter('a', &out));
  EXPECT_EQ(2u, WriteUnicodeCharacter(0xE9, &out));
  EXPECT_EQ(4u, WriteUnicodeCharacter(0x1F600, &out));
  EXPECT_EQ(text, out);
  std::u16string out16;
  EXPECT_EQ(2u, WriteUnicodeCharacter(0x1F600, &out16));
  EXPECT_EQ(1u, WriteUnicodeCharacter(0xD800, &out16));  // Replaced.
  EXPECT_EQ(u"\U0001F600\uFFFD", out16);

  // U+FFFE is a code point but a noncharacter, so only the stricter IsValidCharacter() rejects it.
  EXPECT_TRUE(IsValidCodepoint(0xFFFE));
  EXPECT_FALSE(IsValidCharacter(0xFFFE));
  EXPECT_FALSE(IsValidCharacter(0x1FFFF));
  EXPECT_FALSE(IsValidCodepoint(0xDFFF));
  EXPECT_FALSE(IsValidCodepoint(0x110000));
  EXPECT_FALSE(IsValidCodepoint(-1));
}

}  // namespace
}  // namespace base

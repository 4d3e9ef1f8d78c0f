/*
 * Exercises Uuid through its public functions: random generation, the forced version and variant
 * bits, parsing, comparison and hashing. The generation test inspects each character itself before
 * it feeds the string back to the parser, so the two sides check each other. Parsing runs one
 * table through both the case-insensitive and the lower-case entry points.
 */
#include "base/uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "base/strings/string_util.h"

namespace base {
namespace {

TEST(UuidTest, GeneratedV4HasCanonicalFormAndBits) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    Uuid uuid = Uuid::GenerateRandomV4();
    ASSERT_TRUE(uuid.is_valid());
    const std::string& s = uuid.AsLowercaseString();
    ASSERT_EQ(36u, s.size());
    for (size_t j = 0; j < s.size(); ++j) {
      if (j == 8 || j == 13 || j == 18 || j == 23) {
        EXPECT_EQ('-', s[j]) << s;
      } else {
        EXPECT_TRUE(IsHexDigit(s[j]) && !IsAsciiUpper(s[j])) << s;
      }
    }
    EXPECT_EQ('4', s[14]) << s;  // Version.
    // Position 19 holds the top variant bits, and 10xx leaves just the digits 8 to b.
    EXPECT_NE(std::string::npos, std::string("89ab").find(s[19])) << s;
    seen.insert(s);
    EXPECT_EQ(uuid, Uuid::ParseLowercase(s));
  }
  // The set drops repeats, so 100 entries mean 100 distinct UUIDs.
  EXPECT_EQ(100u, seen.size());
}

TEST(UuidTest, FormatRandomDataSetsVersionAndVariant) {
  uint8_t all_ones[16];
  std::fill(std::begin(all_ones), std::end(all_ones), 0xFF);
  // Byte 6 goes from ff to 4f and byte 8 from ff to bf; the zero input below gives 40 and 80.
  EXPECT_EQ("ffffffff-ffff-4fff-bfff-ffffffffffff",
            Uuid::FormatRandomDataAsV4(all_ones).AsLowercaseString());
  uint8_t zeros[16] = {};
  EXPECT_EQ("00000000-0000-4000-8000-000000000000",
            Uuid::FormatRandomDataAsV4(zeros).AsLowercaseString());
}

// Several rejected rows are exactly 36 characters long, so they get past the length check and fail
// on a single position instead.
TEST(UuidTest, Parse) {
  struct {
    const char* input;
    bool case_insensitive_ok;
    bool lowercase_ok;
  } cases[] = {
      {"01234567-89ab-cdef-0123-456789abcdef", true, true},
      {"01234567-89AB-CDEF-0123-456789ABCDEF", true, false},
      // Any version parses; only the shape is checked.
      {"00000000-0000-1000-0000-000000000000", true, true},
      {"", false, false},
      {"01234567-89ab-cdef-0123-456789abcde", false, false},
      {"01234567-89ab-cdef-0123-456789abcdef0", false, false},
      {"0123456789ab-cdef-0123-456789abcdef-", false, false},
      {"01234567+89ab-cdef-0123-456789abcdef", false, false},
      {"0123456g-89ab-cdef-0123-456789abcdef", false, false},
      {"{01234567-89ab-cdef-0123-456789abcdef}", false, false},
      {" 1234567-89ab-cdef-0123-456789abcdef", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Uuid insensitive = Uuid::ParseCaseInsensitive(c.input);
    EXPECT_EQ(c.case_insensitive_ok, insensitive.is_valid());
    if (insensitive.is_valid())
      EXPECT_EQ(ToLowerASCII(c.input), insensitive.AsLowercaseString());
    else
      EXPECT_EQ("", insensitive.AsLowercaseString());
    EXPECT_EQ(c.lowercase_ok, Uuid::ParseLowercase(c.input).is_valid());
  }
  // Covers the UTF-16 overload, with mixed case.
  EXPECT_TRUE(
      Uuid::ParseCaseInsensitive(u"01234567-89AB-cdef-0123-456789abcdef")
          .is_valid());
}

TEST(UuidTest, ComparisonAndHashing) {
  Uuid a = Uuid::ParseLowercase("00000000-0000-4000-8000-000000000001");
  Uuid b = Uuid::ParseCaseInsensitive("00000000-0000-4000-8000-00000000000A");
  // They differ in the last digit, where '1' sorts before 'a'.
  EXPECT_LT(a, b);
  EXPECT_NE(a, b);
  EXPECT_EQ(Uuid(), Uuid::ParseLowercase("bogus"));
  std::unordered_set<Uuid, UuidHash> set = {a, b, a};
  EXPECT_EQ(2u, set.size());
}

}  // namespace
}  // namespace base

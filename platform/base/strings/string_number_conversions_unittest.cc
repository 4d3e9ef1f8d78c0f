/*
 * Pins down the number, double and hex conversions through tables of input, expected value and
 * expected verdict. The failing rows matter as much as the others, since the parsers promise a
 * particular output even when they return false. Doubles also get a seeded random round trip that
 * ties the printer and the parser together.
 */
#include "base/strings/string_number_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace base {
namespace {

// The extremes give the longest texts, and the signed minimums have no positive counterpart, so
// printing them by negating first would go wrong.
TEST(StringNumberConversionsTest, IntegersToString) {
  EXPECT_EQ("0", NumberToString(0));
  EXPECT_EQ("-2147483648", NumberToString(std::numeric_limits<int>::min()));
  EXPECT_EQ("4294967295", NumberToString(std::numeric_limits<unsigned>::max()));
  EXPECT_EQ("-9223372036854775808",
            NumberToString(std::numeric_limits<int64_t>::min()));
  EXPECT_EQ("18446744073709551615",
            NumberToString(std::numeric_limits<uint64_t>::max()));
  EXPECT_EQ(u"-42", NumberToString16(-42));
}

// Rows sit on and just past the int limits to check the clamping digit, and the 20-digit rows
// check that a much longer number clamps the same way.
TEST(StringNumberConversionsTest, StringToInt) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  struct {
    const char* input;
    int output;
    bool success;
  } cases[] = {
      {"0", 0, true},
      {"42", 42, true},
      {"-42", -42, true},
      {"+1", 1, true},
      {"-0", 0, true},
      {"000123", 123, true},
      {"2147483647", kMax, true},
      {"-2147483648", kMin, true},
      // Overflow clamps.
      {"2147483648", kMax, false},
      {"-2147483649", kMin, false},
      {"99999999999999999999", kMax, false},
      {"-99999999999999999999", kMin, false},
      // Whitespace is never accepted, but the digits are still reported.
      {" 1", 1, false},
      {"1 ", 1, false},
      {"\t\n7", 7, false},
      {" -1", -1, false},
      // Junk after the digits.
      {"1x", 1, false},
      {"12a3", 12, false},
      {"1e3", 1, false},
      {"0x10", 0, false},
      // Nothing to parse.
      {"", 0, false},
      {"-", 0, false},
      {"+", 0, false},
      {"+-1", 0, false},
      {"--1", 0, false},
      {"\xD9\xA1", 0, false},  // ARABIC-INDIC DIGIT ONE.
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.input + "\"");
    // No row expects 12345, so a call that returned without storing anything would fail the value
    // check.
    int output = 12345;
    EXPECT_EQ(c.success, StringToInt(c.input, &output));
    EXPECT_EQ(c.output, output);

    // The UTF-16 form follows the same rules.
    std::u16string wide(c.input, c.input + strlen(c.input));
    // The widening above goes char by char, so the two UTF-8 bytes of the Arabic digit become two
    // non-ASCII units, neither of them a digit.
    int output16 = 12345;
    EXPECT_EQ(c.success, StringToInt(wide, &output16));
    EXPECT_EQ(c.output, output16);
  }
}

TEST(StringNumberConversionsTest, StringToUnsignedAndWideTypes) {
  // Starts at 7 to show that the rejected "-1" really stores 0.
  unsigned u = 7;
  EXPECT_FALSE(StringToUint("-1", &u));
  EXPECT_EQ(0u, u);
  // The sign alone is enough for refusal, although the value would fit.
  EXPECT_FALSE(StringToUint("-0", &u));
  EXPECT_TRUE(StringToUint("4294967295", &u));
  EXPECT_EQ(4294967295u, u);
  EXPECT_FALSE(StringToUint("4294967296", &u));
  EXPECT_EQ(4294967295u, u);

  int64_t i64;
  EXPECT_TRUE(StringToInt64("-9223372036854775808", &i64));
  EXPECT_EQ(std::numeric_limits<int64_t>::min(), i64);
  // 2^63 is one more than the maximum, so the last digit triggers the clamp.
  EXPECT_FALSE(StringToInt64("9223372036854775808", &i64));
  EXPECT_EQ(std::numeric_limits<int64_t>::max(), i64);

  uint64_t u64;
  EXPECT_TRUE(StringToUint64("18446744073709551615", &u64));
  EXPECT_EQ(std::numeric_limits<uint64_t>::max(), u64);
  EXPECT_FALSE(StringToUint64("18446744073709551616", &u64));
  EXPECT_EQ(std::numeric_limits<uint64_t>::max(), u64);

  size_t size;
  EXPECT_TRUE(StringToSizeT("4096", &size));
  EXPECT_EQ(4096u, size);
  EXPECT_FALSE(StringToSizeT("-4096", &size));
}

TEST(StringNumberConversionsTest, StringToDouble) {
  struct {
    const char* input;
    double output;
    bool success;
  } cases[] = {
      {"0", 0, true},
      {"1.5", 1.5, true},
      {"-0.25", -0.25, true},
      {"+2", 2, true},
      {"1e3", 1000, true},
      {"1E-3", 0.001, true},
      {"2.5e+2", 250, true},
      {".5", 0.5, true},
      {"5.", 5, true},
      {"1e-400", 0, true},  // Underflow rounds to zero.
      {"123456789012345678901234567890", 1.2345678901234568e29, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    double output = -1;
    // `output` starts at -1, which no row expects, so a missing store shows up here too.
    EXPECT_EQ(c.success, StringToDouble(c.input, &output));
    // Allows a few units in the last place; the exact comparison is left to the round-trip test.
    EXPECT_DOUBLE_EQ(c.output, output);
  }

  // strtod would accept several of these in whole or in part, such as "inf", "0x1p3" and the "1"
  // of "1,5", so they test the syntax check in front of it.
  const char* rejected[] = {"",    ".",   "e5",    "1e",  "1e+",
                            " 1",  "1 ",  "0x1p3", "inf", "-inf",
                            "nan", "1,5", "1.2.3", "--1", "1e5x"};
  for (const char* input : rejected) {
    SCOPED_TRACE(input);
    double output;
    EXPECT_FALSE(StringToDouble(input, &output));
  }

  // Too large: fails, but says which way it went.
  double output = 0;
  // The syntax is valid, so this gets past the grammar check and fails on the range alone.
  EXPECT_FALSE(StringToDouble("1e400", &output));
  EXPECT_EQ(std::numeric_limits<double>::infinity(), output);
  EXPECT_FALSE(StringToDouble("-1e400", &output));
  EXPECT_EQ(-std::numeric_limits<double>::infinity(), output);

  EXPECT_TRUE(StringToDouble(u"-1.25", &output));
  EXPECT_EQ(-1.25, output);
  // U+00B7 is a middle dot. The UTF-16 overload must refuse it before narrowing, where its low
  // byte would be taken for a char.
  EXPECT_FALSE(StringToDouble(u"1\u00B75", &output));
}

// Neighbouring rows bracket the changes of layout: 1e20 is still written out and 1e21 is not,
// 0.000001 is and 1e-7 is not. The smallest denormal prints as "5e-324" because one digit is
// enough to identify it.
TEST(StringNumberConversionsTest, DoubleToString) {
  struct {
    double input;
    const char* expected;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {123.456, "123.456"},
      {100, "100"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {0.000001, "0.000001"},
      {0.000123, "0.000123"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, NumberToString(c.input));
  }
  EXPECT_EQ(u"0.5", NumberToString16(0.5));
}

TEST(StringNumberConversionsTest, DoubleRoundTrips) {
  // A fixed seed gives the same sequence on each run, so a failure can be reproduced.
  std::mt19937_64 generator(20240611);
  int checked = 0;
  while (checked < 2000) {
    // Random bit patterns spread over the whole exponent range, including tiny and huge values
    // that a uniform range of doubles would hardly ever produce.
    uint64_t bits = generator();
    double value;
    static_assert(sizeof(value) == sizeof(bits));
    memcpy(&value, &bits, sizeof(value));
    // An exponent field of all ones means infinity or NaN, about one pattern in 2048. Their text
    // is refused by StringToDouble, so they are skipped and not counted.
    if (!std::isfinite(value))
      continue;
    ++checked;
    std::string text = NumberToString(value);
    double parsed;
    // Asserts, because comparing `parsed` makes no sense once parsing has failed.
    ASSERT_TRUE(StringToDouble(text, &parsed)) << text;
    if (value == 0) {
      EXPECT_EQ(0.0, parsed) << text;  // -0 prints as "0".
    } else {
      // Compares exactly, since the shortest form has to read back as the very same double.
      EXPECT_EQ(value, parsed) << text;
    }
  }
}

TEST(StringNumberConversionsTest, HexEncode) {
  // 0x01 shows that a leading zero digit is kept, and the final 0x00 that a zero byte does not end
  // the output.
  const uint8_t bytes[] = {0x01, 0xAB, 0xFF, 0x00};
  EXPECT_EQ("01ABFF00", HexEncode(bytes));
  EXPECT_EQ("01ABFF00", HexEncode(bytes, sizeof(bytes)));
  EXPECT_EQ("01abff00", HexEncodeLower(bytes));
  EXPECT_EQ("", HexEncode(span<const uint8_t>()));
  EXPECT_EQ("6869", HexEncode(std::string_view("hi")));
}

// "80000000" is 2^31, one too many for int, while "-80000000" is exactly the minimum. In "0x0x1"
// the prefix is skipped once; the next '0' is a digit and the second 'x' ends the number.
TEST(StringNumberConversionsTest, HexStringToInt) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  struct {
    const char* input;
    int output;
    bool success;
  } cases[] = {
      {"0", 0, true},
      {"42", 0x42, true},
      {"-42", -0x42, true},
      {"+42", 0x42, true},
      {"7fffffff", kMax, true},
      {"-80000000", kMin, true},
      {"80000000", kMax, false},
      {"-80000001", kMin, false},
      {"0x7FFFFFFF", kMax, true},
      {"0XaB", 0xab, true},
      {"-0x10", -16, true},
      {"0x", 0, false},
      {"", 0, false},
      {"g", 0, false},
      {"45 ", 0x45, false},
      {" 45", 0x45, false},
      {"efgh", 0xef, false},
      {"0x0x1", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    int output = 12345;
    EXPECT_EQ(c.success, HexStringToInt(c.input, &output));
    EXPECT_EQ(c.output, output);
  }

  uint32_t u32;
  // The type decides the limit: these eight digits fill 32 unsigned bits, but would clamp in
  // HexStringToInt.
  EXPECT_TRUE(HexStringToUInt("ffffffff", &u32));
  EXPECT_EQ(0xffffffffu, u32);
  EXPECT_FALSE(HexStringToUInt("100000000", &u32));
  EXPECT_EQ(0xffffffffu, u32);

  uint64_t u64;
  EXPECT_TRUE(HexStringToUInt64("0xFFFFFFFFFFFFFFFF", &u64));
  EXPECT_EQ(std::numeric_limits<uint64_t>::max(), u64);
  // A 1 with 16 zeros is 2^64, the first value that no longer fits.
  EXPECT_FALSE(HexStringToUInt64("10000000000000000", &u64));

  int64_t i64;
  EXPECT_TRUE(HexStringToInt64("-8000000000000000", &i64));
  EXPECT_EQ(std::numeric_limits<int64_t>::min(), i64);
}

TEST(StringNumberConversionsTest, HexStringToBytes) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(HexStringToBytes("0123456789ABCDEFabcdef", &bytes));
  EXPECT_EQ((std::vector<uint8_t>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD,
                                  0xEF, 0xAB, 0xCD, 0xEF}),
            bytes);

  struct {
    const char* input;
    bool success;
    // What `out` must hold after the call, also when it fails.
    std::vector<uint8_t> kept;
  } cases[] = {
      {"", true, {}},
      {"0", false, {}},  // Odd length.
      {"0g", false, {}},
      {"01x2", false, {0x01}},  // Bytes before the bad pair stay.
      {"0x01", false, {}},      // No prefix here.
      {" 01", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // Fresh for each row, because the decoder appends.
    std::vector<uint8_t> out;
    EXPECT_EQ(c.success, HexStringToBytes(c.input, &out));
    EXPECT_EQ(c.kept, out);
  }

  std::string str;
  EXPECT_TRUE(HexStringToString("6869", &str));
  EXPECT_EQ("hi", str);

  uint8_t fixed[2];
  EXPECT_TRUE(HexStringToSpan("BEEF", fixed));
  EXPECT_EQ(0xBE, fixed[0]);
  EXPECT_EQ(0xEF, fixed[1]);
  // Both a longer and a shorter input must fail, as the span has to be filled exactly.
  EXPECT_FALSE(HexStringToSpan("BEEF00", fixed));
  EXPECT_FALSE(HexStringToSpan("BE", fixed));
}

}  // namespace
}  // namespace base

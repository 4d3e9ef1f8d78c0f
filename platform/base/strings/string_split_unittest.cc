/*
 * Checks the string splitting functions with literal inputs and exact expected results. The two
 * table-driven tests run rows of input, separator, whitespace mode and result mode through one
 * loop, so a new edge case is usually just a new row. Separate tests cover the address of returned
 * views, 16-bit input and key/value parsing, where the boolean result and the filled pairs are
 * checked together.
 */
#include "base/strings/string_split.h"

#include <gtest/gtest.h>

namespace base {
namespace {

using Strings = std::vector<std::string>;

// The rows separate missing input from blank input: "" gives no fields, while three spaces trimmed
// under SPLIT_WANT_ALL still give one empty field. A lone "," has an empty field on both sides, so
// it gives two.
TEST(StringSplitTest, SplitStringModes) {
  struct {
    const char* input;
    const char* separators;
    WhitespaceHandling whitespace;
    SplitResult result;
    Strings expected;
  } cases[] = {
      {"a,b,c", ",", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"a", "b", "c"}},
      {"a,,b", ",", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"a", "", "b"}},
      {"a,,b", ",", KEEP_WHITESPACE, SPLIT_WANT_NONEMPTY, {"a", "b"}},
      {",a,", ",", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"", "a", ""}},
      {",", ",", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"", ""}},
      {" a , b ", ",", KEEP_WHITESPACE, SPLIT_WANT_ALL, {" a ", " b "}},
      {" a , b ", ",", TRIM_WHITESPACE, SPLIT_WANT_ALL, {"a", "b"}},
      // Trimming happens before the emptiness check.
      {"a, ,b", ",", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY, {"a", "b"}},
      {"a, ,b", ",", TRIM_WHITESPACE, SPLIT_WANT_ALL, {"a", "", "b"}},
      // Any of the separator characters splits.
      {"a;b,c", ",;", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"a", "b", "c"}},
      {"abc", ",", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"abc"}},
      {"", ",", KEEP_WHITESPACE, SPLIT_WANT_ALL, {}},
      {"", ",", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY, {}},
      {"   ", ",", TRIM_WHITESPACE, SPLIT_WANT_ALL, {""}},
      {"   ", ",", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY, {}},
  };
  for (const auto& c : cases) {
    // The quotes make an empty or blank input visible in a failure message.
    SCOPED_TRACE(std::string("\"") + c.input + "\"");
    EXPECT_EQ(c.expected,
              SplitString(c.input, c.separators, c.whitespace, c.result));
    // Runs the same row through the view-returning variant, so the two functions must agree. The
    // views point into a string literal and stay valid for the comparison.
    std::vector<std::string_view> pieces =
        SplitStringPiece(c.input, c.separators, c.whitespace, c.result);
    EXPECT_EQ(c.expected, Strings(pieces.begin(), pieces.end()));
  }
}

TEST(StringSplitTest, PiecesPointIntoInput) {
  std::string input = "key=value";
  auto pieces = SplitStringPiece(input, "=", KEEP_WHITESPACE, SPLIT_WANT_ALL);
  // A fatal assertion, because pieces[1] below would be out of range with fewer than two fields.
  ASSERT_EQ(2u, pieces.size());
  // Compares addresses, not text: "key=" is four characters, so the second view must start at
  // offset 4 of the original buffer. A copy with equal contents would fail.
  EXPECT_EQ(input.data() + 4, pieces[1].data());
}

TEST(StringSplitTest, SplitString16) {
  // The extra parentheses keep the commas inside the braces from splitting the macro arguments.
  EXPECT_EQ((std::vector<std::u16string>{u"\u00E9", u"b"}),
            SplitString(u" \u00E9 |b", u"|", TRIM_WHITESPACE, SPLIT_WANT_ALL));
}

// The delimiter counts only as a whole: "a\nb" is not split by "\r\n". In "a--b----c" the four
// dashes are two delimiters with an empty field between them, and an empty delimiter leaves the
// input as one field.
TEST(StringSplitTest, SplitStringUsingSubstr) {
  struct {
    const char* input;
    const char* delimiter;
    WhitespaceHandling whitespace;
    SplitResult result;
    Strings expected;
  } cases[] = {
      {"a\r\nb\r\nc", "\r\n", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"a", "b", "c"}},
      {"a\nb", "\r\n", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"a\nb"}},
      {"a--b----c", "--", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"a", "b", "", "c"}},
      {"a--b----c",
       "--",
       KEEP_WHITESPACE,
       SPLIT_WANT_NONEMPTY,
       {"a", "b", "c"}},
      {" a -- b ", "--", TRIM_WHITESPACE, SPLIT_WANT_ALL, {"a", "b"}},
      {"--", "--", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"", ""}},
      {"abc", "", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"abc"}},
      {"", "--", KEEP_WHITESPACE, SPLIT_WANT_ALL, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.expected, SplitStringUsingSubstr(c.input, c.delimiter,
                                                 c.whitespace, c.result));
  }
}

TEST(StringSplitTest, KeyValuePairs) {
  StringPairs pairs;
  EXPECT_TRUE(SplitStringIntoKeyValuePairs("a:1, b:2,,c::3", ':', ',', &pairs));
  // Repeated delimiters between key and value are skipped.
  EXPECT_EQ((StringPairs{{"a", "1"}, {"b", "2"}, {"c", "3"}}), pairs);

  // Values may contain the key/value delimiter after the first one.
  EXPECT_TRUE(SplitStringIntoKeyValuePairs("url=a=b", '=', '&', &pairs));
  // Exact equality also shows that the call replaced the list: the three pairs from the first call
  // are gone.
  EXPECT_EQ((StringPairs{{"url", "a=b"}}), pairs);

  // Empty input contains no bad pair, so it counts as success.
  EXPECT_TRUE(SplitStringIntoKeyValuePairs("", ':', ',', &pairs));
  EXPECT_TRUE(pairs.empty());
}

TEST(StringSplitTest, KeyValuePairsReportBadEntriesButKeepGoing) {
  StringPairs pairs;
  // "nodelim" has no ':', "novalue:" has no value; both are still added so
  // the caller sees where they were, and parsing continues after them.
  EXPECT_FALSE(SplitStringIntoKeyValuePairs("a:1,nodelim,novalue:,z:9", ':',
                                            ',', &pairs));
  // The entry without a delimiter has an empty key too; the text "nodelim" is not kept.
  EXPECT_EQ((StringPairs{{"a", "1"}, {"", ""}, {"novalue", ""}, {"z", "9"}}),
            pairs);
}

TEST(StringSplitTest, KeyValuePairsUsingSubstr) {
  StringPairs pairs;
  EXPECT_TRUE(SplitStringIntoKeyValuePairsUsingSubstr("a=1&&b=2&&c=3", '=',
                                                      "&&", &pairs));
  EXPECT_EQ((StringPairs{{"a", "1"}, {"b", "2"}, {"c", "3"}}), pairs);
}

}  // namespace
}  // namespace base

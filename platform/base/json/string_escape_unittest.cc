/*
 * Checks the escaper's exact output for clean and malformed input, with and without quotes, and
 * that it appends to the destination. Only the bytes JSON or HTML embedding needs may change, and
 * malformed UTF-8 must be both replaced and reported.
 */
#include "base/json/string_escape.h"

#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(StringEscapeTest, EscapesWhatJsonAndHtmlNeed) {
  // The input is a std::string because one row contains a null byte, which needs an explicit
  // length of 5 to survive.
  struct Case {
    std::string input;
    const char* escaped;
  } cases[] = {
      {"plain text 123", "plain text 123"},
      {"\"quoted\" back\\slash", "\\\"quoted\\\" back\\\\slash"},
      {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {std::string("\0\x01\x0b\x1b\x1f", 5),
       "\\u0000\\u0001\\u000B\\u001B\\u001F"},
      // Printable ASCII other than '<' is written as is; DEL is not a
      // control character for JSON.
      {" !#$%&'()*+,-./:;=>?@[]^_`{|}~\x7f",
       " !#$%&'()*+,-./:;=>?@[]^_`{|}~\x7f"},
      {"<script></script>", "\\u003Cscript>\\u003C/script>"},
      // Line and paragraph separators end JavaScript lines.
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c",
       "a\\u2028b\\u2029c"},
      // Other non-ASCII stays raw UTF-8, including U+2027 and U+202A.
      {"\xC3\xA9\xE2\x80\xA7\xE2\x80\xAA\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x80\xA7\xE2\x80\xAA\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escaped);
    std::string out;
    EXPECT_TRUE(EscapeJSONString(c.input, false, &out));
    EXPECT_EQ(c.escaped, out);
    // The quoted form must be the unquoted text between two quotes, and the convenience function
    // must agree with it.
    std::string quoted;
    EXPECT_TRUE(EscapeJSONString(c.input, true, &quoted));
    EXPECT_EQ(std::string("\"") + c.escaped + "\"", quoted);
    EXPECT_EQ(quoted, GetQuotedJSONString(c.input));
  }
}

TEST(StringEscapeTest, AppendsToExistingText) {
  std::string out = "prefix:";
  EXPECT_TRUE(EscapeJSONString("a\"", true, &out));
  EXPECT_EQ("prefix:\"a\\\"\"", out);
}

TEST(StringEscapeTest, InvalidUTF8IsReplacedAndReported) {
  // \xED\xA0\x80 would encode a surrogate, which UTF-8 forbids, and gives three replacements, one
  // per byte. \xE2\x80 is the start of a valid sequence cut short and gives just one. The '<' or
  // quote that follows is still escaped, so decoding resumes at the right byte.
  struct Case {
    const char* input;
    const char* escaped;
  } cases[] = {
      {"a\xFFz", "a\xEF\xBF\xBDz"},
      {"\xC3", "\xEF\xBF\xBD"},
      {"\xED\xA0\x80<", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\\u003C"},
      {"\xE2\x80\"", "\xEF\xBF\xBD\\\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escaped);
    std::string out;
    EXPECT_FALSE(EscapeJSONString(c.input, false, &out));
    EXPECT_EQ(c.escaped, out);
  }
}

}  // namespace
}  // namespace base

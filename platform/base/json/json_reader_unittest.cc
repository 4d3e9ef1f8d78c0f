/*
 * Drives the JSON reader with tables of inputs and compares whole results as text. A parse is
 * flattened into one string, either the compact JSON of the value or the name of the error, so a
 * row needs just an input, option flags and an expected string. Further tests inspect the parsed
 * values directly for decoded bytes, error positions, nesting limits, key order and large inputs.
 * The filtered reader is checked through a filter that logs what it is asked, and against the
 * plain reader on the same text. The expected texts come out of WriteJson, so a change in the
 * writer's format shows up here as well.
 */
#include "base/json/json_reader.h"

#include <stdint.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "base/json/json_writer.h"
#include "gtest/gtest.h"

namespace base {
namespace {

using Error = JSONReader::ErrorCode;

// Compact JSON of a parse result, or the error name; the writer has its own
// exact-text tests, so it serves as a readable form of the expected value.
std::string Describe(std::string_view json, int options) {
  // No depth is passed, so the reader's default limit applies to the cases that go through here.
  auto result = JSONReader::ReadAndReturnValueWithError(json, options);
  if (!result.has_value())
    return "error: " + result.error_message;
  std::optional<std::string> text = WriteJson(*result.value);
  // WriteJson returns an optional. The placeholder turns a failed write into an ordinary mismatch
  // in the caller instead of a dereference of an empty optional.
  return text ? *text : "<unwritable>";
}

// The prefix must stay identical to the one Describe() adds. Describe() takes the text from
// error_message and this takes it from ErrorCodeToString(), so a match also shows that the two
// agree.
std::string ErrorOf(Error code) {
  return std::string("error: ") + JSONReader::ErrorCodeToString(code);
}

struct ParseCase {
  const char* json;
  int options;
  // Compact JSON of the expected value; empty when `error` is expected.
  const char* expected;
  Error error = JSONReader::JSON_NO_ERROR;
};

// Uses EXPECT rather than ASSERT, so one failing row does not hide the rows after it. The trace
// lasts for one iteration and names the input and options of the row that failed.
void RunCases(const std::vector<ParseCase>& cases) {
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "input: " << c.json << " options: " << c.options);
    // The error decides which column counts: with JSON_NO_ERROR the expected JSON is compared,
    // otherwise `expected` is ignored and the error text takes its place.
    std::string want =
        c.error == JSONReader::JSON_NO_ERROR ? c.expected : ErrorOf(c.error);
    EXPECT_EQ(want, Describe(c.json, c.options));
  }
}

constexpr int RFC = JSON_PARSE_RFC;

// Several rows differ only in where the reader notices the problem. In "01" the 0 is a complete
// number, so at the root the 1 is data after the root, while in "[01]" it stands where a comma or
// bracket is due and is an unexpected token. "1." runs out of input, but "1.e5" meets a wrong
// character. Too large a number (1e400) is an error, while too small a one (1e-400) is accepted as
// 0.0. 12345678901234567890 is rounded to the nearest double, where neighbours are 2048 apart.
TEST(JSONReaderTest, StrictGrammar) {
  RunCases({
      // Scalars at the root.
      {"null", RFC, "null"},
      {" true ", RFC, "true"},
      {"\t\r\nfalse\n", RFC, "false"},
      {"\"\"", RFC, "\"\""},
      {"\xEF\xBB\xBF[1]", RFC, "[1]"},  // Byte order mark.
      // Integers that fit in int stay integers, others become doubles.
      {"0", RFC, "0"},
      {"-0", RFC, "0"},
      {"2147483647", RFC, "2147483647"},
      {"-2147483648", RFC, "-2147483648"},
      {"2147483648", RFC, "2147483648.0"},
      {"-2147483649", RFC, "-2147483649.0"},
      // Integral doubles print exactly when that is shorter than exponent form.
      {"12345678901234567890", RFC, "12345678901234567168.0"},
      {"1.5", RFC, "1.5"},
      {"-0.25", RFC, "-0.25"},
      {"1e3", RFC, "1000.0"},
      {"1E+2", RFC, "100.0"},
      {"25e-1", RFC, "2.5"},
      {"1.0", RFC, "1.0"},
      {"1e-400", RFC, "0.0"},
      {"1e400", RFC, "", JSONReader::JSON_UNREPRESENTABLE_NUMBER},
      {"-1e400", RFC, "", JSONReader::JSON_UNREPRESENTABLE_NUMBER},
      // Containers.
      {"[]", RFC, "[]"},
      {"{}", RFC, "{}"},
      {" [ 1 , [ ] , { } , \"a\" ] ", RFC, "[1,[],{},\"a\"]"},
      {"{\"b\":{\"c\":[null]},\"a\":false}", RFC,
       "{\"a\":false,\"b\":{\"c\":[null]}}"},
      // A repeated key keeps the last value.
      {"{\"k\":1,\"k\":[2],\"j\":0,\"k\":3}", RFC, "{\"j\":0,\"k\":3}"},
      // Malformed input.
      {"", RFC, "", JSONReader::JSON_UNEXPECTED_END},
      {"  \n ", RFC, "", JSONReader::JSON_UNEXPECTED_END},
      {"nul", RFC, "", JSONReader::JSON_SYNTAX_ERROR},
      {"True", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"truex", RFC, "", JSONReader::JSON_UNEXPECTED_DATA_AFTER_ROOT},
      {"NaN", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"01", RFC, "", JSONReader::JSON_UNEXPECTED_DATA_AFTER_ROOT},
      {"[01]", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"1.", RFC, "", JSONReader::JSON_UNEXPECTED_END},
      {"1.e5", RFC, "", JSONReader::JSON_SYNTAX_ERROR},
      {".5", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"+1", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"-", RFC, "", JSONReader::JSON_UNEXPECTED_END},
      {"-a", RFC, "", JSONReader::JSON_SYNTAX_ERROR},
      {"1e", RFC, "", JSONReader::JSON_UNEXPECTED_END},
      {"0x10", RFC, "", JSONReader::JSON_UNEXPECTED_DATA_AFTER_ROOT},
      {"[1] 2", RFC, "", JSONReader::JSON_UNEXPECTED_DATA_AFTER_ROOT},
      {"[1][2]", RFC, "", JSONReader::JSON_UNEXPECTED_DATA_AFTER_ROOT},
      {"[", RFC, "", JSONReader::JSON_UNEXPECTED_END},
      {"[1", RFC, "", JSONReader::JSON_UNEXPECTED_END},
      {"{\"a\":1", RFC, "", JSONReader::JSON_UNEXPECTED_END},
      {"{\"a\"", RFC, "", JSONReader::JSON_UNEXPECTED_END},
      {"[1 2]", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"[1;2]", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"[,1]", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"[1,,2]", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"]", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"{\"a\" 1}", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"{\"a\":}", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"{1:2}", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"{a:1}", RFC, "", JSONReader::JSON_UNQUOTED_DICTIONARY_KEY},
      {"{'a':1}", RFC, "", JSONReader::JSON_UNQUOTED_DICTIONARY_KEY},
      {"'a'", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"\"abc", RFC, "", JSONReader::JSON_UNEXPECTED_END},
      {"\"abc\\", RFC, "", JSONReader::JSON_UNEXPECTED_END},
      // Extensions are off by default.
      {"[1,]", RFC, "", JSONReader::JSON_TRAILING_COMMA},
      {"{\"a\":1,}", RFC, "", JSONReader::JSON_TRAILING_COMMA},
      {"// c\n1", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"/* c */1", RFC, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"\"a\tb\"", RFC, "", JSONReader::JSON_CONTROL_CHARACTER},
      {"\"a\nb\"", RFC, "", JSONReader::JSON_CONTROL_CHARACTER},
      {"\"\\v\"", RFC, "", JSONReader::JSON_INVALID_ESCAPE},
      {"\"\\x41\"", RFC, "", JSONReader::JSON_INVALID_ESCAPE},
      // Unknown and malformed escapes.
      {"\"\\q\"", RFC, "", JSONReader::JSON_INVALID_ESCAPE},
      {"\"\\a\"", RFC, "", JSONReader::JSON_INVALID_ESCAPE},
      {"\"\\0\"", RFC, "", JSONReader::JSON_INVALID_ESCAPE},
      {"\"\\'\"", RFC, "", JSONReader::JSON_INVALID_ESCAPE},
      {"\"\\U0041\"", RFC, "", JSONReader::JSON_INVALID_ESCAPE},
      {"\"\\u12\"", RFC, "", JSONReader::JSON_INVALID_ESCAPE},
      {"\"\\u12G4\"", RFC, "", JSONReader::JSON_INVALID_ESCAPE},
      {"\"\\u", RFC, "", JSONReader::JSON_INVALID_ESCAPE},
  });
}

TEST(JSONReaderTest, EachOptionEnablesOnlyItsExtension) {
  RunCases({
      {"[1,]", JSON_ALLOW_TRAILING_COMMAS, "[1]"},
      {"{\"a\":1 , }", JSON_ALLOW_TRAILING_COMMAS, "{\"a\":1}"},
      {"[[1,],{\"b\":[],},]", JSON_ALLOW_TRAILING_COMMAS, "[[1],{\"b\":[]}]"},
      {"[1,,]", JSON_ALLOW_TRAILING_COMMAS, "",
       JSONReader::JSON_UNEXPECTED_TOKEN},
      {"[,]", JSON_ALLOW_TRAILING_COMMAS, "",
       JSONReader::JSON_UNEXPECTED_TOKEN},
      {"{,}", JSON_ALLOW_TRAILING_COMMAS, "",
       JSONReader::JSON_UNEXPECTED_TOKEN},

      {"/* lead */ [1, // one\n 2 /* two */] // tail", JSON_ALLOW_COMMENTS,
       "[1,2]"},
      {"{/**/\"a\"/**/:/**/1/**/}", JSON_ALLOW_COMMENTS, "{\"a\":1}"},
      {"1 // no newline at end", JSON_ALLOW_COMMENTS, "1"},
      {"/*/ 1", JSON_ALLOW_COMMENTS, "", JSONReader::JSON_UNEXPECTED_END},
      {"[1 /* open", JSON_ALLOW_COMMENTS, "", JSONReader::JSON_UNEXPECTED_END},
      {"// only a comment", JSON_ALLOW_COMMENTS, "",
       JSONReader::JSON_UNEXPECTED_END},
      {"/ 1", JSON_ALLOW_COMMENTS, "", JSONReader::JSON_UNEXPECTED_TOKEN},
      {"1 /", JSON_ALLOW_COMMENTS, "",
       JSONReader::JSON_UNEXPECTED_DATA_AFTER_ROOT},
      // Comment markers inside strings are text.
      {"\"// /* x */\"", JSON_ALLOW_COMMENTS, "\"// /* x */\""},
      {"[1,/**/]", JSON_ALLOW_COMMENTS, "", JSONReader::JSON_TRAILING_COMMA},

      {"\"a\tb\x01\x1f\r\"", JSON_ALLOW_CONTROL_CHARS, "",
       JSONReader::JSON_CONTROL_CHARACTER},
      {"\"a\tb\x01\x1f\"", JSON_ALLOW_CONTROL_CHARS, "\"a\\tb\\u0001\\u001F\""},
      {"\"a\nb\"", JSON_ALLOW_CONTROL_CHARS, "",
       JSONReader::JSON_CONTROL_CHARACTER},
      {"\"a\nb\r\nc\"", JSON_ALLOW_NEWLINES_IN_STRINGS, "\"a\\nb\\r\\nc\""},
      {"\"a\tb\"", JSON_ALLOW_NEWLINES_IN_STRINGS, "",
       JSONReader::JSON_CONTROL_CHARACTER},
      // Control characters stay forbidden outside strings.
      {"[1,\x01 2]", JSON_ALLOW_CONTROL_CHARS, "",
       JSONReader::JSON_UNEXPECTED_TOKEN},

      {"\"\\v\"", JSON_ALLOW_VERT_TAB, "\"\\u000B\""},
      {"\"\\x41\"", JSON_ALLOW_VERT_TAB, "", JSONReader::JSON_INVALID_ESCAPE},
      {"\"\\x41\\x7e\\xE9\\x00\"", JSON_ALLOW_X_ESCAPES,
       "\"A~\xC3\xA9\\u0000\""},
      {"\"\\x4\"", JSON_ALLOW_X_ESCAPES, "", JSONReader::JSON_INVALID_ESCAPE},
      {"\"\\xZZ\"", JSON_ALLOW_X_ESCAPES, "", JSONReader::JSON_INVALID_ESCAPE},
      {"\"\\v\"", JSON_ALLOW_X_ESCAPES, "", JSONReader::JSON_INVALID_ESCAPE},

      // The combined set used for archive headers; trailing commas and
      // character replacement are not part of it.
      {"// header\n{\"a\":\"1\n\t\\v\\x41\" /* c */}", JSON_PARSE_EXTENSIONS,
       "{\"a\":\"1\\n\\t\\u000BA\"}"},
      {"[1,]", JSON_PARSE_EXTENSIONS, "", JSONReader::JSON_TRAILING_COMMA},
      {"\"\xFF\"", JSON_PARSE_EXTENSIONS, "",
       JSONReader::JSON_UNSUPPORTED_ENCODING},
      {"\"\\a\"", JSON_PARSE_EXTENSIONS, "", JSONReader::JSON_INVALID_ESCAPE},
      {"\"\\q\"",
       JSON_PARSE_EXTENSIONS | JSON_ALLOW_TRAILING_COMMAS |
           JSON_REPLACE_INVALID_CHARACTERS,
       "", JSONReader::JSON_INVALID_ESCAPE},
  });
}

// Each input is read twice, once strictly and once with replacement. Where the strict column is
// not kFails, both columns hold the same bytes, which shows that the option leaves valid text
// alone.
struct StringCase {
  const char* json;
  // Expected bytes of the string value (std::string to allow NUL).
  std::string strict;
  // Result with JSON_REPLACE_INVALID_CHARACTERS.
  std::string replaced;
};

// Marks a case that must fail without the replacement option.
const char kFails[] = "<fails>";

// A macro rather than a constant, because the cases rely on the joining of adjacent literals.
// Keeping the pieces separate also matters for the bytes: in FFFD "A" the \xBD ends with its own
// literal, whereas "\xBDA" in one literal would be read as a single, too large escape.
#define FFFD "\xEF\xBF\xBD"

TEST(JSONReaderTest, StringDecoding) {
  const StringCase cases[] = {
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t", "\"\\/\b\f\n\r\t"},
      {"\"\\u0041\\u00e9\\u00E9\\u20AC\"", "A\xC3\xA9\xC3\xA9\xE2\x82\xAC",
       "A\xC3\xA9\xC3\xA9\xE2\x82\xAC"},
      {"\"\\u0000\"", std::string("\0", 1), std::string("\0", 1)},
      {"\"\\uFFFD\\uFFFF\"", FFFD "\xEF\xBF\xBF", FFFD "\xEF\xBF\xBF"},
      // Surrogate pairs, either case of hex digit.
      {"\"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\"\\ud83d\\ude00x\"", "\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80x"},
      {"\"\\uDBFF\\uDFFF\"", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      // Unpaired surrogates.
      {"\"\\uDE00\"", kFails, FFFD},
      {"\"\\uD83D\"", kFails, FFFD},
      {"\"\\uD83Dx\"", kFails, FFFD "x"},
      {"\"\\uD83D\\u0041\"", kFails, FFFD "A"},
      {"\"\\uD83D\\uD83D\\uDE00\"", kFails, FFFD "\xF0\x9F\x98\x80"},
      {"\"\\uD83D\\n\"", kFails, FFFD "\n"},
      // Raw UTF-8 passes unchanged.
      {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\"",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
      // Invalid UTF-8: one replacement per maximal bad stretch.
      {"\"a\x80z\"", kFails, "a" FFFD "z"},
      {"\"\xFF\xFE\"", kFails, FFFD FFFD},
      {"\"\xC0\xAF\"", kFails, FFFD FFFD},                    // Overlong '/'.
      {"\"\xE0\x80\x80\"", kFails, FFFD FFFD FFFD},           // Overlong NUL.
      {"\"\xED\xA0\x80\"", kFails, FFFD FFFD FFFD},           // Surrogate.
      {"\"\xF4\x90\x80\x80\"", kFails, FFFD FFFD FFFD FFFD},  // > U+10FFFF.
      {"\"\xE2\x82\"", kFails, FFFD},                         // Truncated.
      {"\"\xF0\x9F\x98x\"", kFails, FFFD "x"},
      {"\"\xC3\"", kFails, FFFD},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.json);
    auto strict = JSONReader::ReadAndReturnValueWithError(c.json);
    // Compares contents, as the left side is a std::string, so the marker must be a text that no
    // case expects as its decoded value.
    if (c.strict == kFails) {
      EXPECT_FALSE(strict.has_value());
      // A bad surrogate escape and bad raw bytes are reported by different codes. The table does
      // not say which kind a row is, so either code is accepted.
      EXPECT_TRUE(strict.error_code == JSONReader::JSON_INVALID_ESCAPE ||
                  strict.error_code == JSONReader::JSON_UNSUPPORTED_ENCODING)
          << strict.error_message;
    } else {
      // The value is dereferenced next, so this has to be an ASSERT. It returns from the whole
      // test, and the remaining cases do not run.
      ASSERT_TRUE(strict.has_value()) << strict.error_message;
      EXPECT_EQ(c.strict, strict.value->GetString());
    }
    // Runs for every row, the strictly valid ones included: with replacement on, none of these
    // inputs may fail.
    std::optional<Value> replaced =
        JSONReader::Read(c.json, JSON_REPLACE_INVALID_CHARACTERS);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(c.replaced, replaced->GetString());
  }

  // Invalid bytes in dictionary keys are treated alike.
  EXPECT_FALSE(JSONReader::Read("{\"\xFF\":1}"));
  // The key is stored in its repaired form, so it is found under U+FFFD and not under the original
  // byte.
  std::optional<Value::Dict> dict =
      JSONReader::ReadDict("{\"\xFF\":1}", JSON_REPLACE_INVALID_CHARACTERS);
  ASSERT_TRUE(dict);
  EXPECT_EQ(1, dict->FindInt(FFFD));
  // Outside strings, non-ASCII bytes are simply unexpected.
  EXPECT_EQ(ErrorOf(JSONReader::JSON_UNEXPECTED_TOKEN),
            Describe("[\xC3\xA9]", JSON_REPLACE_INVALID_CHARACTERS));
}

#undef FFFD

// Long strings are scanned several bytes at a time: every kind of special
// byte is seen wherever it falls in a long run of plain ones.
TEST(JSONReaderTest, SpecialBytesAnywhereInLongStrings) {
  // `text` is placed in the JSON as it stands, so an escape is written with its backslash. The
  // same byte can appear twice with different options, once rejected and once accepted.
  struct Special {
    const char* text;     // As written inside the literal.
    const char* decoded;  // Null: the string is rejected.
    int options = JSON_PARSE_RFC;
  };
  const Special specials[] = {
      {"\\n", "\n"},
      {"\\\"", "\""},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\x7F", "\x7F"},
      {"\x01", nullptr},
      {"\x01", "\x01", JSON_ALLOW_CONTROL_CHARS},
      {"\x1F", "\x1F", JSON_ALLOW_CONTROL_CHARS},
      {"\n", nullptr},
      {"\xFF", nullptr},
      {"\xFF", "\xEF\xBF\xBD", JSON_REPLACE_INVALID_CHARACTERS},
  };
  for (const Special& special : specials) {
    // Head and tail always add up to 19 plain characters, so the special text moves from just
    // after the opening quote (before = 0) to just before the closing one (before = 19). Its first
    // byte thus takes each offset from 1 to 20 in the input, which covers every alignment within
    // blocks of 8 or 16 bytes.
    for (size_t before = 0; before < 20; ++before) {
      const std::string head(before, 'a');
      // The tail uses '~' (0x7E), the plain character right below 0x7F, so the bytes around the
      // special one lie close to the upper end of the ASCII range.
      const std::string tail(19 - before, '~');
      const std::string json = "\"" + head + special.text + tail + "\"";
      SCOPED_TRACE(testing::Message()
                   << json << " options " << special.options);
      std::optional<Value> value = JSONReader::Read(json, special.options);
      // Rejected strings have no value to look at. The `continue` must come before the ASSERT
      // below, which would otherwise end the test.
      if (!special.decoded) {
        EXPECT_FALSE(value);
        continue;
      }
      ASSERT_TRUE(value);
      EXPECT_EQ(head + special.decoded + tail, value->GetString());
    }
  }
  // The closing quote ends the string wherever it falls.
  for (size_t length = 0; length < 20; ++length) {
    const std::string text(length, 'z');
    std::optional<Value::List> list =
        JSONReader::ReadList("[\"" + text + "\",\"" + text + "\"]");
    ASSERT_TRUE(list);
    EXPECT_EQ(text, (*list)[0].GetString());
    EXPECT_EQ(2u, list->size());
  }
}

TEST(JSONReaderTest, ErrorPosition) {
  struct Case {
    const char* json;
    Error error;
    int line;
    int column;
  } cases[] = {
      {"{\n  \"a\": 1,\n  \"b\" 2\n}", JSONReader::JSON_UNEXPECTED_TOKEN, 3, 7},
      {"[1,\n]", JSONReader::JSON_TRAILING_COMMA, 1, 3},
      {"", JSONReader::JSON_UNEXPECTED_END, 1, 1},
      {"[\"ok\", \"\\q\"]", JSONReader::JSON_INVALID_ESCAPE, 1, 9},
      {"\n\n  [1] x", JSONReader::JSON_UNEXPECTED_DATA_AFTER_ROOT, 3, 7},
      {"[[[1]]]", JSONReader::JSON_TOO_MUCH_NESTING, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The limit of 2 matters only for the last case, whose third bracket exceeds it; the other
    // inputs nest at most one level deep.
    auto result = JSONReader::ReadAndReturnValueWithError(
        c.json, JSON_PARSE_RFC, /*max_depth=*/2);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(c.error, result.error_code);
    EXPECT_EQ(JSONReader::ErrorCodeToString(c.error), result.error_message);
    EXPECT_EQ(c.line, result.error_line);
    EXPECT_EQ(c.column, result.error_column);
  }

  // On success the error fields keep their initial values.
  auto ok = JSONReader::ReadAndReturnValueWithError("[1]");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(JSONReader::JSON_NO_ERROR, ok.error_code);
  EXPECT_TRUE(ok.error_message.empty());

  EXPECT_EQ("Line: 3, column: 7, Unexpected token.",
            JSONReader::FormatErrorMessage(3, 7, "Unexpected token."));
}

// Checks the limit from both sides for lists and dictionaries. With no limit given, 200 levels
// pass and 201 fail, so this test has to change together with the default.
TEST(JSONReaderTest, NestingLimit) {
  // Builds `depth` containers around the number 1: depth 2 gives [[1]] or {"k":{"k":1}}, and depth
  // 0 gives the bare 1. A scalar is not a level, which is why depth 0 is still accepted under a
  // limit of 0.
  auto nested = [](size_t depth, bool dict) {
    std::string json;
    for (size_t i = 0; i < depth; ++i)
      json += dict ? "{\"k\":" : "[";
    json += "1";
    for (size_t i = 0; i < depth; ++i)
      json += dict ? "}" : "]";
    return json;
  };
  for (bool dict : {false, true}) {
    SCOPED_TRACE(dict ? "dict" : "list");
    EXPECT_TRUE(JSONReader::Read(nested(200, dict)));
    auto too_deep = JSONReader::ReadAndReturnValueWithError(nested(201, dict));
    EXPECT_FALSE(too_deep.has_value());
    EXPECT_EQ(JSONReader::JSON_TOO_MUCH_NESTING, too_deep.error_code);

    EXPECT_TRUE(JSONReader::Read(nested(3, dict), JSON_PARSE_RFC, 3));
    EXPECT_FALSE(JSONReader::Read(nested(4, dict), JSON_PARSE_RFC, 3));
    EXPECT_TRUE(JSONReader::Read(nested(0, dict), JSON_PARSE_RFC, 0));
    EXPECT_FALSE(JSONReader::Read(nested(1, dict), JSON_PARSE_RFC, 0));
  }

  // Hostile input is refused without exhausting the stack, even when the
  // caller asks for an unreasonable limit.
  const std::string brackets(100000, '[');
  for (size_t limit : {size_t{200}, std::numeric_limits<size_t>::max()}) {
    auto result = JSONReader::ReadAndReturnValueWithError(
        brackets, JSON_PARSE_RFC, limit);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(JSONReader::JSON_TOO_MUCH_NESTING, result.error_code);
  }
  // The same for dictionaries, where each level also has a key. This text is malformed under any
  // limit, so the point is that the call returns at all with 50000 levels of input.
  std::string keys;
  for (int i = 0; i < 50000; ++i)
    keys += "{\"a\":";
  EXPECT_FALSE(JSONReader::Read(keys, JSON_PARSE_RFC,
                                std::numeric_limits<size_t>::max()));
  // The request for the largest size_t is cut down to kMaxSupportedDepth. The cap is inclusive:
  // exactly that many levels are read, and one more is refused.
  EXPECT_TRUE(JSONReader::Read(nested(JSONReader::kMaxSupportedDepth, false),
                               JSON_PARSE_RFC,
                               std::numeric_limits<size_t>::max()));
  EXPECT_FALSE(
      JSONReader::Read(nested(JSONReader::kMaxSupportedDepth + 1, false),
                       JSON_PARSE_RFC, std::numeric_limits<size_t>::max()));
}

// The string "{}" in quotes stays a string; its content is not parsed a second time to make a
// dictionary. Malformed text and a root of the wrong type both come back as nullopt.
TEST(JSONReaderTest, ReadDictAndReadListCheckTheRootType) {
  EXPECT_TRUE(JSONReader::ReadDict("{\"a\":1}"));
  EXPECT_FALSE(JSONReader::ReadDict("[1]"));
  EXPECT_FALSE(JSONReader::ReadDict("\"{}\""));
  EXPECT_FALSE(JSONReader::ReadDict("{"));
  EXPECT_TRUE(JSONReader::ReadList("[1]"));
  EXPECT_FALSE(JSONReader::ReadList("{}"));
}

// The header of a packed application archive: nested "files" dictionaries,
// sizes as integers, offsets as decimal strings (they may exceed any JSON
// number the reader keeps exact), optional flags and integrity records.
TEST(JSONReaderTest, ArchiveHeader) {
  const char kHeader[] = R"({
    "files": {
      "app": {
        "files": {
          "main.js": {
            "size": 123, "offset": "0",
            "integrity": {"algorithm": "SHA256", "hash": "ab01",
                          "blockSize": 4194304, "blocks": ["ab01"]}
          },
          "native.node": {"size": 2147483647, "unpacked": true},
          "bin": {"size": 10, "offset": "18446744073709551615",
                  "executable": true},
          "huge": {"size": 2147483648, "offset": "1"}
        }
      },
      "link": {"link": "app/main.js"},
      "\u00e9t\u00e9 \"q\".txt": {"size": 0, "offset": "123"},
      "B": {"files": {}}
    }
  })";
  std::optional<Value::Dict> header =
      JSONReader::ReadDict(kHeader, JSON_PARSE_EXTENSIONS);
  ASSERT_TRUE(header);
  // The pointers taken from here on refer to dictionaries inside `header`, which therefore has to
  // stay alive and unchanged until the end of the test.
  const Value::Dict* root = header->FindDict("files");
  ASSERT_TRUE(root);

  // Iteration follows the byte order of the keys, not the order of the text or of any language:
  // 'B' (0x42) comes before 'a' (0x61), and the name that starts with byte 0xC3 comes after every
  // ASCII name.
  std::vector<std::string> names;
  for (const auto& [name, node] : *root)
    names.push_back(name);
  EXPECT_EQ((std::vector<std::string>{"B", "app", "link",
                                      "\xC3\xA9t\xC3\xA9 \"q\".txt"}),
            names);

  const Value::Dict* app = root->FindDict("app")->FindDict("files");
  ASSERT_TRUE(app);
  const Value::Dict* main_js = app->FindDict("main.js");
  ASSERT_TRUE(main_js);
  EXPECT_EQ(123, main_js->FindInt("size"));
  EXPECT_EQ("0", *main_js->FindString("offset"));
  EXPECT_EQ(4194304, main_js->FindIntByDottedPath("integrity.blockSize"));
  EXPECT_EQ(2147483647, app->FindDict("native.node")->FindInt("size"));
  EXPECT_EQ(true, app->FindDict("native.node")->FindBool("unpacked"));
  // This is 2^64 - 1. As a JSON number it would become a double and be rounded to 2^64, while the
  // string keeps every digit.
  EXPECT_EQ("18446744073709551615",
            *app->FindDict("bin")->FindString("offset"));
  EXPECT_EQ(true, app->FindDict("bin")->FindBool("executable"));
  // Out of int range: a double, which the archive reader rejects as a size.
  EXPECT_FALSE(app->FindDict("huge")->FindInt("size"));
  // 2^31 is one above the int range but exactly representable as a double, so comparing for
  // equality is sound.
  EXPECT_EQ(2147483648.0, app->FindDict("huge")->FindDouble("size"));
  EXPECT_EQ("app/main.js", *root->FindDict("link")->FindString("link"));
}

TEST(JSONReaderTest, LargeArchiveHeader) {
  // Many entries and long strings, as in the header of a big application.
  constexpr int kFiles = 20000;
  // 'n' sorts after the 'f' of the "file..." names, so this key must end up last. The check after
  // the loop at the end relies on that.
  const std::string long_name(10000, 'n');
  const std::string long_value(1 << 20, 'v');
  std::string json = "{\"files\":{";
  // Written in descending order to exercise sorting on insertion.
  for (int i = kFiles - 1; i >= 0; --i) {
    json += "\"file" + std::to_string(i) +
            ".js\":{\"size\":" + std::to_string(i) + ",\"offset\":\"" +
            std::to_string(i * 7) + "\"},";
  }
  json +=
      "\"" + long_name + "\":{\"size\":1,\"offset\":\"" + long_value + "\"}}}";

  std::optional<Value::Dict> header =
      JSONReader::ReadDict(json, JSON_PARSE_EXTENSIONS);
  ASSERT_TRUE(header);
  const Value::Dict* files = header->FindDict("files");
  ASSERT_TRUE(files);
  // The generated entries plus the one with the long name.
  EXPECT_EQ(static_cast<size_t>(kFiles + 1), files->size());
  EXPECT_EQ(4321, files->FindDict("file4321.js")->FindInt("size"));
  EXPECT_EQ("30247", *files->FindDict("file4321.js")->FindString("offset"));
  EXPECT_EQ(long_value, *files->FindDict(long_name)->FindString("offset"));
  // Byte-wise order: "file1.js" < "file10.js" < ... < "nnnn...".
  auto it = files->begin();
  // The full stop (0x2E) sorts before the digits (from 0x30), so "file1.js" precedes "file10.js".
  EXPECT_EQ("file0.js", it->first);
  ++it;
  EXPECT_EQ("file1.js", it->first);
  ++it;
  EXPECT_EQ("file10.js", it->first);
  // Starts empty, which is less than any name here, so the first comparison holds. Strict order
  // rules out duplicates as well as misplaced keys, and after the loop `previous` holds the last
  // key.
  std::string previous;
  for (const auto& [name, node] : *files) {
    EXPECT_LT(previous, name);
    previous = name;
  }
  EXPECT_EQ(long_name, previous);
}

TEST(JSONReaderTest, RoundTrip) {
  const char* const kCanonical[] = {
      "null",
      "[true,false]",
      "[0,-1,2147483647,-2147483648]",
      "[0.1,-0.0,1.5e-07,1.7976931348623157e+308,5e-324,123456789.123]",
      "[2147483648.0,1e+21,-3.0]",
      "\"\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001F\\u003C/script>\"",
      "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\\u2028\\u2029\"",
      "{\"\":{},\"a\":[[],{\"b\":null}],\"\xC3\xA9\":\"x\"}",
  };
  for (const char* text : kCanonical) {
    SCOPED_TRACE(text);
    std::optional<Value> first = JSONReader::Read(text);
    ASSERT_TRUE(first);
    std::optional<std::string> written = WriteJson(*first);
    ASSERT_TRUE(written);
    EXPECT_EQ(text, *written);
    std::optional<Value> second = JSONReader::Read(*written);
    ASSERT_TRUE(second);
    // Equal text alone would not show that types survive, so the values are compared too.
    EXPECT_EQ(*first, *second);

    // Pretty output reads back to the same value too.
    std::optional<std::string> pretty =
        WriteJsonWithOptions(*first, JSONWriter::OPTIONS_PRETTY_PRINT);
    ASSERT_TRUE(pretty);
    std::optional<Value> third = JSONReader::Read(*pretty);
    ASSERT_TRUE(third);
    EXPECT_EQ(*first, *third);
  }

  // Doubles survive exactly, whatever their digits.
  Value::List doubles;
  // Chosen for values that shortened output would damage: 0.1 + 0.2 needs 17 significant digits,
  // int max + 1 is integral but must stay a double, and the last two are the smallest normal and
  // the smallest subnormal double.
  for (double d : {0.1 + 0.2, 1.0 / 3.0, -2.5e-300, 6.02214076e23,
                   static_cast<double>(std::numeric_limits<int>::max()) + 1,
                   std::numeric_limits<double>::min(),
                   std::numeric_limits<double>::denorm_min()}) {
    doubles.Append(d);
  }
  std::optional<std::string> written = WriteJson(doubles);
  ASSERT_TRUE(written);
  std::optional<Value::List> back = JSONReader::ReadList(*written);
  ASSERT_TRUE(back);
  EXPECT_EQ(doubles, *back);
}

// A parsed dictionary holds what Set() of its entries in the order of the
// text gives: sorted keys, the last value of a repeated key, values with
// their keys. Sizes on both sides of the small-dictionary sort.
TEST(JSONReaderTest, DictionariesMatchTheSameEntriesSetInTurn) {
  // Size 0 skips the loop below, so the remainder by `size` is never taken with a zero divisor.
  for (int size : {0, 1, 2, 7, 16, 17, 40}) {
    for (int order = 0; order < 3; ++order) {
      SCOPED_TRACE(testing::Message() << "size " << size << " order " << order);
      std::string json = "{";
      Value::Dict expected;
      for (int i = 0; i < size; ++i) {
        // Ascending, descending or in steps of 7. The steps visit each index once for the sizes
        // that share no factor with 7, but for size 7 the result is 0 every time, which makes
        // nearly all entries repeats of k0. The shift below creates repeats in the other orders:
        // with size 7 descending, entry 3 is k3 and entry 4 becomes k2 + 1 = k3; ascending, entry
        // 4 becomes k5, which entry 5 then overwrites.
        int k = order == 0 ? i : order == 1 ? size - 1 - i : (i * 7) % size;
        // Every fifth entry repeats the key of an earlier one.
        if (i % 5 == 4)
          k = (k + 1) % size;
        const std::string key = "k" + std::to_string(k);
        if (i)
          json += ",";
        json += "\"" + key + "\":{\"i\":" + std::to_string(i) + "}";
        // The value carries the entry's position in the text, so keeping the wrong one of two
        // repeats, or moving a value to another key during sorting, makes the comparison fail.
        expected.Set(key, Value::Dict().Set("i", i));
      }
      json += "}";
      std::optional<Value::Dict> parsed = JSONReader::ReadDict(json);
      ASSERT_TRUE(parsed);
      EXPECT_EQ(expected, *parsed);
      std::vector<std::string> keys;
      for (const auto& [key, value] : *parsed)
        keys.push_back(key);
      // Checks the order by itself, without relying on how `expected` was built.
      EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    }
  }
}

// Leaves out entries named "x", except in dictionaries stored under "keep",
// and records what it was asked.
class DropX {
 public:
  // The returned function holds a pointer to this object, so the DropX must outlive it and stay
  // where it is. The question is logged before the answer is worked out, so rejected entries
  // appear in the log too. Entry b of the dictionary stored under a is logged as "a/b", and entry
  // a of the root as "/a".
  JSONReader::KeyFilter filter() {
    return [this](std::string_view dict_key, std::string_view key) {
      asked_.push_back(std::string(dict_key) + "/" + std::string(key));
      return key != "x" || dict_key == "keep";
    };
  }
  const std::vector<std::string>& asked() const { return asked_; }

 private:
  std::vector<std::string> asked_;
};

// ReadFiltered() reports no error code, so every failure becomes the same word "error", which no
// written JSON value can equal. The depth of 200 is the default that NestingLimit pins, which
// keeps the results comparable with a plain Read().
std::string DescribeFiltered(std::string_view json, int options) {
  DropX drop;
  std::optional<Value> value =
      JSONReader::ReadFiltered(json, options, 200, drop.filter());
  if (!value)
    return "error";
  std::optional<std::string> text = WriteJson(*value);
  return text ? *text : "<unwritable>";
}

// The exception for "keep" reaches just one level down. In the third case x stays directly under
// "keep", but the inner dictionary is stored under y, so its x goes. A dictionary in a list has an
// empty dict_key even if the list itself is stored under "keep". The filter concerns keys alone,
// so the root string "x" is untouched.
TEST(JSONReaderTest, ReadFilteredLeavesOutRejectedEntries) {
  struct Case {
    const char* json;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"x":1,"y":2})", R"({"y":2})"},
      {R"({"x":{"y":[1,{"z":2}],"x":3},"y":{"x":"s","w":null}})",
       R"({"y":{"w":null}})"},
      {R"({"keep":{"x":1,"y":{"x":2}}})", R"({"keep":{"x":1,"y":{}}})"},
      // Dictionaries in lists have no key of their own.
      {R"({"keep":[{"x":1,"y":2}]})", R"({"keep":[{"y":2}]})"},
      {R"([{"x":1},{"keep":{"x":2}}])", R"([{},{"keep":{"x":2}}])"},
      // Only the last of repeated keys counts, dropped or not.
      {R"({"x":1,"a":2,"x":3,"a":4})", R"({"a":4})"},
      {R"({"x":"long string\twith \u00e9scapes \ud83d\ude00 and more"})", "{}"},
      {"\"x\"", "\"x\""},
      {"[]", "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.expected, DescribeFiltered(c.json, JSON_PARSE_RFC));
  }

  // Asked about every entry outside left-out values, with the key of the
  // dictionary that holds it.
  DropX drop;
  // The log follows the order of the text. The value of a/x is left out, so nothing is asked about
  // c or d, nor about f under the root's x. The dictionary inside the list l has no key, so its
  // entry is logged as "/e".
  ASSERT_TRUE(JSONReader::ReadFiltered(
      R"({"a":{"b":1,"x":{"c":{"d":2}}},"l":[{"e":3}],"x":[{"f":4}]})",
      JSON_PARSE_RFC, 200, drop.filter()));
  EXPECT_EQ((std::vector<std::string>{"/a", "a/b", "a/x", "/l", "/e", "/x"}),
            drop.asked());
}

// What is left out is still read: any input fails or succeeds exactly as it
// does unfiltered, under every option.
TEST(JSONReaderTest, ReadFilteredFailsWhereReadFails) {
  // The value is wrapped in a dictionary below, which uses up one level: 199 lists make 200 in all
  // and are accepted, 200 lists make 201 and are refused. The limit has to count levels inside
  // left-out values for this to hold.
  std::string deep = std::string(199, '[') + std::string(199, ']');
  std::string too_deep = std::string(200, '[') + std::string(200, ']');
  // Some results depend on the text added around the value. In "[1] // note" the comment also
  // takes in the closing brace that is appended on the same line, so the input fails even where
  // comments are allowed. The unterminated string likewise runs on to the end of the input.
  const std::string values[] = {
      "1",
      "\"s\"",
      "[1,{\"a\":[true,null]}]",
      deep,
      too_deep,
      "\"\\q\"",
      "\"\\v\\x41\"",
      "\"a\x01\"",
      "\"a\nb\"",
      "\"\xC3\"",
      "\"\\ud800\"",
      "\"unterminated",
      "[1,]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{a:1}",
      "1e999",
      "-",
      "tru",
      "[1 /* note */]",
      "[1] // note",
      // Keys of left-out dictionaries are checked as strictly as values.
      "{\"\\q\":1}",
      "{\"\xC3\":1}",
      "{\"a\\u00e9\":[\"\\ud800\"],\"b\\n\":\"c\\\"\"}",
  };
  const int options[] = {
      JSON_PARSE_RFC,
      JSON_PARSE_EXTENSIONS,
      JSON_ALLOW_TRAILING_COMMAS | JSON_REPLACE_INVALID_CHARACTERS,
  };
  for (const std::string& value : values) {
    for (int option : options) {
      // The value goes under x, which DropX rejects at the root, while the entry before it must
      // survive.
      const std::string json = "{\"keep\":0,\"x\":" + value + "}";
      SCOPED_TRACE(testing::Message() << json << " options " << option);
      // The plain reader supplies the expected outcome, so the table need not say which values are
      // valid under which options. On success the result is the same whatever the left-out value
      // was.
      const bool read = JSONReader::Read(json, option).has_value();
      EXPECT_EQ(read, DescribeFiltered(json, option) != "error");
      if (read) {
        EXPECT_EQ("{\"keep\":0}", DescribeFiltered(json, option));
      }
    }
  }
}

}  // namespace
}  // namespace base

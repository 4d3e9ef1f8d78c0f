/*
 * Checks the writer's exact text and its failure cases for scalars, containers, options and
 * nesting limits. Many tests go through WriteOrFail(), which turns a failed write into the marker
 * "<fails>", so one string comparison covers both outcomes. The others call the static and the
 * optional-returning functions directly, to cover their Dict and List overloads and their default
 * depth limit.
 */
#include "base/json/json_writer.h"

#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

// The string starts out as "stale" so that a failed write that did not clear it, or a successful
// one that appended to it, would show up in the comparison.
std::string WriteOrFail(const Value& value, int options = 0) {
  std::string json = "stale";
  if (!JSONWriter::WriteWithOptions(value, options, &json)) {
    // A failed write leaves no partial output behind.
    EXPECT_EQ("", json);
    return "<fails>";
  }
  return json;
}

TEST(JSONWriterTest, Scalars) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  // Each row holds the text expected with default options and with double type preservation turned
  // off. The columns differ only for doubles printed without '.' or 'e', such as 1.0, -0.0 and
  // 2147483648.0, the last being one above the largest 32-bit int.
  struct Case {
    Value value;
    const char* expected;
    const char* without_double_type;
  } cases[] = {
      {Value(), "null", "null"},
      {Value(true), "true", "true"},
      {Value(false), "false", "false"},
      {Value(0), "0", "0"},
      {Value(-42), "-42", "-42"},
      {Value(std::numeric_limits<int>::min()), "-2147483648", "-2147483648"},
      {Value(1.0), "1.0", "1"},
      {Value(-0.0), "-0.0", "-0"},
      {Value(0.5), "0.5", "0.5"},
      {Value(0.1), "0.1", "0.1"},
      {Value(-1.25), "-1.25", "-1.25"},
      {Value(2147483648.0), "2147483648.0", "2147483648"},
      {Value(1e21), "1e+21", "1e+21"},
      {Value(1.5e-7), "1.5e-07", "1.5e-07"},
      {Value(kNaN), "<fails>", "<fails>"},
      {Value(kInf), "<fails>", "<fails>"},
      {Value(-kInf), "<fails>", "<fails>"},
      {Value(""), "\"\"", "\"\""},
      {Value("a\"b\\c/d"), "\"a\\\"b\\\\c/d\"", "\"a\\\"b\\\\c/d\""},
      {Value("</script>"), "\"\\u003C/script>\"", "\"\\u003C/script>\""},
      {Value(Value::BlobStorage{1}), "<fails>", "<fails>"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows share the same two expectations.
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, WriteOrFail(c.value));
    EXPECT_EQ(c.without_double_type,
              WriteOrFail(c.value,
                          JSONWriter::OPTIONS_OMIT_DOUBLE_TYPE_PRESERVATION));
  }
}

TEST(JSONWriterTest, ContainersAreCompactAndSortedByKey) {
  // Keys are set in the order z, a, m and expected as a, m, z. The writer does no sorting itself,
  // so this order comes from iterating the dictionary.
  Value::Dict dict;
  dict.Set("z", Value::List().Append(1).Append("two").Append(Value()));
  dict.Set("a", Value::Dict().Set("nested", Value::Dict()));
  dict.Set("m", Value::List());
  EXPECT_EQ("{\"a\":{\"nested\":{}},\"m\":[],\"z\":[1,\"two\",null]}",
            WriteOrFail(Value(std::move(dict))));
}

TEST(JSONWriterTest, FailuresInsideContainers) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The 1 is already written when the NaN fails, so this also checks that the partial "[1," is
  // discarded.
  EXPECT_EQ("<fails>",
            WriteOrFail(Value(Value::List().Append(1).Append(kNaN))));
  // The failure happens two dictionaries down and has to pass through both levels.
  EXPECT_EQ(
      "<fails>",
      WriteOrFail(Value(Value::Dict().Set("d", Value::Dict().Set("x", kNaN)))));
  // JSON text must be UTF-8, in values and in keys.
  EXPECT_EQ("<fails>", WriteOrFail(Value("bad \xFF byte")));
  // \xC3 announces a two-byte sequence whose second byte never comes, so the key is malformed.
  EXPECT_EQ("<fails>", WriteOrFail(Value(Value::Dict().Set("\xC3", 1))));
  // An empty blob is still a blob, so its size makes no difference to the failure.
  EXPECT_EQ("<fails>",
            WriteOrFail(Value(Value::List().Append(Value::BlobStorage{}))));
}

TEST(JSONWriterTest, OmitBinaryValues) {
  // Blobs sit first in the dictionary and at both ends of the list, where a separator written for
  // a skipped value would be visible.
  Value value(Value::Dict()
                  .Set("blob", Value::BlobStorage{1, 2})
                  .Set("keep", 1)
                  .Set("list", Value::List()
                                   .Append(Value::BlobStorage{3})
                                   .Append(2)
                                   .Append(Value::BlobStorage{4})));
  const int omit = JSONWriter::OPTIONS_OMIT_BINARY_VALUES;
  EXPECT_EQ("{\"keep\":1,\"list\":[2]}", WriteOrFail(value, omit));
  EXPECT_EQ(
      "{\n"
      "   \"keep\": 1,\n"
      "   \"list\": [ 2 ]\n"
      "}\n",
      WriteOrFail(value, omit | JSONWriter::OPTIONS_PRETTY_PRINT));
  // Without the option the blob makes the write fail.
  EXPECT_EQ("<fails>", WriteOrFail(value));
  // Nothing would remain of a binary root.
  EXPECT_EQ("<fails>", WriteOrFail(Value(Value::BlobStorage{1}), omit));
  // A list whose elements are all omitted looks the same as an empty one.
  EXPECT_EQ(
      "[]",
      WriteOrFail(Value(Value::List().Append(Value::BlobStorage{1})), omit));
}

TEST(JSONWriterTest, PrettyPrint) {
  // Covers the layouts that are easy to break: empty containers stay closed up, and a dictionary
  // inside a list indents from the line the list starts on. That is why "g" gets six spaces and
  // its closing brace three.
  Value::Dict dict;
  dict.Set("b", Value::List().Append(1).Append(2.5).Append("x"));
  dict.Set("a", 1);
  dict.Set("c", Value::Dict().Set("d", true).Set("e", Value::Dict()));
  dict.Set("f", Value::List().Append(Value::Dict().Set("g", Value())));
  dict.Set("h", Value::List());
  std::string json;
  ASSERT_TRUE(JSONWriter::WriteWithOptions(
      dict, JSONWriter::OPTIONS_PRETTY_PRINT, &json));
  EXPECT_EQ(
      "{\n"
      "   \"a\": 1,\n"
      "   \"b\": [ 1, 2.5, \"x\" ],\n"
      "   \"c\": {\n"
      "      \"d\": true,\n"
      "      \"e\": {}\n"
      "   },\n"
      "   \"f\": [ {\n"
      "      \"g\": null\n"
      "   } ],\n"
      "   \"h\": []\n"
      "}\n",
      json);

  // Nested lists share one line, and only the root is followed by a newline.
  EXPECT_EQ("[ 1, [ 2, 3 ] ]\n",
            WriteJsonWithOptions(Value::List().Append(1).Append(
                                     Value::List().Append(2).Append(3)),
                                 JSONWriter::OPTIONS_PRETTY_PRINT));
  // The newline also follows a scalar root.
  EXPECT_EQ("7\n",
            WriteJsonWithOptions(Value(7), JSONWriter::OPTIONS_PRETTY_PRINT));
}

TEST(JSONWriterTest, NestingLimit) {
  // Wraps 0 in `depth` containers, alternating dictionary and list so that both Build() overloads
  // take part in the count. nested(2) is [{"k":0}].
  auto nested = [](int depth) {
    Value value(0);
    for (int i = 0; i < depth; ++i) {
      value = (i % 2) ? Value(Value::List().Append(std::move(value)))
                      : Value(Value::Dict().Set("k", std::move(value)));
    }
    return value;
  };
  // No limit is passed here, so these two lines pin the default: 200 nested containers are
  // accepted and 201 are not.
  EXPECT_TRUE(WriteJson(nested(200)));
  EXPECT_FALSE(WriteJson(nested(201)));
  EXPECT_TRUE(WriteJson(nested(5), 5));
  EXPECT_FALSE(WriteJson(nested(6), 5));
  // A bare integer has no container around it and passes a limit of 0, while an empty dictionary
  // already counts as one level.
  EXPECT_TRUE(WriteJson(nested(0), 0));
  EXPECT_FALSE(WriteJson(Value::Dict(), 0));
}

TEST(JSONWriterTest, OptionalForms) {
  EXPECT_EQ("{\"a\":[1]}",
            WriteJson(Value::Dict().Set("a", Value::List().Append(1))));
  EXPECT_EQ("[true]", WriteJson(Value::List().Append(true)));
  // Failure must be nullopt, which is distinct from an optional holding an empty string.
  EXPECT_EQ(std::nullopt,
            WriteJson(Value(std::numeric_limits<double>::infinity())));
  EXPECT_EQ("1",
            WriteJsonWithOptions(
                Value(1.0), JSONWriter::OPTIONS_OMIT_DOUBLE_TYPE_PRESERVATION));
  std::string out;
  EXPECT_TRUE(JSONWriter::Write(Value::List().Append(2), &out));
  EXPECT_EQ("[2]", out);
}

}  // namespace
}  // namespace base

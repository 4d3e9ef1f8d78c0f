/*
 * Checks the conversions between base::Value and V8 by running script snippets in a gin test
 * isolate. FromJs walks a table of source text: FromJsDebug runs and converts each snippet, and
 * its debug text is compared with that of the expected value. The other tests call the converters
 * directly to cover nesting depth, the dictionary and list readers, and a round trip through a
 * script global.
 */
#include "shell/common/gin_converters/value_converter.h"

#include <string>

#include "base/json/json_reader.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/v8_value_converter.h"

namespace kestrune {
namespace {

class ValueConverterTest : public gin::V8Test {
 protected:
  std::string FromJsDebug(std::string_view source) {
    // Releases the handles of one case on return, so they do not pile up over the table.
    v8::HandleScope scope(isolate());
    v8::Local<v8::Value> value = RunScript(source);
    // EXPECT rather than ASSERT, since gtest's fatal macros need a function that returns void.
    EXPECT_FALSE(value.IsEmpty()) << source;
    base::Value out;
    if (!ConvertValueFromJS(isolate(), value, &out))
      return "<fails>";
    return out.DebugString();
  }
};

// Renders expected values the same way as converted ones, so both sides of the comparison share
// one format.
std::string Debug(base::Value value) {
  return value.DebugString();
}

// 2**31 is one more than the largest 32-bit int, 2147483647, so a double is expected where -7
// stays an int. The subarray(1, 3) case expects only the view's own bytes, 8 and 7, not its whole
// buffer. The Uint16Array case relies on a little-endian host: 0x0102 is stored as 2, 1.
TEST_F(ValueConverterTest, FromJs) {
  struct Case {
    const char* source;
    // The expected value, or "<fails>".
    std::string expected;
  } cases[] = {
      {"null", Debug(base::Value())},
      {"true", Debug(base::Value(true))},
      {"-7", Debug(base::Value(-7))},
      {"2.5", Debug(base::Value(2.5))},
      {"2**31", Debug(base::Value(2147483648.0))},
      {"'text'", Debug(base::Value("text"))},
      {"undefined", "<fails>"},
      {"(function() {})", "<fails>"},
      {"Symbol()", "<fails>"},
      {"10n", "<fails>"},
      {"NaN", "<fails>"},
      {"({a: {b: [1, 'x', null]}, c: false})",
       Debug(base::Value(
           base::Value::Dict()
               .Set("a",
                    base::Value::Dict().Set(
                        "b", base::Value::List().Append(1).Append("x").Append(
                                 base::Value())))
               .Set("c", false)))},
      // Values without a form are left out of objects and null in arrays.
      {"({u: undefined, f() {}, n: NaN, [Symbol()]: 1, k: 1})",
       Debug(base::Value(base::Value::Dict().Set("k", 1)))},
      {"[undefined, () => 1, Infinity, 2]",
       Debug(base::Value(base::Value::List()
                             .Append(base::Value())
                             .Append(base::Value())
                             .Append(base::Value())
                             .Append(2)))},
      {"({1: 'one'})", Debug(base::Value(base::Value::Dict().Set("1", "one")))},
      // Binary data.
      {"new Uint8Array([1, 2, 255])",
       Debug(base::Value(base::Value::BlobStorage{1, 2, 255}))},
      {"new Uint8Array([9, 8, 7, 6]).subarray(1, 3)",
       Debug(base::Value(base::Value::BlobStorage{8, 7}))},
      {"new Uint16Array([0x0102]).buffer",
       Debug(base::Value(base::Value::BlobStorage{2, 1}))},
      // Cycles become null; shared (non-cyclic) objects are copied.
      {"(() => { const o = {a: 1}; o.self = o; return o; })()",
       Debug(base::Value(
           base::Value::Dict().Set("a", 1).Set("self", base::Value())))},
      {"(() => { const a = []; a.push(a, 1); return a; })()",
       Debug(base::Value(base::Value::List().Append(base::Value()).Append(1)))},
      {"(() => { const s = {v: 1}; return [s, s]; })()",
       Debug(base::Value(base::Value::List()
                             .Append(base::Value::Dict().Set("v", 1))
                             .Append(base::Value::Dict().Set("v", 1))))},
      // A throwing getter drops its property only.
      {"({get bad() { throw new Error('x'); }, ok: 1})",
       Debug(base::Value(base::Value::Dict().Set("ok", 1)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(c.expected, FromJsDebug(c.source));
  }
}

TEST_F(ValueConverterTest, DepthLimit) {
  v8::HandleScope scope(isolate());
  // Far deeper than the limit: no crash, and the part beyond it is dropped.
  v8::Local<v8::Value> deep = RunScript(
      "let o = {leaf: true}; for (let i = 0; i < 100000; ++i) o = {o}; o");
  ASSERT_FALSE(deep.IsEmpty());
  base::Value out;
  ASSERT_TRUE(ConvertValueFromJS(isolate(), deep, &out));
  // Counts dictionaries along the "o" chain, the outermost being 1. The walk ends when "o" is
  // missing (a null pointer) or holds something other than a dictionary, so either way of cutting
  // the chain gives the same count.
  int depth = 0;
  const base::Value* cursor = &out;
  while (cursor && cursor->is_dict()) {
    ++depth;
    cursor = cursor->GetDict().Find("o");
  }
  EXPECT_EQ(V8ValueConverter::kMaxRecursionDepth, depth);

  // [1] wrapped 5000 times is 5001 arrays deep; arrays must survive deep nesting as objects do.
  v8::Local<v8::Value> deep_array =
      RunScript("let a = [1]; for (let i = 0; i < 5000; ++i) a = [a]; a");
  // `out` still holds the dictionary from above, so the list check also shows that a success
  // replaces old contents.
  ASSERT_TRUE(ConvertValueFromJS(isolate(), deep_array, &out));
  EXPECT_TRUE(out.is_list());
}

// A Date is an object without enumerable properties of its own, yet still counts as a dictionary.
// null and undefined fail for different reasons: null converts but is neither kind, while
// undefined does not convert at all.
TEST_F(ValueConverterTest, DictAndListFromJs) {
  v8::HandleScope scope(isolate());
  struct Case {
    const char* source;
    bool is_dict;
    bool is_list;
  } cases[] = {
      {"({a: 1})", true, false},    {"[1]", false, true},
      {"new Date(0)", true, false}, {"'s'", false, false},
      {"null", false, false},       {"undefined", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    v8::Local<v8::Value> value = RunScript(c.source);
    base::Value::Dict dict;
    base::Value::List list;
    EXPECT_EQ(c.is_dict, ConvertDictFromJS(isolate(), value, &dict));
    EXPECT_EQ(c.is_list, ConvertListFromJS(isolate(), value, &list));
  }
}

TEST_F(ValueConverterTest, ToJs) {
  v8::HandleScope scope(isolate());
  // The bytes C3 A9 are one character in UTF-8, so this string also covers text outside ASCII.
  base::Value value(
      base::Value::Dict()
          .Set("list",
               base::Value::List().Append(1).Append(2.5).Append(base::Value()))
          .Set("nested", base::Value::Dict().Set("s", "h\xC3\xA9"))
          .Set("flag", true)
          .Set("bytes", base::Value::BlobStorage{1, 2, 3}));
  // Publishes the result as the global `v`, which the scripts below read.
  context()
      ->Global()
      ->Set(context(), gin::StringToV8(isolate(), "v"),
            ConvertValueToJS(isolate(), value))
      .Check();
  // The keys appear sorted, not in the order they were set, because base::Value::Dict keeps them
  // so. Overriding bytes with undefined makes JSON.stringify leave it out; it is checked
  // separately.
  EXPECT_EQ(
      "{\"flag\":true,\"list\":[1,2.5,null],\"nested\":{\"s\":\"h\xC3\xA9\"}}",
      RunScriptToString(
          "JSON.stringify(Object.assign({}, v, {bytes: undefined}))"));
  // No Node environment here: binary comes back as bytes over an
  // ArrayBuffer.
  EXPECT_EQ("true 1,2,3", RunScriptToString("(v.bytes.buffer instanceof "
                                            "ArrayBuffer) + ' ' + "
                                            "Array.from(v.bytes).join()"));

  // And back again, unchanged.
  base::Value round_trip;
  ASSERT_TRUE(ConvertValueFromJS(isolate(), RunScript("v"), &round_trip));
  // Equality covers types as well as contents: 1 must return as an int, 2.5 as a double and the
  // bytes as a blob.
  EXPECT_EQ(value, round_trip);
}

}  // namespace
}  // namespace kestrune

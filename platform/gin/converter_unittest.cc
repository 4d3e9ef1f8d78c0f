/*
 * Checks the conversions between C++ values and JavaScript values, in both directions, against a
 * real V8 isolate and context. Script snippets supply the JavaScript side: their completion values
 * are converted to C++, and converted C++ values are handed back to scripts that look at them. The
 * fixture's helpers wrap both paths, while tests that need raw handles, or an output that already
 * holds something, open their own handle scope and call the converters directly. Refused
 * conversions are checked as closely as accepted ones. The last tests cover the cached names, the
 * string helpers and the dictionary wrapper.
 */
#include "gin/converter.h"

#include <string.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "gin/converter_base.h"
#include "gin/dictionary.h"
#include "gin/per_isolate_data.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"

namespace gin {
namespace {

// The helpers each open their own handle scope, so a test that only goes through them needs none.
class GinConverterTest : public V8Test {
 protected:
  // The result of converting the completion value of `source` to T;
  // nullopt when the conversion fails.
  template <typename T>
  std::optional<T> FromJs(std::string_view source) {
    // Every handle made below dies with this scope, so T must be a plain C++ type; a v8::Local
    // returned from here would dangle.
    v8::HandleScope scope(isolate());
    std::string exception;
    v8::Local<v8::Value> value = RunScript(source, &exception);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one.
    EXPECT_FALSE(value.IsEmpty()) << source << ": " << exception;
    T out{};
    if (!ConvertFromV8(isolate(), value, &out))
      return std::nullopt;
    return out;
  }

  // T needs a default constructor and ==. A failed ASSERT leaves only this helper, so the calling
  // test goes on to its next value.
  template <typename T>
  void ExpectRoundTrip(const T& value) {
    v8::HandleScope scope(isolate());
    v8::Local<v8::Value> v8_value;
    ASSERT_TRUE(TryConvertToV8(isolate(), value, &v8_value));
    T back{};
    ASSERT_TRUE(ConvertFromV8(isolate(), v8_value, &back));
    EXPECT_EQ(value, back);
  }

  // Sets global `v` to `value` and evaluates `source`.
  template <typename T>
  std::string Inspect(const T& value, std::string_view source) {
    // The global stays set after the call; the next Inspect in the same context overwrites it.
    v8::HandleScope scope(isolate());
    EXPECT_TRUE(context()
                    ->Global()
                    ->Set(context(), StringToV8(isolate(), "v"),
                          ConvertToV8(isolate(), value))
                    .FromMaybe(false));
    return RunScriptToString(source);
  }
};

TEST_F(GinConverterTest, RoundTrips) {
  ExpectRoundTrip(true);
  ExpectRoundTrip(false);
  ExpectRoundTrip(std::numeric_limits<int32_t>::min());
  ExpectRoundTrip(std::numeric_limits<int32_t>::max());
  ExpectRoundTrip(std::numeric_limits<uint32_t>::max());
  // 2^53 in magnitude is still exact in a JavaScript number; 2^53 + 1 would come back as 2^53 and
  // fail the comparison.
  ExpectRoundTrip(int64_t{-(int64_t{1} << 53)});
  ExpectRoundTrip(uint64_t{1} << 53);
  ExpectRoundTrip(1.5f);
  ExpectRoundTrip(-0.1);
  ExpectRoundTrip(std::string());
  // The explicit length carries the NUL into the string; built from the bare literal, it would end
  // just before it.
  ExpectRoundTrip(std::string("caf\xC3\xA9 \xF0\x9F\x98\x80 a\0b", 13));
  ExpectRoundTrip(std::u16string(u"caf\u00e9 \U0001F600"));
  ExpectRoundTrip(std::vector<int32_t>{1, -2, 3});
  ExpectRoundTrip(std::vector<std::string>{});
  ExpectRoundTrip(std::vector<std::vector<double>>{{1.5}, {}, {2, 3}});
  // "7" is an integer key to JavaScript, so it returns as text only because the map converter asks
  // for keys converted to strings.
  ExpectRoundTrip(std::map<std::string, int32_t>{{"a", 1}, {"7", 2}});
  ExpectRoundTrip(std::optional<std::string>("x"));
  // Travels as null and must come back as an empty optional, not as a failed conversion.
  ExpectRoundTrip(std::optional<std::string>());
  ExpectRoundTrip(base::FilePath("/tmp/some dir/f\xC3\xA9.txt"));
}

// A round trip would also pass if both directions made the same mistake, so here a script judges
// the converted value.
TEST_F(GinConverterTest, JavaScriptSeesConvertedValues) {
  // UTF-8 is decoded: "é" is one UTF-16 unit, the emoji two.
  EXPECT_EQ("3", Inspect(std::string("\xC3\xA9\xF0\x9F\x98\x80"), "v.length"));
  EXPECT_EQ("string", Inspect(std::string("x"), "typeof v"));
  EXPECT_EQ("true", Inspect(std::vector<int32_t>{4, 5},
                            "Array.isArray(v) && v[1] === 5"));
  EXPECT_EQ("a,b",
            Inspect(std::map<std::string, bool>{{"b", true}, {"a", false}},
                    "Object.keys(v).sort().join()"));
  EXPECT_EQ("true", Inspect(std::optional<int32_t>(), "v === null"));
  // A conversion that went through a signed 32-bit integer would show -1 here.
  EXPECT_EQ("4294967295", Inspect(std::numeric_limits<uint32_t>::max(), "v"));
}

TEST_F(GinConverterTest, Numbers) {
  // One script value and what each numeric type must make of it; nullopt means the conversion is
  // refused.
  struct Case {
    const char* source;
    std::optional<int32_t> as_int32;
    std::optional<uint32_t> as_uint32;
    std::optional<int64_t> as_int64;
    std::optional<uint64_t> as_uint64;
    std::optional<double> as_double;
  };
  // The 32-bit types want exact integers while the 64-bit ones truncate: 1.5 is refused as int32_t
  // but gives 1 as int64_t, and -2.7 gives -2. 2**31 is one past the int32_t maximum yet fits
  // uint32_t. 1e300 saturates as a number, whereas the BigInt 2n**64n, one past the uint64_t
  // maximum, is refused.
  const Case cases[] = {
      {"7", 7, 7u, 7, 7u, 7.0},
      {"-1", -1, std::nullopt, -1, std::nullopt, -1.0},
      {"1.5", std::nullopt, std::nullopt, 1, 1u, 1.5},
      {"-2.7", std::nullopt, std::nullopt, -2, std::nullopt, -2.7},
      {"2**31", std::nullopt, 2147483648u, 2147483648, 2147483648u,
       2147483648.0},
      {"2**60", std::nullopt, std::nullopt, int64_t{1} << 60, uint64_t{1} << 60,
       1152921504606846976.0},
      {"1e300", std::nullopt, std::nullopt, std::numeric_limits<int64_t>::max(),
       std::numeric_limits<uint64_t>::max(), 1e300},
      {"NaN", std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt},
      {"10n", std::nullopt, std::nullopt, 10, 10u, std::nullopt},
      {"2n**64n", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt},
      {"'5'", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt},
      {"null", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt},
      {"({valueOf() { return 1; }})", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(c.as_int32, FromJs<int32_t>(c.source));
    EXPECT_EQ(c.as_uint32, FromJs<uint32_t>(c.source));
    EXPECT_EQ(c.as_int64, FromJs<int64_t>(c.source));
    EXPECT_EQ(c.as_uint64, FromJs<uint64_t>(c.source));
    // NaN equals nothing, itself included, so EXPECT_EQ cannot check it; the nullopt in that row
    // is a placeholder, and the end of the test checks the real result.
    if (std::string_view(c.source) != "NaN") {
      EXPECT_EQ(c.as_double, FromJs<double>(c.source));
    }
  }
  // Floats: finite numbers past the float range saturate; infinities stay.
  constexpr float kFloatMax = std::numeric_limits<float>::max();
  const std::pair<const char*, std::optional<float>> floats[] = {
      {"1.5", 1.5f},
      {"1e300", kFloatMax},
      {"-1e300", -kFloatMax},
      {"Infinity", std::numeric_limits<float>::infinity()},
      {"'1'", std::nullopt},
  };
  for (const auto& [source, expected] : floats) {
    SCOPED_TRACE(source);
    EXPECT_EQ(expected, FromJs<float>(source));
  }
  // NaN is a double like any other.
  std::optional<double> nan = FromJs<double>("NaN");
  // ASSERT, because dereferencing an empty optional on the next line would be undefined behavior.
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

// The expected bool is compared with an optional, so a refused conversion would fail even where
// false is expected.
TEST_F(GinConverterTest, BooleansFollowTruthiness) {
  EXPECT_EQ(true, FromJs<bool>("'x'"));
  EXPECT_EQ(false, FromJs<bool>("''"));
  EXPECT_EQ(false, FromJs<bool>("0"));
  EXPECT_EQ(true, FromJs<bool>("({})"));
  EXPECT_EQ(false, FromJs<bool>("undefined"));
}

TEST_F(GinConverterTest, StringsAndContainersRefuseOtherTypes) {
  EXPECT_EQ(std::nullopt, FromJs<std::string>("5"));
  // A String wrapper is an object, not a string value, and is not unwrapped.
  EXPECT_EQ(std::nullopt, FromJs<std::string>("new String('x')"));
  EXPECT_EQ(std::nullopt, FromJs<std::u16string>("null"));
  // The doubled backslash leaves the escape to the JavaScript parser, which makes the NUL; the
  // length of 3 keeps it in the expected string.
  EXPECT_EQ(std::string("a\0b", 3), FromJs<std::string>("'a\\0b'"));
  // Strings come out as UTF-8: a lone surrogate, which has no UTF-8 form,
  // becomes U+FFFD; a pair is one character.
  EXPECT_EQ(std::string("a\xEF\xBF\xBD") + "b",
            FromJs<std::string>("'a\\ud800b'"));
  // A low surrogate followed by a high one is not a pair, so each becomes its own three-byte
  // U+FFFD.
  EXPECT_EQ("\xEF\xBF\xBD\xEF\xBF\xBD",
            FromJs<std::string>("'\\udc00\\ud800'"));
  EXPECT_EQ("\xF0\x9F\x98\x80", FromJs<std::string>("'\\ud83d\\ude00'"));

  // A sparse array may claim the largest length without holding anything.
  EXPECT_EQ(std::nullopt,
            FromJs<std::vector<std::string>>("new Array(2**32 - 1)"));

  EXPECT_EQ((std::vector<int32_t>{1, 2}),
            FromJs<std::vector<int32_t>>("[1, 2]"));
  EXPECT_EQ(std::nullopt, FromJs<std::vector<int32_t>>("[1, 'x']"));
  // Looking like an array is not enough: the converter asks for a true Array before it reads any
  // length.
  EXPECT_EQ(std::nullopt, FromJs<std::vector<int32_t>>("({length: 1, 0: 1})"));
  EXPECT_EQ(std::nullopt, FromJs<std::vector<int32_t>>("'12'"));
  // Holes read as undefined, which is not an int.
  EXPECT_EQ(std::nullopt, FromJs<std::vector<int32_t>>("[1,,3]"));

  using StringMap = std::map<std::string, std::string>;
  // The symbol key is left out without failing the conversion, and the integer key 1 arrives as
  // "1".
  EXPECT_EQ((StringMap{{"1", "one"}, {"k", "v"}}),
            FromJs<StringMap>("({k: 'v', 1: 'one', [Symbol()]: 's'})"));
  // Inherited and non-enumerable properties are not own enumerable keys.
  EXPECT_EQ(StringMap{},
            FromJs<StringMap>("Object.defineProperty(Object.create({a: 'x'}),"
                              " 'b', {value: 'y'})"));
  EXPECT_EQ(std::nullopt, FromJs<StringMap>("({k: 1})"));
  EXPECT_EQ(std::nullopt, FromJs<StringMap>("'str'"));

  using OptionalInt = std::optional<int32_t>;
  // FromJs wraps the result in a second optional: the outer one tells whether the conversion
  // succeeded, the inner one is the converted value. Calling value() therefore insists that
  // undefined was accepted.
  EXPECT_EQ(OptionalInt(), FromJs<OptionalInt>("undefined").value());
  EXPECT_EQ(OptionalInt(), FromJs<OptionalInt>("null").value());
  EXPECT_EQ(OptionalInt(3), FromJs<OptionalInt>("3").value());
  // Here the outer optional is empty: a value that is neither null nor undefined must convert to
  // int32_t, and a string does not.
  EXPECT_FALSE(FromJs<OptionalInt>("'3'").has_value());

  EXPECT_EQ(base::FilePath("rel/p"), FromJs<base::FilePath>("'rel/p'"));
  EXPECT_EQ(std::nullopt, FromJs<base::FilePath>("'/tmp/a\\0b'"));
  EXPECT_EQ(std::nullopt, FromJs<base::FilePath>("42"));
}

// The container converters fill a local result and swap it into the output only at the end, so
// elements converted before the failing one must not show up in the caller's container.
TEST_F(GinConverterTest, FailedConversionLeavesContainersUnchanged) {
  v8::HandleScope scope(isolate());
  std::vector<int32_t> numbers = {9};
  EXPECT_FALSE(ConvertFromV8(isolate(), RunScript("[1, 2, 'x']"), &numbers));
  EXPECT_EQ(std::vector<int32_t>{9}, numbers);
  std::map<std::string, int32_t> map = {{"keep", 1}};
  EXPECT_FALSE(ConvertFromV8(isolate(), RunScript("({a: 1, b: 'x'})"), &map));
  EXPECT_EQ((std::map<std::string, int32_t>{{"keep", 1}}), map);
}

TEST_F(GinConverterTest, HandleTypes) {
  v8::HandleScope scope(isolate());
  struct Case {
    const char* source;
    bool object, function, string, array, promise, array_buffer;
  };
  // The columns overlap, since functions, arrays, promises and array buffers are objects too; null
  // is not, although typeof calls it "object".
  const Case cases[] = {
      {"({})", true, false, false, false, false, false},
      {"(() => 1)", true, true, false, false, false, false},
      {"'s'", false, false, true, false, false, false},
      {"[1]", true, false, false, true, false, false},
      {"Promise.resolve()", true, false, false, false, true, false},
      {"new ArrayBuffer(2)", true, false, false, false, false, true},
      {"null", false, false, false, false, false, false},
      {"7", false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    v8::Local<v8::Value> value = RunScript(c.source);
    v8::Local<v8::Object> object;
    v8::Local<v8::Function> function;
    v8::Local<v8::String> string;
    v8::Local<v8::Array> array;
    v8::Local<v8::Promise> promise;
    v8::Local<v8::ArrayBuffer> array_buffer;
    EXPECT_EQ(c.object, ConvertFromV8(isolate(), value, &object));
    EXPECT_EQ(c.function, ConvertFromV8(isolate(), value, &function));
    EXPECT_EQ(c.string, ConvertFromV8(isolate(), value, &string));
    EXPECT_EQ(c.array, ConvertFromV8(isolate(), value, &array));
    EXPECT_EQ(c.promise, ConvertFromV8(isolate(), value, &promise));
    EXPECT_EQ(c.array_buffer, ConvertFromV8(isolate(), value, &array_buffer));
    if (c.object) {
      // The handle must refer to the very same object, not to a copy.
      EXPECT_TRUE(object->StrictEquals(value));
    }
  }
  v8::Local<v8::Value> any;
  EXPECT_FALSE(ConvertFromV8(isolate(), v8::Local<v8::Value>(), &any));
}

// Cached names are found by their text: a buffer reused for another name
// of the same length must not give back the first one, and names past the
// cache's bound still come out right.
TEST_F(GinConverterTest, CachedSymbolsFollowTheText) {
  v8::HandleScope scope(isolate());
  char buffer[] = "close";
  v8::Local<v8::String> first = StringToCachedSymbol(isolate(), buffer);
  // Same address and same length, new text; the terminating NUL stays in place.
  memcpy(buffer, "focus", 5);
  v8::Local<v8::String> second = StringToCachedSymbol(isolate(), buffer);
  EXPECT_EQ("close", V8ToString(isolate(), first));
  EXPECT_EQ("focus", V8ToString(isolate(), second));
  EXPECT_TRUE(StringToCachedSymbol(isolate(), "close")->StrictEquals(first));
  // Internalized: the same heap string as any other internalized "close".
  EXPECT_TRUE(first == StringToSymbol(isolate(), "close"));

  // Goes 20 names past the bound, so both cached and uncached results are compared.
  for (size_t i = 0; i < PerIsolateData::kMaxCachedSymbols + 20; ++i) {
    const std::string name = "name" + std::to_string(i);
    v8::Local<v8::String> symbol = StringToCachedSymbol(isolate(), name);
    ASSERT_EQ(name, V8ToString(isolate(), symbol));
    // == on handles compares identity, not text, so this holds only if both calls return the same
    // internalized string.
    ASSERT_TRUE(symbol == StringToSymbol(isolate(), name));
  }
  // This name was first asked for before the loop filled the cache.
  EXPECT_EQ("focus",
            V8ToString(isolate(), StringToCachedSymbol(isolate(), "focus")));
}

TEST_F(GinConverterTest, StringHelpers) {
  v8::HandleScope scope(isolate());
  EXPECT_EQ("x\xC3\xA9",
            V8ToString(isolate(), StringToV8(isolate(), "x\xC3\xA9")));
  // A number is not turned into text: the result is empty, not "1".
  EXPECT_EQ("", V8ToString(isolate(), v8::Number::New(isolate(), 1)));
  EXPECT_TRUE(StringToSymbol(isolate(), std::u16string_view(u"n\u00e9"))
                  ->StrictEquals(StringToV8(isolate(), "n\xC3\xA9")));

  struct Case {
    const char* source;
    const char* type;
  };
  // null is the one row that differs from typeof; an array is still "object".
  const Case cases[] = {
      {"undefined", "undefined"}, {"null", "null"},       {"1", "number"},
      {"'s'", "string"},          {"({})", "object"},     {"[]", "object"},
      {"(() => 0)", "function"},  {"Symbol()", "symbol"}, {"1n", "bigint"},
      {"true", "boolean"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.type, V8TypeAsString(isolate(), RunScript(c.source)))
        << c.source;
}

TEST_F(GinConverterTest, Dictionary) {
  v8::HandleScope scope(isolate());
  Dictionary dict = Dictionary::CreateEmpty(isolate());
  EXPECT_TRUE(dict.Set("name", std::string("kes")));
  EXPECT_TRUE(dict.Set("list", std::vector<int32_t>{1, 2}));
  // The script gets the dictionary's own object, so it sees the properties set above.
  context()
      ->Global()
      ->Set(context(), StringToV8(isolate(), "d"), dict.GetHandle())
      .Check();
  EXPECT_EQ("kes 2", RunScriptToString("d.name + ' ' + d.list.length"));

  std::string name;
  EXPECT_TRUE(dict.Get("name", &name));
  EXPECT_EQ("kes", name);
  int32_t number = 0;
  // The property exists, but its string does not convert to int32_t.
  EXPECT_FALSE(dict.Get("name", &number));
  // A missing property reads as undefined, which is not a string.
  EXPECT_FALSE(dict.Get("missing", &name));

  // A throwing getter is a failed read, not a crash.
  Dictionary thrower(
      isolate(),
      RunScript("({get bad() { throw new Error('no'); }})").As<v8::Object>());
  {
    // Catches the getter's exception, so it does not stay pending after this block.
    v8::TryCatch try_catch(isolate());
    EXPECT_FALSE(thrower.Get("bad", &name));
  }

  // Without an object behind it, a dictionary fails reads and writes alike.
  Dictionary empty;
  EXPECT_FALSE(empty.Get("name", &name));
  EXPECT_FALSE(empty.Set("name", 1));
}

}  // namespace
}  // namespace gin

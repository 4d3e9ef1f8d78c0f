/*
 * Converts C++ primitives and strings to V8 values and back. Each FromV8 here returns false and
 * leaves `*out` untouched when the handle is empty or the value does not fit, and apart from bool
 * none coerces: the string "5" is not taken as a number. New strings are made by two helpers that
 * return an empty handle on failure, so the string ToV8 functions can return one as well.
 * V8ToString and V8TypeAsString build on the converters to give text for messages.
 */
#include "gin/converter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gin/per_isolate_data.h"

namespace gin {

namespace {

v8::Local<v8::String> MakeUtf8(v8::Isolate* isolate,
                               std::string_view input,
                               v8::NewStringType type) {
  // Checking the size first keeps the cast to int below exact. Passing the length explicitly means
  // the input needs no terminating NUL and may contain NULs.
  if (input.size() > static_cast<size_t>(v8::String::kMaxLength))
    return v8::Local<v8::String>();
  return v8::String::NewFromUtf8(isolate, input.data(), type,
                                 static_cast<int>(input.size()))
      .FromMaybe(v8::Local<v8::String>());
}

// Sizes count UTF-16 units here, not bytes. The same limit guards the cast to int.
v8::Local<v8::String> MakeTwoByte(v8::Isolate* isolate,
                                  std::u16string_view input,
                                  v8::NewStringType type) {
  if (input.size() > static_cast<size_t>(v8::String::kMaxLength))
    return v8::Local<v8::String>();
  return v8::String::NewFromTwoByte(
             isolate, reinterpret_cast<const uint16_t*>(input.data()), type,
             static_cast<int>(input.size()))
      .FromMaybe(v8::Local<v8::String>());
}

}  // namespace

v8::Local<v8::Value> Converter<bool>::ToV8(v8::Isolate* isolate, bool val) {
  return v8::Boolean::New(isolate, val);
}

// Follows JavaScript truthiness, so any non-empty handle converts: 0, NaN, "", null and undefined
// give false, while the string "false" gives true.
bool Converter<bool>::FromV8(v8::Isolate* isolate,
                             v8::Local<v8::Value> val,
                             bool* out) {
  if (val.IsEmpty())
    return false;
  *out = val->BooleanValue(isolate);
  return true;
}

v8::Local<v8::Value> Converter<int32_t>::ToV8(v8::Isolate* isolate,
                                              int32_t val) {
  return v8::Integer::New(isolate, val);
}

bool Converter<int32_t>::FromV8(v8::Isolate* isolate,
                                v8::Local<v8::Value> val,
                                int32_t* out) {
  // The test looks at the value, not at how it was written: 3.0 passes, 3.5 and 2147483648 do not.
  if (val.IsEmpty() || !val->IsInt32())
    return false;
  *out = val.As<v8::Int32>()->Value();
  return true;
}

v8::Local<v8::Value> Converter<uint32_t>::ToV8(v8::Isolate* isolate,
                                               uint32_t val) {
  return v8::Integer::NewFromUnsigned(isolate, val);
}

bool Converter<uint32_t>::FromV8(v8::Isolate* isolate,
                                 v8::Local<v8::Value> val,
                                 uint32_t* out) {
  // Accepts whole numbers from 0 to 4294967295; -1 is refused, not wrapped.
  if (val.IsEmpty() || !val->IsUint32())
    return false;
  *out = val.As<v8::Uint32>()->Value();
  return true;
}

v8::Local<v8::Value> Converter<int64_t>::ToV8(v8::Isolate* isolate,
                                              int64_t val) {
  // A double is exact up to 2^53 in magnitude; beyond that values may round, so 9007199254740993
  // arrives as 9007199254740992.
  return v8::Number::New(isolate, static_cast<double>(val));
}

// Takes a BigInt or a Number, with different rules for overflow: a BigInt outside the range is
// refused, a Number is clamped to the nearest limit.
bool Converter<int64_t>::FromV8(v8::Isolate* isolate,
                                v8::Local<v8::Value> val,
                                int64_t* out) {
  if (val.IsEmpty())
    return false;
  if (val->IsBigInt()) {
    bool lossless = false;
    int64_t result = val.As<v8::BigInt>()->Int64Value(&lossless);
    if (!lossless)
      return false;
    *out = result;
    return true;
  }
  if (!val->IsNumber())
    return false;
  double d = val.As<v8::Number>()->Value();
  // Casting NaN or an out-of-range double to an integer is undefined in C++, so these cases are
  // handled before the cast. The upper bound is 2^63 with >=, because the largest int64_t, 2^63 -
  // 1, has no exact double. Values in range lose their fraction: -1.9 becomes -1.
  if (std::isnan(d)) {
    *out = 0;
  } else if (d >= 9223372036854775808.0) {
    *out = std::numeric_limits<int64_t>::max();
  } else if (d <= -9223372036854775808.0) {
    *out = std::numeric_limits<int64_t>::min();
  } else {
    *out = static_cast<int64_t>(d);
  }
  return true;
}

v8::Local<v8::Value> Converter<uint64_t>::ToV8(v8::Isolate* isolate,
                                               uint64_t val) {
  // Rounds above 2^53 just as the signed conversion does.
  return v8::Number::New(isolate, static_cast<double>(val));
}

bool Converter<uint64_t>::FromV8(v8::Isolate* isolate,
                                 v8::Local<v8::Value> val,
                                 uint64_t* out) {
  if (val.IsEmpty())
    return false;
  if (val->IsBigInt()) {
    bool lossless = false;
    uint64_t result = val.As<v8::BigInt>()->Uint64Value(&lossless);
    // A negative BigInt such as -1n is not lossless either, so it fails here instead of wrapping
    // to a huge value.
    if (!lossless)
      return false;
    *out = result;
    return true;
  }
  if (!val->IsNumber())
    return false;
  double d = val.As<v8::Number>()->Value();
  // Differs from int64_t, where NaN gives 0 and negative numbers convert: here both are refused,
  // even -0.5.
  if (std::isnan(d) || d < 0)
    return false;
  // The bound is 2^64, the first double too large for the cast; 1e30 therefore gives the largest
  // uint64_t.
  if (d >= 18446744073709551616.0)
    *out = std::numeric_limits<uint64_t>::max();
  else
    *out = static_cast<uint64_t>(d);
  return true;
}

v8::Local<v8::Value> Converter<float>::ToV8(v8::Isolate* isolate, float val) {
  // Widening to double is exact but shows the float's own rounding: 0.1f reads as
  // 0.10000000149011612 in JavaScript.
  return v8::Number::New(isolate, val);
}

bool Converter<float>::FromV8(v8::Isolate* isolate,
                              v8::Local<v8::Value> val,
                              float* out) {
  if (val.IsEmpty() || !val->IsNumber())
    return false;
  // Finite numbers beyond the float range saturate at its largest finite
  // values instead of turning into infinities; infinities and NaN stay.
  double number = val.As<v8::Number>()->Value();
  constexpr double kMax = std::numeric_limits<float>::max();
  // 1e300 becomes about 3.4e38. Without the finite test, an infinity would be clamped to that as
  // well.
  if (std::isfinite(number))
    number = std::clamp(number, -kMax, kMax);
  *out = static_cast<float>(number);
  return true;
}

v8::Local<v8::Value> Converter<double>::ToV8(v8::Isolate* isolate, double val) {
  return v8::Number::New(isolate, val);
}

// Passes NaN and infinities through unchanged.
bool Converter<double>::FromV8(v8::Isolate* isolate,
                               v8::Local<v8::Value> val,
                               double* out) {
  if (val.IsEmpty() || !val->IsNumber())
    return false;
  *out = val.As<v8::Number>()->Value();
  return true;
}

v8::Local<v8::Value> Converter<std::string_view>::ToV8(v8::Isolate* isolate,
                                                       std::string_view val) {
  return StringToV8(isolate, val);
}

v8::Local<v8::Value> Converter<std::string>::ToV8(v8::Isolate* isolate,
                                                  const std::string& val) {
  return StringToV8(isolate, val);
}

bool Converter<std::string>::FromV8(v8::Isolate* isolate,
                                    v8::Local<v8::Value> val,
                                    std::string* out) {
  if (val.IsEmpty() || !val->IsString())
    return false;
  v8::Local<v8::String> str = val.As<v8::String>();
  // Counts UTF-8 bytes, not characters: "é" is one UTF-16 unit but needs two bytes in the buffer.
  int length = str->Utf8Length(isolate);
  std::string result(static_cast<size_t>(length), '\0');
  // Lone surrogates have no UTF-8 form; they become U+FFFD (also 3 bytes,
  // so the length above still holds).
  str->WriteUtf8(
      isolate, result.data(), length, nullptr,
      v8::String::NO_NULL_TERMINATION | v8::String::REPLACE_INVALID_UTF8);
  // The caller's string is replaced once the copy is complete.
  out->swap(result);
  return true;
}

v8::Local<v8::Value> Converter<const char*>::ToV8(v8::Isolate* isolate,
                                                  const char* val) {
  // A null pointer becomes an empty JavaScript string; building a string_view from null directly
  // would be undefined.
  return StringToV8(isolate, val ? std::string_view(val) : std::string_view());
}

v8::Local<v8::Value> Converter<std::u16string>::ToV8(
    v8::Isolate* isolate,
    const std::u16string& val) {
  return StringToV8(isolate, std::u16string_view(val));
}

bool Converter<std::u16string>::FromV8(v8::Isolate* isolate,
                                       v8::Local<v8::Value> val,
                                       std::u16string* out) {
  if (val.IsEmpty() || !val->IsString())
    return false;
  v8::Local<v8::String> str = val.As<v8::String>();
  // Counts UTF-16 units, so a character outside the basic plane takes two. Units are copied as
  // they are, and lone surrogates survive, unlike in the UTF-8 conversion.
  int length = str->Length();
  std::u16string result(static_cast<size_t>(length), u'\0');
  str->Write(isolate, reinterpret_cast<uint16_t*>(result.data()), 0, length,
             v8::String::NO_NULL_TERMINATION);
  out->swap(result);
  return true;
}

v8::Local<v8::String> StringToV8(v8::Isolate* isolate, std::string_view input) {
  return MakeUtf8(isolate, input, v8::NewStringType::kNormal);
}

v8::Local<v8::String> StringToV8(v8::Isolate* isolate,
                                 std::u16string_view input) {
  return MakeTwoByte(isolate, input, v8::NewStringType::kNormal);
}

// Returns an internalized string, not a JavaScript Symbol: V8 keeps one copy per content, which
// suits property names that are used repeatedly.
v8::Local<v8::String> StringToSymbol(v8::Isolate* isolate,
                                     std::string_view input) {
  return MakeUtf8(isolate, input, v8::NewStringType::kInternalized);
}

v8::Local<v8::String> StringToSymbol(v8::Isolate* isolate,
                                     std::u16string_view input) {
  return MakeTwoByte(isolate, input, v8::NewStringType::kInternalized);
}

v8::Local<v8::String> StringToCachedSymbol(v8::Isolate* isolate,
                                           std::string_view input) {
  // Without per-isolate data there is no cache to ask, and the string is internalized directly.
  if (PerIsolateData* data = PerIsolateData::From(isolate))
    return data->GetCachedSymbol(input);
  return StringToSymbol(isolate, input);
}

// Does not stringify: the number 5 gives an empty result, which callers cannot tell from an empty
// JavaScript string.
std::string V8ToString(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  std::string result;
  if (value.IsEmpty() || !ConvertFromV8(isolate, value, &result))
    return std::string();
  return result;
}

std::string V8TypeAsString(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (value.IsEmpty())
    return "<empty handle>";
  // Needs its own case because typeof null is "object" in JavaScript. The empty-handle test has to
  // come before it, as an empty handle must not be dereferenced.
  if (value->IsNull())
    return "null";
  return V8ToString(isolate, value->TypeOf(isolate));
}

}  // namespace gin

#ifndef SHELL_COMMON_V8_VALUE_CONVERTER_H_
#define SHELL_COMMON_V8_VALUE_CONVERTER_H_

#include <optional>

#include "base/values.h"
#include "v8.h"

namespace kestrune {

// Converts between structured values and plain JavaScript values.
//
// To JavaScript: dictionaries become objects, lists arrays, binary values a
// Node Buffer (an ArrayBuffer-backed Uint8Array where the context has no
// Node environment), none null.
//
// From JavaScript: null gives none; booleans, strings and finite numbers
// (32-bit integers as integers, others as doubles) their values;
// ArrayBuffers and views binary values; arrays lists; other objects (Dates,
// Maps and so on included) dictionaries of their own enumerable string-keyed
// properties. undefined, functions, symbols, BigInts and non-finite numbers
// have no value: they are left out of objects and become null in arrays.
// An object met again inside itself (a cycle) becomes null; nesting deeper
// than kMaxRecursionDepth has no value. Properties whose getters throw are
// left out; no exception escapes.
class V8ValueConverter {
 public:
  static constexpr int kMaxRecursionDepth = 100;

  V8ValueConverter();
  V8ValueConverter(const V8ValueConverter&) = delete;
  V8ValueConverter& operator=(const V8ValueConverter&) = delete;
  ~V8ValueConverter();

  v8::Local<v8::Value> ToV8Value(const base::Value& value,
                                 v8::Local<v8::Context> context) const;
  // Nullopt when the value has no structured form.
  std::optional<base::Value> FromV8Value(v8::Local<v8::Value> value,
                                         v8::Local<v8::Context> context) const;

 private:
  class FromV8State;

  v8::Local<v8::Value> ToV8Impl(v8::Isolate* isolate,
                                v8::Local<v8::Context> context,
                                const base::Value& value) const;
  std::optional<base::Value> FromV8Impl(FromV8State* state,
                                        v8::Local<v8::Value> value,
                                        v8::Isolate* isolate) const;
  std::optional<base::Value> FromV8Array(FromV8State* state,
                                         v8::Local<v8::Array> array,
                                         v8::Isolate* isolate) const;
  std::optional<base::Value> FromV8Object(FromV8State* state,
                                          v8::Local<v8::Object> object,
                                          v8::Isolate* isolate) const;
};

}  // namespace kestrune

#endif  // SHELL_COMMON_V8_VALUE_CONVERTER_H_

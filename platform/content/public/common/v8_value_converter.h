#ifndef CONTENT_PUBLIC_COMMON_V8_VALUE_CONVERTER_H_
#define CONTENT_PUBLIC_COMMON_V8_VALUE_CONVERTER_H_

#include <optional>

#include "base/values.h"
#include "v8.h"

namespace content {

// Turns script values into structured values (what script results and
// arguments become when they leave their isolate).
//
// null gives none; booleans, strings and finite numbers (32-bit integers as
// integers, others as doubles) their values; ArrayBuffers and views binary
// values; arrays lists; other objects (Dates, Maps, DOM nodes and so on
// included) dictionaries of their own enumerable string-keyed properties.
// undefined, functions, symbols, BigInts and non-finite numbers have no
// value: they are left out of objects and become null in arrays. An object
// met again inside itself (a cycle) becomes null; nesting deeper than
// kMaxRecursionDepth has no value. Properties whose getters throw are left
// out; no exception escapes.
class V8ValueConverter {
 public:
  static constexpr int kMaxRecursionDepth = 100;

  // Nullopt when the value has no structured form.
  static std::optional<base::Value> FromV8Value(
      v8::Local<v8::Value> value,
      v8::Local<v8::Context> context);
};

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_V8_VALUE_CONVERTER_H_

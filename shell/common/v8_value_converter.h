#ifndef SHELL_COMMON_V8_VALUE_CONVERTER_H_
#define SHELL_COMMON_V8_VALUE_CONVERTER_H_

#include <optional>

#include "base/values.h"
#include "content/public/common/v8_value_converter.h"
#include "v8.h"

namespace kestrune {

// Converts between structured values and plain JavaScript values.
//
// To JavaScript: dictionaries become objects, lists arrays, binary values a
// Node Buffer (an ArrayBuffer-backed Uint8Array where the context has no
// Node environment), none null.
//
// From JavaScript: as content::V8ValueConverter (the renderer turns script
// results into values the same way).
class V8ValueConverter {
 public:
  static constexpr int kMaxRecursionDepth =
      content::V8ValueConverter::kMaxRecursionDepth;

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
  v8::Local<v8::Value> ToV8Impl(v8::Isolate* isolate,
                                v8::Local<v8::Context> context,
                                const base::Value& value) const;
};

}  // namespace kestrune

#endif  // SHELL_COMMON_V8_VALUE_CONVERTER_H_

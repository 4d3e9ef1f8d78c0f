/*
 * Teaches gin to carry base::Value, its dictionaries and its lists across the JavaScript boundary,
 * so bound functions can take and return them. The Converter specializations lead to the kestrune
 * functions declared above them. A FromV8 mismatch is reported by returning false, which
 * gin::ConvertFromV8 passes on to its caller.
 */
#ifndef SHELL_COMMON_GIN_CONVERTERS_VALUE_CONVERTER_H_
#define SHELL_COMMON_GIN_CONVERTERS_VALUE_CONVERTER_H_

#include "base/values.h"
#include "gin/converter.h"
#include "v8.h"

namespace kestrune {

// Through V8ValueConverter in the isolate's current context.
v8::Local<v8::Value> ConvertValueToJS(v8::Isolate* isolate,
                                      const base::Value& value);
// False when the value has no structured form (undefined, a function...).
bool ConvertValueFromJS(v8::Isolate* isolate,
                        v8::Local<v8::Value> value,
                        base::Value* out);
// As ConvertValueFromJS, but only objects that are not arrays convert.
bool ConvertDictFromJS(v8::Isolate* isolate,
                       v8::Local<v8::Value> value,
                       base::Value::Dict* out);
// Fails unless the converted result is a list; `out` then keeps its old contents.
bool ConvertListFromJS(v8::Isolate* isolate,
                       v8::Local<v8::Value> value,
                       base::Value::List* out);

}  // namespace kestrune

namespace gin {

template <>
struct Converter<base::Value> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const base::Value& val) {
    return kestrune::ConvertValueToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     base::Value* out) {
    return kestrune::ConvertValueFromJS(isolate, val, out);
  }
};

// Reading null fails here, whereas Converter<base::Value> accepts it as a null value.
template <>
struct Converter<base::Value::Dict> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const base::Value::Dict& val);
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     base::Value::Dict* out) {
    return kestrune::ConvertDictFromJS(isolate, val, out);
  }
};

// ToV8 copies the whole list before converting it, so a caller that can give its list up may move
// it into a base::Value and convert that instead.
template <>
struct Converter<base::Value::List> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const base::Value::List& val);
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     base::Value::List* out) {
    return kestrune::ConvertListFromJS(isolate, val, out);
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_CONVERTERS_VALUE_CONVERTER_H_

/*
 * Moves data between base::Value and V8, using a fresh V8ValueConverter for each call. The
 * dictionary and list readers both go through ConvertValueFromJS and then check the kind of the
 * result. In the other direction, the two gin ToV8 methods wrap a clone in a base::Value to reach
 * ConvertValueToJS. The readers write `out` only on success.
 */
#include "shell/common/gin_converters/value_converter.h"

#include <optional>
#include <utility>

#include "shell/common/v8_value_converter.h"

namespace kestrune {

v8::Local<v8::Value> ConvertValueToJS(v8::Isolate* isolate,
                                      const base::Value& value) {
  return V8ValueConverter().ToV8Value(value, isolate->GetCurrentContext());
}

bool ConvertValueFromJS(v8::Isolate* isolate,
                        v8::Local<v8::Value> value,
                        base::Value* out) {
  std::optional<base::Value> result =
      V8ValueConverter().FromV8Value(value, isolate->GetCurrentContext());
  if (!result)
    return false;
  *out = std::move(*result);
  return true;
}

bool ConvertDictFromJS(v8::Isolate* isolate,
                       v8::Local<v8::Value> value,
                       base::Value::Dict* out) {
  base::Value result;
  // The kind is tested after the conversion: [1] converts to a list, so it is rejected here.
  if (!ConvertValueFromJS(isolate, value, &result) || !result.is_dict())
    return false;
  *out = std::move(result).TakeDict();
  return true;
}

bool ConvertListFromJS(v8::Isolate* isolate,
                       v8::Local<v8::Value> value,
                       base::Value::List* out) {
  base::Value result;
  if (!ConvertValueFromJS(isolate, value, &result) || !result.is_list())
    return false;
  *out = std::move(result).TakeList();
  return true;
}

}  // namespace kestrune

namespace gin {

v8::Local<v8::Value> Converter<base::Value::Dict>::ToV8(
    v8::Isolate* isolate,
    const base::Value::Dict& val) {
  // base::Value owns its dictionary, so the caller's const one is deep-copied first.
  return kestrune::ConvertValueToJS(isolate, base::Value(val.Clone()));
}

v8::Local<v8::Value> Converter<base::Value::List>::ToV8(
    v8::Isolate* isolate,
    const base::Value::List& val) {
  return kestrune::ConvertValueToJS(isolate, base::Value(val.Clone()));
}

}  // namespace gin

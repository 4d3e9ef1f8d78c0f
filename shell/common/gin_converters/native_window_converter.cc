/*
 * Turns a script value into a NativeWindow pointer; an empty handle and null are settled here, and
 * WrapperLookup decides the rest.
 */
#include "shell/common/gin_converters/native_window_converter.h"

#include "shell/common/gin_helper/wrapper_lookup.h"

namespace kestrune {

bool ConvertNativeWindowFromJS(v8::Isolate* isolate,
                               v8::Local<v8::Value> value,
                               NativeWindow** out) {
  if (value.IsEmpty())
    return false;
  if (value->IsNull()) {
    *out = nullptr;
    return true;
  }
  return gin_helper::WrapperLookup<NativeWindow>::FromV8(isolate, value, out);
}

}  // namespace kestrune

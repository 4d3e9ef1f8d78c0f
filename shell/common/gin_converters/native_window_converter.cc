#include "shell/common/gin_converters/native_window_converter.h"

#include "shell/browser/api/kestrune_api_base_window.h"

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
  // One-field wrappers carry no type of their own; the native object's
  // dynamic type tells a window from the other classes.
  api::BaseWindow* window = nullptr;
  if (!gin::ConvertFromV8(isolate, value, &window))
    return false;
  *out = window->window();
  return true;
}

}  // namespace kestrune

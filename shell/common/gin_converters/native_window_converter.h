#ifndef SHELL_COMMON_GIN_CONVERTERS_NATIVE_WINDOW_CONVERTER_H_
#define SHELL_COMMON_GIN_CONVERTERS_NATIVE_WINDOW_CONVERTER_H_

#include "v8.h"

namespace kestrune {

class NativeWindow;

// The "window" option of dialogs and message boxes. null succeeds with no
// window; a BaseWindow (or an object of a class derived from it) gives the
// NativeWindow it wraps. Anything else fails and leaves `out` as it is:
// undefined, plain objects, wrappers of other classes and destroyed
// windows.
bool ConvertNativeWindowFromJS(v8::Isolate* isolate,
                               v8::Local<v8::Value> value,
                               NativeWindow** out);

}  // namespace kestrune

#endif  // SHELL_COMMON_GIN_CONVERTERS_NATIVE_WINDOW_CONVERTER_H_

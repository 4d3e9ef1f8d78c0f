#ifndef SHELL_COMMON_GIN_CONVERTERS_ACCELERATOR_CONVERTER_H_
#define SHELL_COMMON_GIN_CONVERTERS_ACCELERATOR_CONVERTER_H_

#include "gin/converter.h"
#include "ui/base/accelerators/accelerator.h"
#include "v8.h"

namespace kestrune {

// A string such as "CommandOrControl+Shift+Z" (accelerator_util's grammar);
// anything else, or a string that does not parse, fails.
bool ConvertAcceleratorFromJS(v8::Isolate* isolate,
                              v8::Local<v8::Value> value,
                              ui::Accelerator* out);

// The event object that menu and tray click handlers receive for an
// activation with `event_flags`: {shiftKey, ctrlKey, altKey, metaKey,
// triggeredByAccelerator}, the last true unless a mouse button took part.
v8::Local<v8::Object> CreateEventFromFlags(v8::Isolate* isolate,
                                           int event_flags);

}  // namespace kestrune

namespace gin {

template <>
struct Converter<ui::Accelerator> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     ui::Accelerator* out) {
    return kestrune::ConvertAcceleratorFromJS(isolate, val, out);
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_CONVERTERS_ACCELERATOR_CONVERTER_H_

#ifndef SHELL_COMMON_GIN_CONVERTERS_MESSAGE_BOX_CONVERTER_H_
#define SHELL_COMMON_GIN_CONVERTERS_MESSAGE_BOX_CONVERTER_H_

#include "gin/converter.h"
#include "shell/common/ui/message_box_settings.h"
#include "v8.h"

namespace kestrune {

// Fails only for a non-object. Only keys the object has (inherited ones
// included) are read, and a value of the wrong kind keeps the field, except
// "messageBoxType": the type is 0 unless it holds a 32-bit integer.
bool ConvertMessageBoxSettingsFromJS(v8::Isolate* isolate,
                                     v8::Local<v8::Value> value,
                                     MessageBoxSettings* out);

}  // namespace kestrune

namespace gin {

template <>
struct Converter<kestrune::MessageBoxSettings> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     kestrune::MessageBoxSettings* out) {
    return kestrune::ConvertMessageBoxSettingsFromJS(isolate, val, out);
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_CONVERTERS_MESSAGE_BOX_CONVERTER_H_

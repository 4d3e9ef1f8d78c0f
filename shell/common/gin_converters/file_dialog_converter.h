#ifndef SHELL_COMMON_GIN_CONVERTERS_FILE_DIALOG_CONVERTER_H_
#define SHELL_COMMON_GIN_CONVERTERS_FILE_DIALOG_CONVERTER_H_

#include "gin/converter.h"
#include "shell/common/ui/file_dialog_settings.h"
#include "v8.h"

// The dialog module's JavaScript checks the options before they get here,
// so these conversions are lenient: apart from the settings having to be an
// object, a key that is missing or of the wrong kind keeps the field's
// value.

namespace kestrune {

// {name: string, extensions: array of strings}. On failure the name may
// already have been stored.
bool ConvertFileFilterFromJS(v8::Isolate* isolate,
                             v8::Local<v8::Value> value,
                             file_dialog::DialogFilter* out);
v8::Local<v8::Value> ConvertFileFilterToJS(
    v8::Isolate* isolate,
    const file_dialog::DialogFilter& filter);

// An array of filters, all of which must convert; `out` is replaced only
// then.
bool ConvertFileFilterListFromJS(v8::Isolate* isolate,
                                 v8::Local<v8::Value> value,
                                 file_dialog::Filters* out);
v8::Local<v8::Value> ConvertFileFilterListToJS(
    v8::Isolate* isolate,
    const file_dialog::Filters& filters);

// Fails only for a non-object. "showsTagField" and
// "securityScopedBookmarks" are always written (missing reads as false).
bool ConvertDialogSettingsFromJS(v8::Isolate* isolate,
                                 v8::Local<v8::Value> value,
                                 file_dialog::DialogSettings* out);
// Everything but the properties, which do not go back to JavaScript.
v8::Local<v8::Value> ConvertDialogSettingsToJS(
    v8::Isolate* isolate,
    const file_dialog::DialogSettings& settings);

}  // namespace kestrune

namespace gin {

template <>
struct Converter<kestrune::file_dialog::DialogFilter> {
  static v8::Local<v8::Value> ToV8(
      v8::Isolate* isolate,
      const kestrune::file_dialog::DialogFilter& val) {
    return kestrune::ConvertFileFilterToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     kestrune::file_dialog::DialogFilter* out) {
    return kestrune::ConvertFileFilterFromJS(isolate, val, out);
  }
};

template <>
struct Converter<kestrune::file_dialog::DialogSettings> {
  static v8::Local<v8::Value> ToV8(
      v8::Isolate* isolate,
      const kestrune::file_dialog::DialogSettings& val) {
    return kestrune::ConvertDialogSettingsToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     kestrune::file_dialog::DialogSettings* out) {
    return kestrune::ConvertDialogSettingsFromJS(isolate, val, out);
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_CONVERTERS_FILE_DIALOG_CONVERTER_H_

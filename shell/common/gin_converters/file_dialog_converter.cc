/*
 * Reads file dialog options from script objects into the file_dialog structs and writes them back
 * as objects. A single filter is strict and needs both of its keys, whereas the settings reader is
 * lenient: it fails only when the value itself is no dictionary, and an option that does not
 * convert is passed over. Callers should therefore fill the struct with defaults before converting
 * into it.
 */
#include "shell/common/gin_converters/file_dialog_converter.h"

#include <string>
#include <vector>

#include "gin/dictionary.h"
#include "shell/common/gin_converters/native_window_converter.h"
#include "shell/common/gin_helper/wrapper_lookup.h"

namespace kestrune {

// The keys here are read without asking whether they are present, so a
// missing key reads as undefined.

bool ConvertFileFilterFromJS(v8::Isolate* isolate,
                             v8::Local<v8::Value> value,
                             file_dialog::DialogFilter* out) {
  gin::Dictionary dict;
  if (!gin::ConvertFromV8(isolate, value, &dict))
    return false;
  // The name is stored before the extensions are tried, so `out` may be half filled when this
  // returns false.
  return dict.Get("name", &out->name) &&
         dict.Get("extensions", &out->extensions);
}

v8::Local<v8::Value> ConvertFileFilterToJS(
    v8::Isolate* isolate,
    const file_dialog::DialogFilter& filter) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("name", filter.name);
  dict.Set("extensions", filter.extensions);
  return dict.GetHandle();
}

bool ConvertFileFilterListFromJS(v8::Isolate* isolate,
                                 v8::Local<v8::Value> value,
                                 file_dialog::Filters* out) {
  // The array converter stops at the first element that does not convert
  // and writes `out` only when all did.
  return gin::ConvertFromV8(isolate, value, out);
}

v8::Local<v8::Value> ConvertFileFilterListToJS(
    v8::Isolate* isolate,
    const file_dialog::Filters& filters) {
  return gin::ConvertToV8(isolate, filters);
}

bool ConvertDialogSettingsFromJS(v8::Isolate* isolate,
                                 v8::Local<v8::Value> value,
                                 file_dialog::DialogSettings* out) {
  gin::Dictionary dict;
  if (!gin::ConvertFromV8(isolate, value, &dict))
    return false;

  v8::Local<v8::Value> window;
  // The result is dropped on purpose of leniency: a bad window does not reject the other options.
  if (dict.Get("window", &window))
    ConvertNativeWindowFromJS(isolate, window, &out->parent_window);

  // Results are ignored here too. With {title: 42} the title keeps its earlier value and reading
  // goes on.
  dict.Get("title", &out->title);
  dict.Get("message", &out->message);
  dict.Get("buttonLabel", &out->button_label);
  dict.Get("nameFieldLabel", &out->name_field_label);

  // null, like any other non-string, keeps the path.
  std::string default_path;
  if (dict.Get("defaultPath", &default_path))
    out->default_path = base::FilePath(default_path);

  v8::Local<v8::Value> filters;
  // One bad filter discards the whole list, not the settings: if the second of two entries lacks
  // "extensions", the first is not kept either and `filters` stays as it was.
  if (dict.Get("filters", &filters))
    ConvertFileFilterListFromJS(isolate, filters, &out->filters);

  dict.Get("properties", &out->properties);

  // Booleans by truthiness; a missing key is false.
  bool shows_tag_field = false;
  // Reading into a local that starts as false means the field is always overwritten, even if the
  // caller had preset it to true. The string options above behave the other way and keep their
  // preset.
  dict.Get("showsTagField", &shows_tag_field);
  out->shows_tag_field = shows_tag_field;
  bool security_scoped_bookmarks = false;
  dict.Get("securityScopedBookmarks", &security_scoped_bookmarks);
  out->security_scoped_bookmarks = security_scoped_bookmarks;
  return true;
}

v8::Local<v8::Value> ConvertDialogSettingsToJS(
    v8::Isolate* isolate,
    const file_dialog::DialogSettings& settings) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("window", gin_helper::WrapperLookup<NativeWindow>::ToV8(
                         isolate, settings.parent_window));
  dict.Set("title", settings.title);
  dict.Set("message", settings.message);
  dict.Set("buttonLabel", settings.button_label);
  dict.Set("nameFieldLabel", settings.name_field_label);
  // An unset path is written as "", not left out.
  dict.Set("defaultPath", settings.default_path.value());
  dict.Set("filters", ConvertFileFilterListToJS(isolate, settings.filters));
  dict.Set("showsTagField", settings.shows_tag_field);
  dict.Set("securityScopedBookmarks", settings.security_scoped_bookmarks);
  return dict.GetHandle();
}

}  // namespace kestrune

/*
 * Fills a MessageBoxSettings from an options object, key by key. Only a non-object fails; the
 * results of the single reads do not affect the return value, so one bad option does not reject
 * the rest.
 */
#include "shell/common/gin_converters/message_box_converter.h"

#include <cstdint>

#include "shell/common/gin_converters/image_converter.h"
#include "shell/common/gin_converters/native_window_converter.h"
#include "shell/common/gin_helper/dictionary.h"

namespace kestrune {

bool ConvertMessageBoxSettingsFromJS(v8::Isolate* isolate,
                                     v8::Local<v8::Value> value,
                                     MessageBoxSettings* out) {
  if (value.IsEmpty() || !value->IsObject())
    return false;
  gin_helper::Dictionary dict(isolate, value.As<v8::Object>());

  v8::Local<v8::Value> window;
  if (dict.Get("window", &window))
    ConvertNativeWindowFromJS(isolate, window, &out->parent_window);

  // Read through a zeroed local and always stored, so a missing type becomes 0 whatever `out` held
  // before.
  int32_t type = 0;
  dict.Get("messageBoxType", &type);
  out->type = type;

  dict.Get("buttons", &out->buttons);

  // Stored only when the key converts to a 32-bit integer; otherwise the field keeps its value,
  // unlike the type above.
  int32_t id = 0;
  if (dict.Get("id", &id))
    out->id = id;

  dict.Get("defaultId", &out->default_id);
  dict.Get("cancelId", &out->cancel_id);
  dict.Get("title", &out->title);
  dict.Get("message", &out->message);
  dict.Get("detail", &out->detail);
  dict.Get("checkboxLabel", &out->checkbox_label);
  dict.Get("noLink", &out->no_link);
  dict.Get("checkboxChecked", &out->checkbox_checked);

  v8::Local<v8::Value> icon;
  // A null icon keeps the image already in `out`.
  if (dict.Get("icon", &icon))
    ConvertImageSkiaFromJS(isolate, icon, &out->icon);

  dict.Get("textWidth", &out->text_width);
  return true;
}

}  // namespace kestrune

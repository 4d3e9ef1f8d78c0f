/*
 * Turns script strings into accelerators, and input event flags into the plain object given to
 * click handlers. Neither direction keeps state, and the string grammar itself lives in
 * accelerator_util.
 */
#include "shell/common/gin_converters/accelerator_converter.h"

#include <string>

#include "gin/dictionary.h"
#include "shell/common/ui/accelerator_util.h"
#include "ui/events/event_constants.h"

namespace kestrune {

bool ConvertAcceleratorFromJS(v8::Isolate* isolate,
                              v8::Local<v8::Value> value,
                              ui::Accelerator* out) {
  std::string text;
  // The string check comes first, so a number or an object with toString() fails without a parser
  // warning.
  if (value.IsEmpty() || !value->IsString() ||
      !gin::ConvertFromV8(isolate, value, &text)) {
    return false;
  }
  return accelerator_util::StringToAccelerator(text, out);
}

v8::Local<v8::Object> CreateEventFromFlags(v8::Isolate* isolate,
                                           int event_flags) {
  constexpr int kMouseButtons =
      ui::EF_LEFT_MOUSE_BUTTON | ui::EF_MIDDLE_MOUSE_BUTTON |
      ui::EF_RIGHT_MOUSE_BUTTON | ui::EF_BACK_MOUSE_BUTTON |
      ui::EF_FORWARD_MOUSE_BUTTON;
  gin::Dictionary event = gin::Dictionary::CreateEmpty(isolate);
  event.Set("shiftKey", (event_flags & ui::EF_SHIFT_DOWN) != 0);
  event.Set("ctrlKey", (event_flags & ui::EF_CONTROL_DOWN) != 0);
  event.Set("altKey", (event_flags & ui::EF_ALT_DOWN) != 0);
  event.Set("metaKey", (event_flags & ui::EF_COMMAND_DOWN) != 0);
  // Control with the left button gives ctrlKey true and false here; no flags at all gives true.
  event.Set("triggeredByAccelerator", (event_flags & kMouseButtons) == 0);
  return event.GetHandle();
}

}  // namespace kestrune

#ifndef BLINK_RENDERER_MODULES_HID_HID_BINDINGS_H_
#define BLINK_RENDERER_MODULES_HID_HID_BINDINGS_H_

#include "v8.h"

namespace blink {

// navigator.hid, HID and HIDDevice for a window context.
void InstallHid(v8::Local<v8::Context> context);

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_HID_HID_BINDINGS_H_

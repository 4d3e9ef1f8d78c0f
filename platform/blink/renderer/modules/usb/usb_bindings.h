#ifndef BLINK_RENDERER_MODULES_USB_USB_BINDINGS_H_
#define BLINK_RENDERER_MODULES_USB_USB_BINDINGS_H_

#include "v8.h"

namespace blink {

// navigator.usb, USB and USBDevice for a window context.
void InstallUsb(v8::Local<v8::Context> context);

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_USB_USB_BINDINGS_H_

#ifndef BLINK_RENDERER_MODULES_BLUETOOTH_BLUETOOTH_BINDINGS_H_
#define BLINK_RENDERER_MODULES_BLUETOOTH_BLUETOOTH_BINDINGS_H_

#include "v8.h"

namespace blink {

// Gives a window's `context` the Web Bluetooth API (navigator.bluetooth
// and its device and GATT classes), made on first use. The browser's Web
// Bluetooth service decides which devices a page gets.
void InstallBluetooth(v8::Local<v8::Context> context);

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_BLUETOOTH_BLUETOOTH_BINDINGS_H_

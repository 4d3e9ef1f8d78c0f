#ifndef BLINK_RENDERER_MODULES_SERIAL_SERIAL_BINDINGS_H_
#define BLINK_RENDERER_MODULES_SERIAL_SERIAL_BINDINGS_H_

#include "v8.h"

namespace blink {

// Gives a window's `context` the Web Serial API (navigator.serial, Serial,
// SerialPort), made on first use. The browser's serial service decides
// which ports a page gets.
void InstallSerial(v8::Local<v8::Context> context);

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_SERIAL_SERIAL_BINDINGS_H_

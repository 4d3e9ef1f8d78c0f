/*
 * Declares a constant string pointer for other code to link against.
 */
#ifndef BLINK_RENDERER_MODULES_SERIAL_SERIAL_SCRIPT_H_
#define BLINK_RENDERER_MODULES_SERIAL_SERIAL_SCRIPT_H_

namespace blink {

extern const char* const kSerialScript;

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_SERIAL_SERIAL_SCRIPT_H_

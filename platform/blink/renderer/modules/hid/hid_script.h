/*
 * Declares the C string holding the page-side WebHID script.
 */
#ifndef BLINK_RENDERER_MODULES_HID_HID_SCRIPT_H_
#define BLINK_RENDERER_MODULES_HID_HID_SCRIPT_H_

namespace blink {

// Has static lifetime; callers must not free it.
extern const char* const kHidScript;

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_HID_HID_SCRIPT_H_

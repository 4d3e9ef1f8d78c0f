/*
 * Declares one constant pointer to constant C text for its includers.
 */
#ifndef BLINK_RENDERER_MODULES_USB_USB_SCRIPT_H_
#define BLINK_RENDERER_MODULES_USB_USB_SCRIPT_H_

namespace blink {

extern const char* const kUsbScript;

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_USB_USB_SCRIPT_H_

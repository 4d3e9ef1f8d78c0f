#ifndef BLINK_PUBLIC_COMMON_INPUT_POINTER_LOCK_RESULT_H_
#define BLINK_PUBLIC_COMMON_INPUT_POINTER_LOCK_RESULT_H_

#include <stdint.h>

namespace blink {

// What a page's request to lock the pointer ended in, as the browser
// answers it.
enum class PointerLockResult : int32_t {
  kSuccess = 0,
  // Nothing can be locked here (no window to grab the pointer in, or the
  // display refused the grab).
  kUnsupported = 1,
  kRequiresUserGesture = 2,
  kAlreadyLocked = 3,
  // The application (or its default) said no.
  kPermissionDenied = 4,
  kWrongDocument = 5,
  kElementDestroyed = 6,
};

}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_INPUT_POINTER_LOCK_RESULT_H_

/*
 * Locks the isolate for the object's lifetime in the browser process; elsewhere it does nothing.
 */
#include "shell/common/gin_helper/locker.h"

#include "shell/common/process_util.h"

namespace gin_helper {

Locker::Locker(v8::Isolate* isolate) {
  if (kestrune::IsBrowserProcess())
    locker_.emplace(isolate);
}

Locker::~Locker() = default;

}  // namespace gin_helper

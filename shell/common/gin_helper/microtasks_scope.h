#ifndef SHELL_COMMON_GIN_HELPER_MICROTASKS_SCOPE_H_
#define SHELL_COMMON_GIN_HELPER_MICROTASKS_SCOPE_H_

#include <optional>

#include "v8.h"

namespace gin_helper {

// The microtasks policy around every entry into JavaScript. Outside the
// browser process it is a V8 microtasks scope of `scope_type`. The browser
// process opens none (its checkpoints are explicit, after each UI task);
// there, unless `skip_browser_checkpoint`, a checkpoint runs at once in the
// constructor.
class MicrotasksScope {
 public:
  MicrotasksScope(v8::Isolate* isolate,
                  v8::MicrotaskQueue* microtask_queue,
                  bool skip_browser_checkpoint,
                  v8::MicrotasksScope::Type scope_type);
  MicrotasksScope(const MicrotasksScope&) = delete;
  MicrotasksScope& operator=(const MicrotasksScope&) = delete;
  ~MicrotasksScope();

 private:
  std::optional<v8::MicrotasksScope> v8_microtasks_scope_;
};

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_MICROTASKS_SCOPE_H_

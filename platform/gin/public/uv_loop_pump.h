#ifndef GIN_PUBLIC_UV_LOOP_PUMP_H_
#define GIN_PUBLIC_UV_LOOP_PUMP_H_

#include <glib.h>

#include "uv.h"

namespace gin {

// Runs a libuv loop from the thread's GLib main context: whenever the
// loop's backend descriptor is readable or its next timer is due, the loop
// runs once without blocking. The script engine's platform hands its tasks
// for the isolate's thread to the loop, so they run this way (a renderer's
// main thread and each worker thread have one).
class UvLoopPump {
 public:
  explicit UvLoopPump(uv_loop_t* loop);
  UvLoopPump(const UvLoopPump&) = delete;
  UvLoopPump& operator=(const UvLoopPump&) = delete;
  ~UvLoopPump();

  struct Source;

 private:
  Source* source_ = nullptr;
};

}  // namespace gin

#endif  // GIN_PUBLIC_UV_LOOP_PUMP_H_

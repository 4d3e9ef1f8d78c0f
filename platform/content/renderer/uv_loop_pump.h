#ifndef CONTENT_RENDERER_UV_LOOP_PUMP_H_
#define CONTENT_RENDERER_UV_LOOP_PUMP_H_

#include <glib.h>

#include "uv.h"

namespace content {

// Runs a libuv loop from the thread's GLib main context: whenever the
// loop's backend descriptor is readable or its next timer is due, the loop
// runs once without blocking. The script engine's platform hands its tasks
// for the main thread to the loop, so they run this way.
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

}  // namespace content

#endif  // CONTENT_RENDERER_UV_LOOP_PUMP_H_

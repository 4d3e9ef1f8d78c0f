#ifndef BLINK_RENDERER_BINDINGS_CORE_THREAD_SCRIPT_HOST_H_
#define BLINK_RENDERER_BINDINGS_CORE_THREAD_SCRIPT_HOST_H_

#include <string>

#include "blink/renderer/core/frame/frame_client.h"
#include "url/gurl.h"
#include "v8.h"

namespace blink {

// Where the engine's contexts of a thread that have no frame (a worker's
// global scope) send what a frame would otherwise take: uncaught
// exceptions and console messages. At most one per thread.
class ThreadScriptHost {
 public:
  virtual ~ThreadScriptHost() = default;
  virtual void ReportException(v8::Local<v8::Context> context,
                               v8::Local<v8::Value> exception,
                               v8::Local<v8::Message> message) = 0;
  virtual void AddConsoleMessage(ConsoleLevel level, const std::string& message,
                                 int line, const std::string& source) = 0;
  // What relative URLs of the thread's scripts resolve against.
  virtual GURL BaseURL() const = 0;

  // The calling thread's host, or null.
  static ThreadScriptHost* Current();
  static void SetCurrent(ThreadScriptHost* host);
};

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_THREAD_SCRIPT_HOST_H_

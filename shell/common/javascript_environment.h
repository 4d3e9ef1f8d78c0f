#ifndef SHELL_COMMON_JAVASCRIPT_ENVIRONMENT_H_
#define SHELL_COMMON_JAVASCRIPT_ENVIRONMENT_H_

#include <memory>
#include <optional>

#include "uv.h"
#include "v8.h"

namespace gin {
class IsolateHolder;
}

namespace node {
class MultiIsolatePlatform;
}

namespace kestrune {

class MicrotasksRunner;
class TraceLogTracingController;

// The number of worker threads of Node's platform for a machine with
// `number_of_processors` processors: a tenth of them, rounded up, and at
// least 3, at most 8.
int NodePlatformWorkerThreadCount(int number_of_processors);

// The main thread's V8 platform (Node's multi-isolate platform), isolate
// and main context, for processes whose JavaScript the renderer engine does
// not host: the browser, run-as-Node mode and the Node utility process.
// Made on the main thread before any Node environment exists; the isolate
// stays locked and entered, and the context entered, for the object's
// lifetime. One per process.
class JavascriptEnvironment {
 public:
  // Sets V8 up for the process (flags from the "js-flags" switch, the
  // platform, the binding layer) and makes the isolate, registered with
  // `event_loop` (the libuv loop of the thread's NodeBindings).
  // `setup_wasm_streaming` asks for the renderer engine's WebAssembly
  // streaming callback, which only renderers have; there is none to
  // install here.
  explicit JavascriptEnvironment(uv_loop_t* event_loop,
                                 bool setup_wasm_streaming = false);

  // For tests: V8 can be set up once per process only, so this uses
  // `platform`, on which V8 and the binding layer are already initialised
  // (gin::V8Test::platform()), and does not own it. Everything else is as
  // above.
  JavascriptEnvironment(uv_loop_t* event_loop,
                        node::MultiIsolatePlatform* platform,
                        bool setup_wasm_streaming);

  JavascriptEnvironment(const JavascriptEnvironment&) = delete;
  JavascriptEnvironment& operator=(const JavascriptEnvironment&) = delete;
  // The isolate's pending platform tasks run first. The caller runs
  // `event_loop` afterwards so that the platform can finish releasing its
  // state for the isolate.
  ~JavascriptEnvironment();

  // The browser's microtask checkpoint after every UI-thread task (see
  // MicrotasksRunner); made once the browser's Node environment exists,
  // replacing an earlier one.
  void CreateMicrotasksRunner();
  // At teardown: runs the clean-up at exit of native objects, then stops
  // the per-task checkpoint.
  void DestroyMicrotasksRunner();

  node::MultiIsolatePlatform* platform() const { return platform_; }
  v8::Isolate* isolate() const { return isolate_; }
  // The main context (a Node context, not yet bound to an environment).
  v8::Local<v8::Context> context() const;

  // The isolate of the process's environment. Calling this when there is
  // none is a programming error and ends the process.
  static v8::Isolate* GetIsolate();

 private:
  void CreateIsolate(uv_loop_t* event_loop, bool setup_wasm_streaming);

  // The engine's trace events go through it; it outlives the platform
  // that uses it.
  std::unique_ptr<TraceLogTracingController> tracing_controller_;
  std::unique_ptr<node::MultiIsolatePlatform> owned_platform_;
  node::MultiIsolatePlatform* platform_ = nullptr;
  std::unique_ptr<gin::IsolateHolder> isolate_holder_;
  v8::Isolate* isolate_ = nullptr;
  std::optional<v8::Locker> locker_;
  v8::Global<v8::Context> context_;
  std::unique_ptr<MicrotasksRunner> microtasks_runner_;
  // Whether the runner is a task observer of this thread now.
  bool microtasks_runner_observing_ = false;
};

}  // namespace kestrune

#endif  // SHELL_COMMON_JAVASCRIPT_ENVIRONMENT_H_

#ifndef CONTENT_PUBLIC_BROWSER_BROWSER_MAIN_RUNNER_H_
#define CONTENT_PUBLIC_BROWSER_BROWSER_MAIN_RUNNER_H_

#include <memory>
#include <optional>

#include "content/public/common/main_function_params.h"

namespace content {

// Drives the browser process through the stages of the embedder's
// BrowserMainParts (see there for the order):
//
//   auto runner = BrowserMainRunner::Create();
//   if (std::optional<int> exit_code = runner->Initialize(std::move(params)))
//     return *exit_code;
//   int exit_code = runner->Run();
//   runner->Shutdown();
//   return exit_code;
//
// Must run on the main thread, which must not have a task executor yet: the
// runner gives it the UI one on the GLib default main context.
class BrowserMainRunner {
 public:
  static std::unique_ptr<BrowserMainRunner> Create();

  virtual ~BrowserMainRunner() = default;

  // Runs the start-up stages up to PreMainMessageLoopRun. Returns nothing
  // when the main loop should run next, otherwise the exit code: a stage's
  // non-zero result, 1 when the browser cannot start here, 0 when the
  // embedder has no browser main parts.
  virtual std::optional<int> Initialize(MainFunctionParams parameters) = 0;
  // Runs the main loop until it is quit; returns the result code.
  virtual int Run() = 0;
  // Runs the teardown stages, stops the threads and releases the parts.
  // Also done by the destructor when needed.
  virtual void Shutdown() = 0;
};

// Replaces the exit code that the browser main loop (while it exists) will
// return. False when there is none.
bool SetBrowserProcessResultCode(int code);

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_BROWSER_MAIN_RUNNER_H_

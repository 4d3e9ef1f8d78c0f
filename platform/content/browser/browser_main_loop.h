#ifndef CONTENT_BROWSER_BROWSER_MAIN_LOOP_H_
#define CONTENT_BROWSER_BROWSER_MAIN_LOOP_H_

#include <memory>

#include "content/public/common/main_function_params.h"

namespace base {
class Thread;
}

namespace content {

class BrowserMainParts;

// Name of the browser's IO thread.
inline constexpr char kIOThreadName[] = "KestruneIOThread";

// The browser process's start-up and teardown around the embedder's
// BrowserMainParts: the toolkit, the thread pool, the IO thread and the
// main loop. BrowserMainRunner calls its steps in order on the UI thread,
// which already has its task executor. One instance at a time.
class BrowserMainLoop {
 public:
  // The live instance, or null.
  static BrowserMainLoop* GetInstance();

  explicit BrowserMainLoop(MainFunctionParams parameters);
  BrowserMainLoop(const BrowserMainLoop&) = delete;
  BrowserMainLoop& operator=(const BrowserMainLoop&) = delete;
  // Destroys the parts.
  ~BrowserMainLoop();

  // Gets the parts from the browser client and creates the (unstarted)
  // thread pool. False when there are no parts: nothing else is to run.
  bool Init();

  // Each returns the stage's result; non-zero is also kept as the result
  // code and ends start-up.
  int EarlyInitialization();
  void InitializeToolkit();
  void PreCreateMainMessageLoop();
  void CreateMainMessageLoop();
  void PostCreateMainMessageLoop();
  int CreateThreads();
  int PreMainMessageLoopRun();

  // Runs the main loop (unless the parts decline) until it is quit.
  void RunMainMessageLoop();
  // The teardown stages around stopping the threads; nothing when the
  // threads were never created.
  void ShutdownThreadsAndCleanUp();

  // The browser process's exit code: 0, a failing stage's result, or what
  // the parts set.
  int GetResultCode() const { return result_code_; }
  void SetResultCode(int code) { result_code_ = code; }

  BrowserMainParts* parts() const { return parts_.get(); }
  // Whether GTK was initialised (a display could be opened).
  bool is_toolkit_initialized() const { return toolkit_initialized_; }

 private:
  void StartThreadPool();
  void ShutDownThreadPool();

  const MainFunctionParams parameters_;
  std::unique_ptr<BrowserMainParts> parts_;
  int result_code_ = 0;
  bool toolkit_initialized_ = false;
  bool created_threads_ = false;
  bool owns_thread_pool_ = false;
  std::unique_ptr<base::Thread> io_thread_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_BROWSER_MAIN_LOOP_H_

#ifndef CONTENT_PUBLIC_BROWSER_BROWSER_MAIN_PARTS_H_
#define CONTENT_PUBLIC_BROWSER_BROWSER_MAIN_PARTS_H_

#include <memory>

namespace base {
class RunLoop;
}

namespace content {

// Result code of a stage that lets start-up go on.
inline constexpr int RESULT_CODE_NORMAL_EXIT = 0;

// The embedder's stages of the browser process. The browser main calls them
// on the UI thread, in this order:
//
//   PreEarlyInitialization         (int: non-zero ends start-up here)
//   PostEarlyInitialization
//   ToolkitInitialized             (GTK is initialised when a display is
//                                   available)
//   PreCreateMainMessageLoop
//   PostCreateMainMessageLoop
//   PreCreateThreads               (int: non-zero ends start-up here)
//     -- the thread pool starts, then the IO thread --
//   PostCreateThreads
//   PreMainMessageLoopRun          (int: non-zero skips the main loop)
//   ShouldInterceptMainMessageLoopRun
//   WillRunMainMessageLoop         (only when the above says true)
//     -- the main loop runs; OnFirstIdle once it first has nothing to do --
//   PostMainMessageLoopRun
//     -- the IO thread stops, then the thread pool --
//   PostDestroyThreads
//
// A non-zero result ends start-up and becomes the process's exit code. When
// it comes from PreEarlyInitialization or PreCreateThreads no thread was
// created, so no later stage runs; when it comes from PreMainMessageLoopRun
// the teardown stages (PostMainMessageLoopRun, PostDestroyThreads) still
// run. The UI thread's task runner and BrowserThread::CurrentlyOn(UI) work
// in every stage. The IO thread runs from PostCreateThreads until
// PostMainMessageLoopRun has returned; IO tasks posted before it runs wait
// for it, those posted after it stopped are refused.
class BrowserMainParts {
 public:
  BrowserMainParts();
  BrowserMainParts(const BrowserMainParts&) = delete;
  BrowserMainParts& operator=(const BrowserMainParts&) = delete;
  virtual ~BrowserMainParts();

  virtual int PreEarlyInitialization();
  virtual void PostEarlyInitialization();
  virtual void ToolkitInitialized();
  virtual void PreCreateMainMessageLoop();
  virtual void PostCreateMainMessageLoop();
  virtual int PreCreateThreads();
  virtual void PostCreateThreads();
  virtual int PreMainMessageLoopRun();
  // Whether the main loop runs. False goes straight to the teardown stages.
  virtual bool ShouldInterceptMainMessageLoopRun();
  // Receives the main loop before it runs; the parts may keep its quit
  // closures or replace it with a loop of their own.
  virtual void WillRunMainMessageLoop(std::unique_ptr<base::RunLoop>& run_loop);
  // Once, when the main loop first finds nothing ready to run.
  virtual void OnFirstIdle();
  virtual void PostMainMessageLoopRun();
  virtual void PostDestroyThreads();
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_BROWSER_MAIN_PARTS_H_

#ifndef CONTENT_TEST_SUPPORT_SCOPED_BROWSER_MAIN_LOOP_H_
#define CONTENT_TEST_SUPPORT_SCOPED_BROWSER_MAIN_LOOP_H_

#include <memory>

#include "base/memory/scoped_refptr.h"

namespace base {
class CommandLine;
class SingleThreadTaskRunner;
}  // namespace base

namespace content {

class BrowserMainLoop;

// For tests of what embedder code stores in the browser main loop: one is
// the live instance while this lives, none of its stages run.
class ScopedBrowserMainLoop {
 public:
  explicit ScopedBrowserMainLoop(const base::CommandLine* command_line);
  ScopedBrowserMainLoop(const ScopedBrowserMainLoop&) = delete;
  ScopedBrowserMainLoop& operator=(const ScopedBrowserMainLoop&) = delete;
  ~ScopedBrowserMainLoop();

  // What the loop would return as the browser's exit code.
  int result_code() const;

 private:
  std::unique_ptr<BrowserMainLoop> main_loop_;
};

// Attaches the calling thread as the browser's UI thread while alive, its
// tasks going to `runner`. attached() is false when
// another test left one attached (nothing is changed then).
class ScopedBrowserUIThread {
 public:
  explicit ScopedBrowserUIThread(
      scoped_refptr<base::SingleThreadTaskRunner> runner);
  ScopedBrowserUIThread(const ScopedBrowserUIThread&) = delete;
  ScopedBrowserUIThread& operator=(const ScopedBrowserUIThread&) = delete;
  ~ScopedBrowserUIThread();

  bool attached() const { return attached_; }

 private:
  bool attached_ = false;
};

}  // namespace content

#endif  // CONTENT_TEST_SUPPORT_SCOPED_BROWSER_MAIN_LOOP_H_

#ifndef CONTENT_TEST_SUPPORT_BROWSER_TASK_ENVIRONMENT_H_
#define CONTENT_TEST_SUPPORT_BROWSER_TASK_ENVIRONMENT_H_

#include <memory>

#include "base/test_support/task_environment.h"

namespace base {
class Thread;
}

namespace content {

// For tests of browser code: the constructing (main) thread becomes the UI
// thread, on the GLib default main context, and a real IO thread runs next
// to it, so GetUIThreadTaskRunner(), GetIOThreadTaskRunner() and
// BrowserThread::CurrentlyOn() work as in the browser process. A thread
// pool is there too (see base::test::TaskEnvironment). On destruction the
// IO thread runs its ready tasks and stops; then both named threads refuse
// tasks.
class BrowserTaskEnvironment : public base::test::TaskEnvironment {
 public:
  BrowserTaskEnvironment();
  BrowserTaskEnvironment(const BrowserTaskEnvironment&) = delete;
  BrowserTaskEnvironment& operator=(const BrowserTaskEnvironment&) = delete;
  ~BrowserTaskEnvironment() override;

  // Blocks until every task posted to the IO thread before the call ran.
  void RunIOThreadUntilIdle();

 private:
  std::unique_ptr<base::Thread> io_thread_;
};

}  // namespace content

#endif  // CONTENT_TEST_SUPPORT_BROWSER_TASK_ENVIRONMENT_H_

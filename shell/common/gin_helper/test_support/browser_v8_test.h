#ifndef SHELL_COMMON_GIN_HELPER_TEST_SUPPORT_BROWSER_V8_TEST_H_
#define SHELL_COMMON_GIN_HELPER_TEST_SUPPORT_BROWSER_V8_TEST_H_

#include <optional>

#include "base/test_support/task_environment.h"
#include "content/test_support/scoped_browser_main_loop.h"
#include "gin/test_support/v8_test.h"
#include "shell/common/process_util.h"

namespace gin_helper::test {

// A gin::V8Test run as the browser process's UI thread: the test's thread
// has a task runner, it is attached as BrowserThread::UI (so CurrentlyOn(UI)
// holds there and the UI runner posts to it), and the process type is the
// browser's. Tasks still queued at the end run before the isolate goes.
class BrowserV8Test : public gin::V8Test {
 public:
  BrowserV8Test();
  BrowserV8Test(const BrowserV8Test&) = delete;
  BrowserV8Test& operator=(const BrowserV8Test&) = delete;
  ~BrowserV8Test() override;

  void SetUp() override;
  void TearDown() override;

 protected:
  void RunUntilIdle() { task_environment_.RunUntilIdle(); }

  base::test::SingleThreadTaskEnvironment task_environment_;

 private:
  kestrune::ScopedProcessTypeForTesting browser_process_{""};
  std::optional<content::ScopedBrowserUIThread> ui_thread_;
};

}  // namespace gin_helper::test

#endif  // SHELL_COMMON_GIN_HELPER_TEST_SUPPORT_BROWSER_V8_TEST_H_

#include "shell/common/gin_helper/test_support/browser_v8_test.h"

#include "content/test_support/scoped_browser_main_loop.h"

namespace gin_helper::test {

BrowserV8Test::BrowserV8Test() = default;

BrowserV8Test::~BrowserV8Test() = default;

void BrowserV8Test::SetUp() {
  gin::V8Test::SetUp();
  ui_thread_.emplace(task_environment_.GetMainThreadTaskRunner());
  ASSERT_TRUE(ui_thread_->attached())
      << "another test left the UI thread attached";
}

void BrowserV8Test::TearDown() {
  ui_thread_.reset();
  // Queued tasks may hold JavaScript handles: they run (or go) while the
  // isolate still exists.
  task_environment_.RunUntilIdle();
  gin::V8Test::TearDown();
}

}  // namespace gin_helper::test

#include "shell/common/gin_helper/test_support/browser_v8_test.h"

#include "base/threading/platform_thread.h"
#include "content/browser/browser_thread_impl.h"
#include "content/public/browser/browser_thread.h"

namespace gin_helper::test {

BrowserV8Test::BrowserV8Test() = default;

BrowserV8Test::~BrowserV8Test() = default;

void BrowserV8Test::SetUp() {
  gin::V8Test::SetUp();
  attached_ = content::BrowserThreadImpl::Attach(
      content::BrowserThread::UI, task_environment_.GetMainThreadTaskRunner(),
      base::PlatformThread::CurrentId());
  ASSERT_TRUE(attached_) << "another test left the UI thread attached";
}

void BrowserV8Test::TearDown() {
  if (attached_)
    content::BrowserThreadImpl::Detach(content::BrowserThread::UI);
  // Queued tasks may hold JavaScript handles: they run (or go) while the
  // isolate still exists.
  task_environment_.RunUntilIdle();
  gin::V8Test::TearDown();
}

}  // namespace gin_helper::test

#include "content/test_support/browser_task_environment.h"

#include <utility>

#include "base/check.h"
#include "base/message_loop/message_pump_type.h"
#include "base/threading/platform_thread.h"
#include "base/threading/thread.h"
#include "content/browser/browser_main_loop.h"
#include "content/browser/browser_thread_impl.h"
#include "content/public/browser/browser_thread.h"

namespace content {

BrowserTaskEnvironment::BrowserTaskEnvironment()
    : base::test::TaskEnvironment(MainThreadType::UI),
      io_thread_(std::make_unique<base::Thread>(kIOThreadName)) {
  CHECK(BrowserThreadImpl::Attach(BrowserThread::UI, GetMainThreadTaskRunner(),
                                  base::PlatformThread::CurrentId()));
  base::Thread::Options options;
  options.message_pump_type = base::MessagePumpType::IO;
  CHECK(io_thread_->StartWithOptions(std::move(options)));
  CHECK(BrowserThreadImpl::Attach(BrowserThread::IO, io_thread_->task_runner(),
                                  io_thread_->GetThreadId()));
}

BrowserTaskEnvironment::~BrowserTaskEnvironment() {
  // What the test let go of (renderer hosts delete themselves in a task once
  // their last page is gone) goes now, instead of staying in the process
  // with its child and its pipes for the tests after this one.
  RunUntilIdle();
  io_thread_->Stop();
  BrowserThreadImpl::Detach(BrowserThread::IO);
  BrowserThreadImpl::Detach(BrowserThread::UI);
}

void BrowserTaskEnvironment::RunIOThreadUntilIdle() {
  io_thread_->FlushForTesting();
}

}  // namespace content

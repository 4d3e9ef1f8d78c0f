/*
 * Sets up browser state that embedder code looks for, without a real browser start: a main loop
 * object, and a UI thread attachment that is undone on destruction.
 */
#include "content/test_support/scoped_browser_main_loop.h"

#include <utility>

#include "base/task/single_thread_task_runner.h"
#include "base/threading/platform_thread.h"
#include "content/browser/browser_main_loop.h"
#include "content/browser/browser_thread_impl.h"
#include "content/public/common/main_function_params.h"

namespace content {

ScopedBrowserMainLoop::ScopedBrowserMainLoop(
    const base::CommandLine* command_line)
    : main_loop_(
          std::make_unique<BrowserMainLoop>(MainFunctionParams(command_line))) {
}

// Defined here, where BrowserMainLoop is a complete type, because the unique_ptr must be able to
// delete it.
ScopedBrowserMainLoop::~ScopedBrowserMainLoop() = default;

int ScopedBrowserMainLoop::result_code() const {
  return main_loop_->GetResultCode();
}

ScopedBrowserUIThread::ScopedBrowserUIThread(
    scoped_refptr<base::SingleThreadTaskRunner> runner)
    : attached_(BrowserThreadImpl::Attach(BrowserThread::UI,
                                          std::move(runner),
                                          base::PlatformThread::CurrentId())) {}

ScopedBrowserUIThread::~ScopedBrowserUIThread() {
  // After a failed attach the UI thread belongs to someone else, so it stays attached.
  if (attached_)
    BrowserThreadImpl::Detach(BrowserThread::UI);
}

}  // namespace content

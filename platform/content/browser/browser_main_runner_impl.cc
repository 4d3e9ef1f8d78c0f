/*
 * Brings the browser process up, runs its main loop and takes it down again. Initialize() creates
 * the UI task executor, attaches it as the UI browser thread and then drives BrowserMainLoop
 * through its stages; Run() enters that loop and returns its result code; Shutdown() takes the
 * loop down first and the executor last. A value from Initialize() means stop with that exit code,
 * while nullopt means Run() may follow. The destructor calls Shutdown(), so a start that stopped
 * halfway is cleaned up too.
 */
#include "content/browser/browser_main_runner_impl.h"

#include <unistd.h>

#include <utility>

#include "base/logging.h"
#include "base/message_loop/message_pump_type.h"
#include "base/task/current_thread.h"
#include "base/task/single_thread_task_executor.h"
#include "base/threading/platform_thread.h"
#include "content/browser/browser_main_loop.h"
#include "content/browser/browser_thread_impl.h"

namespace content {

// static
std::unique_ptr<BrowserMainRunner> BrowserMainRunner::Create() {
  return std::make_unique<BrowserMainRunnerImpl>();
}

bool SetBrowserProcessResultCode(int code) {
  BrowserMainLoop* main_loop = BrowserMainLoop::GetInstance();
  if (!main_loop)
    return false;
  main_loop->SetResultCode(code);
  return true;
}

BrowserMainRunnerImpl::BrowserMainRunnerImpl() = default;

BrowserMainRunnerImpl::~BrowserMainRunnerImpl() {
  Shutdown();
}

std::optional<int> BrowserMainRunnerImpl::Initialize(
    MainFunctionParams parameters) {
  if (initialization_started_) {
    LOG(ERROR) << "The browser main runner runs once";
    return 1;
  }
  // Set before the checks below, so an attempt they refuse uses the runner up as well: a second
  // call returns 1 and changes nothing.
  initialization_started_ = true;

  // GTK and the GLib default main context belong to the main thread.
  if (base::PlatformThread::CurrentId() != getpid()) {
    // On Linux the main thread's id equals the process id: in process 500, a call from thread 503
    // ends here.
    LOG(ERROR) << "The browser main must run on the main thread";
    return 1;
  }
  if (base::CurrentThread::IsSet()) {
    LOG(ERROR) << "The browser main needs a thread without a task executor";
    return 1;
  }
  ui_executor_ = std::make_unique<base::SingleThreadTaskExecutor>(
      base::MessagePumpType::UI);
  BrowserThreadImpl::Attach(BrowserThread::UI, ui_executor_->task_runner(),
                            base::PlatformThread::CurrentId());
  // IO tasks posted by the early stages wait for the IO thread.
  BrowserThreadImpl::StartQueueing(BrowserThread::IO);

  main_loop_ = std::make_unique<BrowserMainLoop>(std::move(parameters));
  if (!main_loop_->Init())
    return 0;

  if (int result = main_loop_->EarlyInitialization())
    return result;
  main_loop_->InitializeToolkit();
  main_loop_->PreCreateMainMessageLoop();
  main_loop_->CreateMainMessageLoop();
  main_loop_->PostCreateMainMessageLoop();
  if (int result = main_loop_->CreateThreads())
    return result;
  if (int result = main_loop_->PreMainMessageLoopRun())
    return result;
  return std::nullopt;
}

int BrowserMainRunnerImpl::Run() {
  if (!main_loop_ || !main_loop_->parts()) {
    LOG(ERROR) << "The browser main runner is not initialised";
    return 1;
  }
  main_loop_->RunMainMessageLoop();
  return main_loop_->GetResultCode();
}

void BrowserMainRunnerImpl::Shutdown() {
  if (!initialization_started_ || is_shutdown_)
    return;
  is_shutdown_ = true;

  if (main_loop_) {
    main_loop_->ShutdownThreadsAndCleanUp();
    // The parts go last, after every stage, while the UI thread still
    // takes tasks.
    main_loop_.reset();
  }
  if (ui_executor_) {
    // Detached before the executor is destroyed, so the public runners no longer forward to it. If
    // the IO thread was never attached, this also drops the tasks still queued for it.
    BrowserThreadImpl::Detach(BrowserThread::IO);
    BrowserThreadImpl::Detach(BrowserThread::UI);
    ui_executor_.reset();
  }
}

}  // namespace content

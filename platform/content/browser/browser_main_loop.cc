#include "content/browser/browser_main_loop.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <utility>

#include "base/check.h"
#include "base/command_line.h"
#include "base/logging.h"
#include "base/message_loop/message_pump_type.h"
#include "base/power_monitor/power_monitor.h"
#include "base/run_loop.h"
#include "base/task/current_thread.h"
#include "base/task/thread_pool/thread_pool_instance.h"
#include "base/threading/thread.h"
#include "content/browser/browser_thread_impl.h"
#include "content/browser/gpu/gpu_process_host.h"
#include "content/browser/service_process_host_impl.h"
#include "content/public/browser/browser_main_parts.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/common/content_client.h"
#include "content/public/common/content_switches.h"
#include "services/device/power_monitor/power_monitor_device_source.h"

namespace content {

namespace {

BrowserMainLoop* g_current_browser_main_loop = nullptr;

// Restricts GDK to the backend the display-backend choice recorded in the
// "ozone-platform" switch. Returns false when that choice wants no display
// at all.
bool SelectGdkBackend(const std::string& platform) {
  if (platform.empty())
    return true;  // GDK's own choice (GDK_BACKEND, then its default order).
  if (platform == "headless")
    return false;
  if (platform == "x11" || platform == "wayland") {
    gdk_set_allowed_backends(platform.c_str());
    return true;
  }
  LOG(ERROR) << "Unknown display platform \"" << platform
             << "\"; GTK chooses the backend";
  return true;
}

// Runs the parts' OnFirstIdle from a GLib idle source: idle sources only
// run when nothing of higher priority (tasks included) is ready.
class FirstIdleWatcher {
 public:
  explicit FirstIdleWatcher(BrowserMainParts* parts) : parts_(parts) {
    source_ = g_idle_source_new();
    g_source_set_callback(source_, &FirstIdleWatcher::OnIdle, this, nullptr);
    g_source_attach(source_, g_main_context_default());
  }
  FirstIdleWatcher(const FirstIdleWatcher&) = delete;
  FirstIdleWatcher& operator=(const FirstIdleWatcher&) = delete;
  ~FirstIdleWatcher() {
    g_source_destroy(source_);
    g_source_unref(source_);
  }

 private:
  static gboolean OnIdle(gpointer data) {
    auto* self = static_cast<FirstIdleWatcher*>(data);
    self->parts_->OnFirstIdle();
    return G_SOURCE_REMOVE;
  }

  BrowserMainParts* const parts_;
  GSource* source_ = nullptr;
};

}  // namespace

// static
BrowserMainLoop* BrowserMainLoop::GetInstance() {
  return g_current_browser_main_loop;
}

BrowserMainLoop::BrowserMainLoop(MainFunctionParams parameters)
    : parameters_(std::move(parameters)) {
  DCHECK(!g_current_browser_main_loop) << "one browser main loop at a time";
  g_current_browser_main_loop = this;
}

BrowserMainLoop::~BrowserMainLoop() {
  parts_.reset();
  // Still here when start-up ended before the threads were created.
  ShutDownThreadPool();
  if (g_current_browser_main_loop == this)
    g_current_browser_main_loop = nullptr;
}

bool BrowserMainLoop::Init() {
  ContentClient* client = GetContentClient();
  ContentBrowserClient* browser_client = client ? client->browser() : nullptr;
  if (browser_client)
    parts_ = browser_client->CreateBrowserMainParts(
        /*is_integration_test=*/false);
  if (!parts_)
    return false;

  // Before the early stages, which may run script that asks for the power
  // state. The source reads the system bus only once asked.
  base::PowerMonitor::Initialize(
      std::make_unique<device::PowerMonitorDeviceSource>());

  // Created now so that the early stages can post to it; it runs once the
  // threads are created.
  if (!base::ThreadPoolInstance::Get()) {
    base::ThreadPoolInstance::Create("Browser");
    owns_thread_pool_ = true;
  }
  return true;
}

int BrowserMainLoop::EarlyInitialization() {
  const int result = parts_->PreEarlyInitialization();
  if (result != RESULT_CODE_NORMAL_EXIT) {
    result_code_ = result;
    return result;
  }
  parts_->PostEarlyInitialization();
  return RESULT_CODE_NORMAL_EXIT;
}

void BrowserMainLoop::InitializeToolkit() {
  // Read from the process command line: the early stages may have added
  // the backend choice to it.
  const std::string platform =
      base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
          switches::kOzonePlatform);
  if (SelectGdkBackend(platform)) {
    // The content main has set the C library's locale already, numbers
    // excepted; GTK would set all of it again.
    gtk_disable_setlocale();
    toolkit_initialized_ = gtk_init_check(nullptr, nullptr);
    if (!toolkit_initialized_)
      LOG(ERROR) << "Cannot open a display; running without one";
  }
  parts_->ToolkitInitialized();
}

void BrowserMainLoop::PreCreateMainMessageLoop() {
  parts_->PreCreateMainMessageLoop();
}

void BrowserMainLoop::CreateMainMessageLoop() {
  // The UI loop is the GLib default main context, which the runner bound
  // before the first stage so that every stage can post to it.
  CHECK(base::CurrentUIThread::IsSet())
      << "the browser main needs the UI task executor";
}

void BrowserMainLoop::PostCreateMainMessageLoop() {
  parts_->PostCreateMainMessageLoop();
}

int BrowserMainLoop::CreateThreads() {
  const int result = parts_->PreCreateThreads();
  if (result != RESULT_CODE_NORMAL_EXIT) {
    result_code_ = result;
    return result;
  }

  StartThreadPool();

  io_thread_ = std::make_unique<base::Thread>(kIOThreadName);
  base::Thread::Options options;
  options.message_pump_type = base::MessagePumpType::IO;
  if (!io_thread_->StartWithOptions(std::move(options)) ||
      !BrowserThreadImpl::Attach(BrowserThread::IO, io_thread_->task_runner(),
                                 io_thread_->GetThreadId())) {
    // Logging may be off: say it where the user sees it.
    fprintf(stderr,
            "Cannot start the browser's IO thread; the limit on processes "
            "and threads (ulimit -u) may be too low.\n");
    io_thread_.reset();
    ShutDownThreadPool();
    result_code_ = 1;
    return result_code_;
  }
  created_threads_ = true;

  parts_->PostCreateThreads();
  return RESULT_CODE_NORMAL_EXIT;
}

int BrowserMainLoop::PreMainMessageLoopRun() {
  const int result = parts_->PreMainMessageLoopRun();
  if (result != RESULT_CODE_NORMAL_EXIT) {
    result_code_ = result;
    return result;
  }
  // The stages have had their say about the GPU (switches, hardware
  // acceleration) by now.
  ContentClient* client = GetContentClient();
  if (client && client->browser() && client->browser()->ShouldStartGpuProcess())
    GpuProcessHost::Launch();
  return result;
}

void BrowserMainLoop::RunMainMessageLoop() {
  if (!parts_->ShouldInterceptMainMessageLoopRun())
    return;
  auto run_loop = std::make_unique<base::RunLoop>();
  parts_->WillRunMainMessageLoop(run_loop);
  if (!run_loop) {
    LOG(ERROR) << "The browser main parts took the main loop away";
    return;
  }
  FirstIdleWatcher first_idle(parts_.get());
  run_loop->Run();
}

void BrowserMainLoop::ShutdownThreadsAndCleanUp() {
  if (!created_threads_)
    return;
  created_threads_ = false;

  // The children the main parts end from here on are all there are.
  CloseServiceProcessLaunches();
  GpuProcessHost::Shutdown();
  parts_->PostMainMessageLoopRun();

  // Ready IO tasks still run; the IO runner refuses tasks from then on.
  io_thread_->Stop();
  BrowserThreadImpl::Detach(BrowserThread::IO);
  io_thread_.reset();
  ReopenServiceProcessLaunches();
  ShutDownThreadPool();

  parts_->PostDestroyThreads();
}

void BrowserMainLoop::StartThreadPool() {
  if (owns_thread_pool_)
    base::ThreadPoolInstance::Get()->StartWithDefaultParams();
}

void BrowserMainLoop::ShutDownThreadPool() {
  if (!owns_thread_pool_)
    return;
  owns_thread_pool_ = false;
  if (base::ThreadPoolInstance* pool = base::ThreadPoolInstance::Get())
    pool->Shutdown();
  // Joins the workers once their running tasks are done, so that nothing
  // of the browser runs after the browser main.
  base::ThreadPoolInstance::Set(nullptr);
}

}  // namespace content

/*
 * Starts this executable a second time as the GPU process and keeps one process-wide record of it.
 * Launch makes a pipe, hands the read end to the child and stores the write end in that record
 * once the launch has been accepted. From then on, Shutdown or the child's own end closes the
 * stored descriptor, and an end that is not normal is passed to the data manager for its
 * observers.
 */
#include "content/browser/gpu/gpu_process_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>

#include "base/base_paths.h"
#include "base/files/scoped_file.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/path_service.h"
#include "base/posix/eintr_wrapper.h"
#include "content/browser/gpu/gpu_data_manager_impl.h"
#include "content/browser/service_process_host_impl.h"
#include "content/public/browser/browser_thread.h"
#include "content/public/common/content_switches.h"
#include "content/public/common/process_type.h"

namespace content {

namespace {

// The number the channel's descriptor has in the child.
constexpr int kGpuChannelDescriptor = 3;
constexpr char16_t kGpuProcessName[] = u"GPU Process";

struct GpuProcessState {
  // The browser's end of the channel; closing it ends the child.
  base::ScopedFD channel;
  // Set from the launch until the child has ended (or failed to start).
  bool started = false;
};

GpuProcessState& State() {
  // Built on first use and not destroyed at exit, so no static destructor closes the channel.
  static base::NoDestructor<GpuProcessState> state;
  return *state;
}

void OnGpuProcessEnded(const ChildProcessTerminationInfo& info) {
  // Does nothing if Shutdown has already closed it.
  State().channel.reset();
  if (info.status != base::TERMINATION_STATUS_NORMAL_TERMINATION)
    GpuDataManagerImpl::GetInstance()->ProcessCrashed();
}

}  // namespace

// static
void GpuProcessHost::Launch() {
  DCHECK_CURRENTLY_ON(BrowserThread::UI);
  GpuProcessState& state = State();
  // `started` stays true after the child ends, so one accepted launch makes later calls return
  // here.
  if (state.started || !GpuDataManagerImpl::GetInstance()->GpuAccessAllowed(
                           nullptr)) {
    return;
  }
  base::FilePath program;
  if (!base::PathService::Get(base::FILE_EXE, &program))
    return;
  int fds[2];
  // Close-on-exec keeps the write end out of child processes; a copy held there would keep the
  // pipe open after the browser closed its own.
  if (HANDLE_EINTR(pipe2(fds, O_CLOEXEC)) != 0) {
    PLOG(ERROR) << "cannot make the GPU process's channel";
    return;
  }
  // Owned at once, so the early returns below leave no descriptor open.
  base::ScopedFD child_end(fds[0]);
  base::ScopedFD browser_end(fds[1]);

  auto launch = std::make_unique<BrowserChildLaunch>();
  launch->process_type = PROCESS_TYPE_GPU;
  launch->display_name = kGpuProcessName;
  launch->argv = {program.value(),
                  std::string("--") + switches::kProcessType + "=" +
                      switches::kGpuProcess,
                  std::string("--") + switches::kNoSandbox,
                  std::string("--") + switches::kGpuChannel + "=" +
                      std::to_string(kGpuChannelDescriptor)};
  launch->id = AppendEmbedderSwitches(&launch->argv);
  // The number must be read before the next statement moves `child_end` away, which leaves it
  // empty.
  launch->options.fds_to_remap.emplace_back(child_end.get(),
                                            kGpuChannelDescriptor);
  launch->owned_fds.push_back(std::move(child_end));
  launch->ended_callback = base::BindOnce(&OnGpuProcessEnded);
  // On failure `browser_end` closes on return and `started` is still false, so a later call may
  // try again.
  if (!LaunchBrowserChildProcess(std::move(launch))) {
    LOG(ERROR) << "no IO thread to launch the GPU process on";
    return;
  }
  state.channel = std::move(browser_end);
  state.started = true;
}

// static
void GpuProcessHost::Shutdown() {
  State().channel.reset();
}

}  // namespace content

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/observer_list.h"
#include "base/path_service.h"
#include "base/process/launch.h"
#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "base/time/time.h"
#include "content/public/common/content_paths.h"
#include "content/browser/browser_child_process_host_impl.h"
#include "content/browser/child_process_launcher.h"
#include "content/browser/service_process_host_impl.h"
#include "content/public/browser/browser_task_traits.h"
#include "content/public/browser/browser_thread.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/service_process_host.h"
#include "content/public/common/content_switches.h"
#include "content/public/common/process_type.h"

namespace content {

namespace {

// Whether `arg` is "--" or, parsed as the child parses its command line,
// names a switch the launch itself sets.
bool IsReservedSwitch(const std::string& arg) {
  if (arg == "--")
    return true;
  const base::CommandLine parsed(base::CommandLine::StringVector{"", arg});
  for (const char* reserved : {switches::kProcessType, switches::kServiceName,
                               switches::kServicePipe, switches::kNoSandbox,
                               switches::kSharedFiles}) {
    if (parsed.HasSwitch(reserved))
      return true;
  }
  return false;
}

base::FilePath& ChildProgramOverride() {
  static base::NoDestructor<base::FilePath> program;
  return *program;
}

// UI thread only.
std::vector<ServiceProcessInfo>& RunningChildren() {
  static base::NoDestructor<std::vector<ServiceProcessInfo>> children;
  return *children;
}

// Children the IO thread has started whose start the UI thread has not
// been told of yet, and whether starting more is still allowed. At shutdown
// the UI loop never runs those reports, so without this record a child
// started just before the quit (one stuck in script, which never notices
// the browser going) would be known to nobody and outlive the browser.
struct LaunchState {
  base::Lock lock;
  base::ConditionVariable launch_done{&lock};
  bool closed = false;
  int launching = 0;
  std::vector<ServiceProcessInfo> unreported;
};

LaunchState& Launches() {
  static base::NoDestructor<LaunchState> state;
  return *state;
}

// Observers may remove themselves (or others) while being told.
base::ObserverList<ServiceProcessHost::Observer>& Observers() {
  static base::NoDestructor<base::ObserverList<ServiceProcessHost::Observer>>
      observers;
  return *observers;
}

ChildProcessData ToChildProcessData(const ServiceProcessInfo& info) {
  ChildProcessData data;
  data.process_type = info.process_type;
  data.id = info.id;
  data.name = info.display_name;
  data.metrics_name = info.service_name;
  data.pid = info.handle ? info.handle->pid() : base::kNullProcessId;
  return data;
}

void OnChildGone(
    scoped_refptr<ServiceProcessHandle> handle,
    base::OnceCallback<void(const ChildProcessTerminationInfo&)> ended,
    ChildProcessTerminationInfo termination) {
  std::vector<ServiceProcessInfo>& children = RunningChildren();
  auto it = std::find_if(
      children.begin(), children.end(),
      [&](const ServiceProcessInfo& info) { return info.handle == handle; });
  if (it == children.end())
    return;
  ServiceProcessInfo info = *it;
  children.erase(it);
  for (ServiceProcessHost::Observer& observer : Observers())
    observer.OnServiceProcessEnded(info, termination);
  if (termination.status != base::TERMINATION_STATUS_NORMAL_TERMINATION) {
    for (ServiceProcessHost::Observer& observer : Observers())
      observer.OnServiceProcessGone(info, termination);
  }
  NotifyBrowserChildProcessEnded(ToChildProcessData(info), termination);
  if (ended)
    std::move(ended).Run(termination);
}

void OnChildLaunched(
    ServiceProcessInfo info,
    base::OnceCallback<void(const base::Process&,
                            scoped_refptr<ServiceProcessHandle>)> callback) {
  const scoped_refptr<ServiceProcessHandle> handle = info.handle;
  {
    LaunchState& launches = Launches();
    base::AutoLock lock(launches.lock);
    std::erase_if(launches.unreported, [&](const ServiceProcessInfo& entry) {
      return entry.handle == handle;
    });
  }
  RunningChildren().push_back(info);
  NotifyBrowserChildProcessLaunchedAndConnected(ToChildProcessData(info));
  if (callback) {
    // Only a view of the child: this object neither signals nor reaps it.
    base::Process process(handle->pid());
    std::move(callback).Run(process, handle);
    process.Close();
  }
}

// Runs `launch` unless launches are closed; whatever it starts is in the
// unreported record before a closing can look.
void LaunchUnlessClosed(base::OnceCallback<void(LaunchState&)> launch) {
  LaunchState& launches = Launches();
  {
    base::AutoLock lock(launches.lock);
    if (launches.closed)
      return;
    ++launches.launching;
  }
  std::move(launch).Run(launches);
  base::AutoLock lock(launches.lock);
  --launches.launching;
  launches.launch_done.Broadcast();
}

void LaunchOnIOThread(std::unique_ptr<BrowserChildLaunch> job,
                      LaunchState& launches) {
  ChildLaunchJob child;
  child.argv = std::move(job->argv);
  child.options = std::move(job->options);
  child.owned_fds = std::move(job->owned_fds);
  // The child cannot end before this task returns: its exit is watched on
  // this thread, so the launch below is always reported first.
  scoped_refptr<ServiceProcessHandle> handle = LaunchChildOnIOThread(
      &child,
      base::BindOnce(
          [](base::OnceCallback<void(const ChildProcessTerminationInfo&)> ended,
             scoped_refptr<ChildProcessHandle> handle,
             ChildProcessTerminationInfo termination) {
            OnChildGone(std::move(handle), std::move(ended), termination);
          },
          std::move(job->ended_callback)));
  if (!handle)
    return;
  ServiceProcessInfo info;
  info.service_name = job->service_name;
  info.display_name = job->display_name;
  info.handle = handle;
  info.process_type = job->process_type;
  info.id = job->id ? job->id : GenerateChildProcessUniqueId();
  {
    base::AutoLock lock(launches.lock);
    launches.unreported.push_back(info);
  }
  GetUIThreadTaskRunner({})->PostTask(
      FROM_HERE, base::BindOnce(&OnChildLaunched, std::move(info),
                                std::move(job->process_callback)));
}

}  // namespace

ServiceProcessInfo::ServiceProcessInfo() = default;
ServiceProcessInfo::ServiceProcessInfo(const ServiceProcessInfo&) = default;
ServiceProcessInfo& ServiceProcessInfo::operator=(const ServiceProcessInfo&) =
    default;
ServiceProcessInfo::~ServiceProcessInfo() = default;

ServiceProcessHost::Options::Options() = default;
ServiceProcessHost::Options::Options(Options&&) = default;
ServiceProcessHost::Options& ServiceProcessHost::Options::operator=(Options&&) =
    default;
ServiceProcessHost::Options::~Options() = default;

// static
void ServiceProcessHost::Launch(mojo::GenericPendingReceiver receiver,
                                Options options,
                                SandboxType sandbox) {
  DCHECK_CURRENTLY_ON(BrowserThread::UI);
  auto job = std::make_unique<BrowserChildLaunch>();
  job->process_type = PROCESS_TYPE_UTILITY;
  job->service_name = receiver.interface_name().value_or(std::string());
  job->display_name = std::move(options.display_name);
  job->process_callback = std::move(options.process_callback);

  base::FilePath program = ChildProgramOverride();
  if (program.empty() && !base::PathService::Get(base::FILE_EXE, &program)) {
    LOG(ERROR) << "cannot find the executable to start a utility process";
    return;
  }
  job->argv = {
      program.value(),
      std::string("--") + switches::kProcessType + "=" +
          switches::kUtilityProcess,
      std::string("--") + switches::kServiceName + "=" + job->service_name,
      std::string("--") + switches::kServicePipe + "=" +
          std::to_string(kServicePipeDescriptor)};
  // Whatever its environment, the child must not try to set up a sandbox.
  if (sandbox == SandboxType::kNoSandbox)
    job->argv.push_back(std::string("--") + switches::kNoSandbox);
  job->id = AppendEmbedderSwitches(&job->argv);
  for (std::string& extra : options.extra_switches) {
    // Extra switches come from the application (a utility script's
    // execArgv): they may not replace the child's own, nor end the switch
    // list before them.
    if (IsReservedSwitch(extra)) {
      LOG(WARNING) << "ignoring " << extra
                   << " for a utility process: the launch sets it";
      continue;
    }
    job->argv.push_back(std::move(extra));
  }

  base::LaunchOptions& launch = job->options;
  launch.environment = std::move(options.environment);
  launch.clear_environment = !options.inherit_environment;
  launch.current_directory = std::move(options.current_directory);
  base::ScopedFD pipe(receiver.PassPipe().release().value());
  if (pipe.is_valid()) {
    launch.fds_to_remap.emplace_back(pipe.get(), kServicePipeDescriptor);
    job->owned_fds.push_back(std::move(pipe));
  }
  for (auto& [fd, target] : options.fds_to_remap) {
    launch.fds_to_remap.emplace_back(fd.get(), target);
    job->owned_fds.push_back(std::move(fd));
  }

  if (!LaunchBrowserChildProcess(std::move(job)))
    LOG(ERROR) << "no IO thread to launch a utility process on";
}

BrowserChildLaunch::BrowserChildLaunch() = default;
BrowserChildLaunch::BrowserChildLaunch(BrowserChildLaunch&&) = default;
BrowserChildLaunch& BrowserChildLaunch::operator=(BrowserChildLaunch&&) =
    default;
BrowserChildLaunch::~BrowserChildLaunch() = default;

int AppendEmbedderSwitches(std::vector<std::string>* argv) {
  DCHECK_CURRENTLY_ON(BrowserThread::UI);
  const int id = GenerateChildProcessUniqueId();
  base::CommandLine command_line(*argv);
  GetBrowserClient()->AppendExtraCommandLineSwitches(&command_line, id);
  *argv = command_line.argv();
  return id;
}

bool LaunchBrowserChildProcess(std::unique_ptr<BrowserChildLaunch> launch) {
  DCHECK_CURRENTLY_ON(BrowserThread::UI);
  MapEmbedderFiles(launch->id, &launch->argv, &launch->options,
                   &launch->owned_fds);
  return GetIOThreadTaskRunner({})->PostTask(
      FROM_HERE,
      base::BindOnce(&LaunchUnlessClosed,
                     base::BindOnce(&LaunchOnIOThread, std::move(launch))));
}

// static
std::vector<ServiceProcessInfo> ServiceProcessHost::GetRunningProcessInfo() {
  DCHECK_CURRENTLY_ON(BrowserThread::UI);
  std::vector<ServiceProcessInfo> children = RunningChildren();
  LaunchState& launches = Launches();
  base::AutoLock lock(launches.lock);
  // Started after every reported one.
  children.insert(children.end(), launches.unreported.begin(),
                  launches.unreported.end());
  return children;
}

void CloseServiceProcessLaunches() {
  LaunchState& launches = Launches();
  base::AutoLock lock(launches.lock);
  launches.closed = true;
  while (launches.launching > 0)
    launches.launch_done.Wait();
}

void ReopenServiceProcessLaunches() {
  LaunchState& launches = Launches();
  base::AutoLock lock(launches.lock);
  launches.closed = false;
  // Their reports went with the loop that never ran them; the shutdown
  // that closed the launches has ended these children.
  launches.unreported.clear();
}

// static
void ServiceProcessHost::AddObserver(Observer* observer) {
  Observers().AddObserver(observer);
}

// static
void ServiceProcessHost::RemoveObserver(Observer* observer) {
  Observers().RemoveObserver(observer);
}

// static
void ServiceProcessHost::SetChildProgramForTesting(
    const base::FilePath& program) {
  ChildProgramOverride() = program;
  SetChildProcessExeForTesting(program);
}

}  // namespace content

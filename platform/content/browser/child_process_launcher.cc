/*
 * Launches child processes, signals them and collects their exit status through pidfds, which keep
 * naming the same process where a bare pid could be reused. MapEmbedderFiles() adds descriptors to
 * a launch; LaunchChildOnIOThread() carries it out and gives the new ChildProcessHandle to a
 * ChildReaper. The reaper waits on the IO thread for the pidfd to become readable, calls Reap()
 * and posts the exit callback to the UI thread. The handle is shared by reference count, and its
 * lock keeps signalling and reaping apart; once the pidfd is closed, the child is done with.
 */
#include "content/browser/child_process_launcher.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/global_descriptors.h"
#include "base/strings/string_number_conversions.h"
#include "base/task/current_thread.h"
#include "base/time/time.h"
#include "content/common/shared_files.h"
#include "content/public/browser/browser_task_traits.h"
#include "content/public/browser/browser_thread.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/posix_file_descriptor_info.h"
#include "content/public/common/content_switches.h"
#include "mojo/public/cpp/system/lib/fd_watcher.h"

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace content {

namespace {

constexpr base::TimeDelta kKillGracePeriod = base::Seconds(2);

int PidfdOpen(base::ProcessId pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int PidfdSendSignal(int pidfd, int signal) {
  return static_cast<int>(
      syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// Signals commonly sent to end a process on purpose count as a kill; others, such as SIGSEGV,
// count as a crash.
base::TerminationStatus StatusForSignal(int signal) {
  switch (signal) {
    case SIGINT:
    case SIGKILL:
    case SIGTERM:
      return base::TERMINATION_STATUS_PROCESS_WAS_KILLED;
    default:
      return base::TERMINATION_STATUS_PROCESS_CRASHED;
  }
}

// How many processes the kernel's out-of-memory killer has ended since
// boot; -1 when the kernel does not say.
int64_t OomKillCount() {
  std::string vmstat;
  if (!base::ReadFileToString(base::FilePath("/proc/vmstat"), &vmstat))
    return -1;
  // The newline ties the match to the start of a line, so a longer counter name ending in oom_kill
  // does not match. The pattern is 10 characters long, hence the offset to the number.
  const size_t at = vmstat.find("\noom_kill ");
  if (at == std::string::npos)
    return -1;
  const size_t start = at + 10;
  const size_t end = vmstat.find('\n', start);
  int64_t count = -1;
  if (!base::StringToInt64(vmstat.substr(start, end - start), &count))
    return -1;
  return count;
}

// IO thread: watches one child's pidfd and reaps the child when it ends;
// deletes itself then, or when the IO thread stops first (whoever still
// holds the handle may then wait for the child; the last one to let go of
// it leaves the child to a reaper of its own).
class ChildReaper : public base::CurrentThread::DestructionObserver {
 public:
  static void Start(scoped_refptr<ChildProcessHandle> handle,
                    ChildExitCallback on_exit) {
    new ChildReaper(std::move(handle), std::move(on_exit));
  }

 private:
  ChildReaper(scoped_refptr<ChildProcessHandle> handle,
              ChildExitCallback on_exit)
      : handle_(std::move(handle)),
        on_exit_(std::move(on_exit)),
        oom_kills_at_launch_(OomKillCount()),
        watcher_(handle_->pidfd_for_watching(),
                 base::BindRepeating(&ChildReaper::OnReady,
                                     base::Unretained(this))) {
    watcher_.SetConditions(G_IO_IN);
    base::CurrentThread::Get()->AddDestructionObserver(this);
  }

  ~ChildReaper() override {
    base::CurrentThread::Get()->RemoveDestructionObserver(this);
  }

  // base::CurrentThread::DestructionObserver:
  void WillDestroyCurrentMessageLoop() override { delete this; }

  void OnReady(GIOCondition) {
    ChildProcessTerminationInfo termination;
    if (!handle_->Reap(&termination))
      return;
    // A SIGKILL while the kernel's out-of-memory killer was at work: what
    // the kernel can tell of a child that ran out of memory.
    if (termination.status == base::TERMINATION_STATUS_PROCESS_WAS_KILLED &&
        termination.exit_code == SIGKILL && oom_kills_at_launch_ >= 0 &&
        OomKillCount() > oom_kills_at_launch_) {
      // With 4 kills counted at the start and 5 now, the status becomes OOM; with 4 still, or -1
      // from a failed read, it stays PROCESS_WAS_KILLED. The counter covers the whole system, so a
      // rise is a sign, not proof.
      termination.status = base::TERMINATION_STATUS_OOM;
    }
    GetUIThreadTaskRunner({})->PostTask(
        FROM_HERE,
        base::BindOnce(std::move(on_exit_), handle_, termination));
    // Leaves the watcher's callback; nothing touches `this` afterwards.
    GetIOThreadTaskRunner({})->PostTask(
        FROM_HERE,
        base::BindOnce([](ChildReaper* reaper) { delete reaper; }, this));
    // Keeps OnReady() from being called again before the posted deletion runs.
    watcher_.SetConditions(static_cast<GIOCondition>(0));
  }

  const scoped_refptr<ChildProcessHandle> handle_;
  ChildExitCallback on_exit_;
  const int64_t oom_kills_at_launch_;
  mojo::internal::FdWatcher watcher_;
};

}  // namespace

ChildLaunchJob::ChildLaunchJob() = default;
ChildLaunchJob::ChildLaunchJob(ChildLaunchJob&&) = default;
ChildLaunchJob& ChildLaunchJob::operator=(ChildLaunchJob&&) = default;
ChildLaunchJob::~ChildLaunchJob() = default;

void MapEmbedderFiles(int child_process_id,
                      std::vector<std::string>* argv,
                      base::LaunchOptions* options,
                      std::vector<base::ScopedFD>* owned_fds) {
  PosixFileDescriptorInfo mappings;
  GetBrowserClient()->GetAdditionalMappedFilesForChildProcess(
      base::CommandLine(*argv), child_process_id, &mappings);
  if (mappings.files().empty())
    return;
  // Above the channel and whatever else the launch hands over.
  int next = base::GlobalDescriptors::kBaseDescriptor;
  // Starts past the highest target in use: with 7 taken and a base no higher than 8, two files
  // land on 8 and 9.
  for (const auto& [source, target] : options->fds_to_remap)
    next = std::max(next, target + 1);
  base::GlobalDescriptors::Mapping placed;
  for (auto& [key, fd] : mappings.TakeFiles()) {
    options->fds_to_remap.emplace_back(fd.get(), next);
    placed.emplace_back(key, next++);
    // `fds_to_remap` holds bare numbers, so the descriptors have to stay open until the launch has
    // happened.
    owned_fds->push_back(std::move(fd));
  }
  argv->push_back(std::string("--") + switches::kSharedFiles + "=" +
                  FormatSharedFiles(placed));
}

scoped_refptr<ChildProcessHandle> LaunchChildOnIOThread(
    ChildLaunchJob* job,
    ChildExitCallback on_exit) {
  DCHECK_CURRENTLY_ON(BrowserThread::IO);
  base::Process process = base::LaunchProcess(job->argv, job->options);
  job->owned_fds.clear();
  if (!process.IsValid())
    return nullptr;
  const base::ProcessId pid = process.Pid();
  process.Close();
  // The child is ours and not reaped, so the pid cannot have been reused.
  base::ScopedFD pidfd(PidfdOpen(pid));
  if (!pidfd.is_valid()) {
    PLOG(ERROR) << "pidfd_open failed for child " << pid << ": "
                << strerror(errno);
    // Without a pidfd the child can be neither watched nor signalled through a handle, so it is
    // ended and reaped at once. `on_exit` is dropped without running; the null result reports the
    // failure.
    kill(pid, SIGKILL);
    HANDLE_EINTR(waitpid(pid, nullptr, 0));
    return nullptr;
  }
  auto handle = base::MakeRefCounted<ChildProcessHandle>(pid, std::move(pidfd));
  ChildReaper::Start(handle, std::move(on_exit));
  return handle;
}

ChildProcessHandle::ChildProcessHandle(base::ProcessId pid,
                                       base::ScopedFD pidfd)
    : pid_(pid), pidfd_(std::move(pidfd)) {}

ChildProcessHandle::~ChildProcessHandle() {
  // Nobody is left to reap the child; not reaped yet, its pid is still its
  // own.
  if (pidfd_.is_valid())
    base::EnsureProcessTerminated(base::Process(pid_));
}

// True once the child has been reaped; one that has ended but still awaits Reap() gives false.
bool ChildProcessHandle::has_exited() const {
  base::AutoLock lock(lock_);
  return !pidfd_.is_valid();
}

// The lock is held across the system call so that Reap() cannot close the descriptor in between,
// after which its number could name another file.
bool ChildProcessHandle::SendSignal(int signal) {
  base::AutoLock lock(lock_);
  if (!pidfd_.is_valid())
    return false;
  return PidfdSendSignal(pidfd_.get(), signal) == 0;
}

bool ChildProcessHandle::Kill() {
  return SendSignal(SIGKILL);
}

// True means that SIGTERM was sent, not that the child has ended. The delayed task holds a
// reference, so the handle lasts through the grace period; if the child has been reaped by then,
// SendSignal() does nothing.
bool ChildProcessHandle::Terminate() {
  if (!SendSignal(SIGTERM))
    return false;
  GetIOThreadTaskRunner({})->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(
          [](scoped_refptr<ChildProcessHandle> handle) {
            handle->SendSignal(SIGKILL);
          },
          scoped_refptr<ChildProcessHandle>(this)),
      kKillGracePeriod);
  return true;
}

// Gives true once, to the call that collects the child, and false before and after. WNOHANG keeps
// it from blocking with the lock held.
bool ChildProcessHandle::Reap(ChildProcessTerminationInfo* info) {
  base::AutoLock lock(lock_);
  if (!pidfd_.is_valid())
    return false;
  siginfo_t child = {};
  if (HANDLE_EINTR(waitid(static_cast<idtype_t>(P_PIDFD),
                          static_cast<id_t>(pidfd_.get()), &child,
                          WEXITED | WNOHANG)) != 0) {
    PLOG(ERROR) << "waitid failed for child " << pid_ << ": "
                << strerror(errno);
    // No status can be had, so this is reported as an end with code -1; with false the reaper
    // would go on waiting.
    info->status = base::TERMINATION_STATUS_ABNORMAL_TERMINATION;
    info->exit_code = -1;
    pidfd_.reset();
    return true;
  }
  // With WNOHANG, waitid() also succeeds while the child still runs; the zeroed `si_pid` tells
  // that case apart.
  if (child.si_pid == 0)
    return false;
  if (child.si_code == CLD_EXITED) {
    info->exit_code = child.si_status;
    info->status = child.si_status == 0
                       ? base::TERMINATION_STATUS_NORMAL_TERMINATION
                       : base::TERMINATION_STATUS_ABNORMAL_TERMINATION;
  } else {
    // Here `si_status` is a signal number: SIGSEGV gives 11 and PROCESS_CRASHED, whereas a child
    // exiting with 3 gives 3 and ABNORMAL_TERMINATION above.
    info->exit_code = child.si_status;
    info->status = StatusForSignal(child.si_status);
  }
  // The pid may be reused from here on; the closed descriptor stops SendSignal() and the
  // destructor from acting on it.
  pidfd_.reset();
  return true;
}

}  // namespace content

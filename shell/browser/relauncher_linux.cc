#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>

#include "base/files/scoped_file.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"
#include "base/process/launch.h"
#include "shell/browser/relauncher.h"

namespace relauncher::internal {

namespace {

// The signal the kernel sends when the parent dies.
constexpr int kParentDeathSignal = SIGUSR2;

volatile sig_atomic_t g_parent_died = 0;

void OnParentDeath(int) {
  g_parent_died = 1;
}

}  // namespace

void RelauncherSynchronizeWithParent() {
  base::ScopedFD sync_fd(kRelauncherSyncFD);
  // The parent waits for the ready byte, so it is still there unless it was
  // killed; which pid that is has to be known before the signal is armed.
  const pid_t parent = getppid();

  // Held back until the wait below, so that a death between arming and
  // waiting is not missed.
  sigset_t death_signal;
  sigemptyset(&death_signal);
  sigaddset(&death_signal, kParentDeathSignal);
  sigset_t unblocked;
  sigprocmask(SIG_BLOCK, &death_signal, &unblocked);
  sigdelset(&unblocked, kParentDeathSignal);

  if (HANDLE_EINTR(prctl(PR_SET_PDEATHSIG, kParentDeathSignal)) != 0) {
    PLOG(ERROR) << "prctl: " << base::safe_strerror(errno);
    return;
  }

  struct sigaction action = {};
  action.sa_handler = OnParentDeath;
  sigemptyset(&action.sa_mask);
  if (sigaction(kParentDeathSignal, &action, nullptr) != 0) {
    PLOG(ERROR) << "sigaction: " << base::safe_strerror(errno);
    return;
  }

  // A parent that died before the signal was armed is not signalled at all:
  // this process has been handed to another parent by then.
  const bool parent_gone_already = getppid() != parent;

  // A parent that is gone makes this fail with EPIPE (SIGPIPE is ignored).
  const char ready = 0;
  if (HANDLE_EINTR(write(sync_fd.get(), &ready, 1)) != 1) {
    PLOG(ERROR) << "write: " << base::safe_strerror(errno);
    return;
  }
  sync_fd.reset();

  while (!parent_gone_already && !g_parent_died && getppid() == parent)
    sigsuspend(&unblocked);
}

int LaunchProgram(const std::vector<std::string>& relauncher_args,
                  const std::vector<std::string>& argv) {
  base::ScopedFD devnull(
      HANDLE_EINTR(open("/dev/null", O_WRONLY | O_CLOEXEC)));
  if (!devnull.is_valid()) {
    PLOG(ERROR) << "open /dev/null: " << base::safe_strerror(errno);
    return 1;
  }
  base::LaunchOptions options;
  options.fds_to_remap.emplace_back(devnull.get(), STDOUT_FILENO);
  options.fds_to_remap.emplace_back(devnull.get(), STDERR_FILENO);
  options.new_process_group = true;
  options.allow_new_privs = true;
  base::Process process = base::LaunchProcess(argv, options);
  if (!process.IsValid())
    return 1;
  // Not waited for: the new instance lives on after the relauncher.
  process.Close();
  return 0;
}

}  // namespace relauncher::internal

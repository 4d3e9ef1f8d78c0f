#include "shell/browser/kestrune_browser_main_parts_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/check.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"
#include "base/threading/platform_thread.h"
#include "content/public/browser/service_process_host.h"

namespace kestrune {

namespace {

// Written once by InstallShutdownSignalHandlers() before any handler that
// reads them is installed.
pid_t g_pipe_pid = -1;
int g_shutdown_pipe_write_fd = -1;
int g_shutdown_pipe_read_fd = -1;

constexpr size_t kShutdownDetectorThreadStackSize = 32768;

void SIGCHLDHandler(int signal) {}

// Async-signal-safe: only sigaction(), getpid(), kill() and write().
void GracefulShutdownHandler(int signal) {
  const int saved_errno = errno;

  // A second signal of this kind takes the default action: it ends the
  // process even while the quit started by the first one is pending.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  RAW_CHECK(sigaction(signal, &action, nullptr) == 0);

  // A child forked from the browser inherits the handler but not the
  // detector thread: there the signal ends the child, as if the handler
  // had never been there.
  if (g_pipe_pid != getpid()) {
    kill(getpid(), signal);
    errno = saved_errno;
    return;
  }

  RAW_CHECK(g_shutdown_pipe_write_fd != -1);
  RAW_CHECK(g_shutdown_pipe_read_fd != -1);
  size_t bytes_written = 0;
  do {
    const ssize_t rv = HANDLE_EINTR(
        write(g_shutdown_pipe_write_fd,
              reinterpret_cast<const char*>(&signal) + bytes_written,
              sizeof(signal) - bytes_written));
    RAW_CHECK(rv >= 0);
    bytes_written += static_cast<size_t>(rv);
  } while (bytes_written < sizeof(signal));

  errno = saved_errno;
}

void SIGHUPHandler(int signal) {
  RAW_CHECK(signal == SIGHUP);
  GracefulShutdownHandler(signal);
}

void SIGINTHandler(int signal) {
  RAW_CHECK(signal == SIGINT);
  GracefulShutdownHandler(signal);
}

void SIGTERMHandler(int signal) {
  RAW_CHECK(signal == SIGTERM);
  GracefulShutdownHandler(signal);
}

void InstallHandler(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  action.sa_handler = handler;
  CHECK_EQ(0, sigaction(signal, &action, nullptr))
      << "cannot install the handler of signal " << signal << ": "
      << base::safe_strerror(errno);
}

// The detector's work is done once it has posted (or failed to); it then
// waits for the process to end.
[[noreturn]] void SleepForever() {
  for (;;)
    sleep(UINT_MAX);
}

// Turns the first shutdown signal written to the pipe into the shutdown
// callback on the UI thread.
class ShutdownDetector : public base::PlatformThread::Delegate {
 public:
  ShutdownDetector(
      int shutdown_fd,
      base::RepeatingClosure shutdown_callback,
      const scoped_refptr<base::SingleThreadTaskRunner>& task_runner,
      base::RepeatingClosure interrupt_callback)
      : shutdown_fd_(shutdown_fd),
        shutdown_callback_(std::move(shutdown_callback)),
        task_runner_(task_runner),
        interrupt_callback_(std::move(interrupt_callback)) {
    CHECK_NE(shutdown_fd_, -1);
    CHECK(!shutdown_callback_.is_null());
    CHECK(task_runner_);
  }
  ShutdownDetector(const ShutdownDetector&) = delete;
  ShutdownDetector& operator=(const ShutdownDetector&) = delete;
  ~ShutdownDetector() override = default;

  // base::PlatformThread::Delegate:
  void ThreadMain() override {
    base::PlatformThread::SetName("CrShutdownDetector");

    // Every signal that reaches the pipe asks for a quit: a quit that an
    // application cancelled (before-quit) must not swallow the next signal.
    int signal = 0;
    do {
      signal = ReadSignal();
      VLOG(1) << "Handling shutdown for signal " << signal << ".";
      if (interrupt_callback_)
        interrupt_callback_.Run();
    } while (task_runner_->PostTask(FROM_HERE, shutdown_callback_));

    // The UI loop is gone: end the way the signal would have ended us
    // without a handler, and if even that does not work, exit hard.
    RAW_LOG(WARNING, "No valid task runner, exiting ungracefully.");
    kill(getpid(), signal);
    sleep(3);
    RAW_LOG(WARNING, "Still here, exiting really ungracefully.");
    _exit(signal | (1 << 7));
  }

 private:
  int ReadSignal() {
    int signal = 0;
    size_t bytes_read = 0;
    do {
      const ssize_t ret = HANDLE_EINTR(
          read(shutdown_fd_, reinterpret_cast<char*>(&signal) + bytes_read,
               sizeof(signal) - bytes_read));
      if (ret < 0) {
        LOG(ERROR) << "Unexpected error reading the shutdown pipe: "
                   << base::safe_strerror(errno);
        SleepForever();
      }
      if (ret == 0) {
        LOG(ERROR) << "Unexpected closure of the shutdown pipe";
        SleepForever();
      }
      bytes_read += static_cast<size_t>(ret);
    } while (bytes_read < sizeof(signal));
    return signal;
  }

  const int shutdown_fd_;
  base::RepeatingClosure shutdown_callback_;
  const scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  const base::RepeatingClosure interrupt_callback_;
};

using ChildHandles = std::vector<scoped_refptr<content::ServiceProcessHandle>>;

// Waits until each of `children` has ended or `deadline` has passed; only
// the ones still running stay in `children`.
void WaitForChildrenToEnd(ChildHandles* children, base::TimeTicks deadline) {
  while (!children->empty()) {
    const int64_t remaining =
        (deadline - base::TimeTicks::Now()).InMillisecondsRoundedUp();
    if (remaining <= 0)
      return;
    std::vector<pollfd> fds;
    for (const auto& child : *children)
      fds.push_back({child->pidfd_for_watching(), POLLIN, 0});
    if (poll(fds.data(), fds.size(),
             static_cast<int>(std::min<int64_t>(remaining, INT_MAX))) < 0) {
      if (errno == EINTR)
        continue;
      PLOG(ERROR) << "poll on child processes failed";
      return;
    }
    // A pidfd turns readable once its process has ended.
    ChildHandles running;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0)
        running.push_back(std::move((*children)[i]));
    }
    children->swap(running);
  }
}

}  // namespace

void InstallNoopSigchldHandler() {
  InstallHandler(SIGCHLD, SIGCHLDHandler);
}

void InstallShutdownSignalHandlers(
    base::RepeatingClosure shutdown_callback,
    const scoped_refptr<base::SingleThreadTaskRunner>& task_runner,
    base::RepeatingClosure interrupt_callback) {
  int pipefd[2];
  // Close-on-exec: a program started from here must not be able to ask
  // for a shutdown by writing into it.
  if (pipe2(pipefd, O_CLOEXEC) == -1) {
    LOG(ERROR) << "Failed to create pipe: " << base::safe_strerror(errno);
    return;
  }
  g_pipe_pid = getpid();
  g_shutdown_pipe_read_fd = pipefd[0];
  g_shutdown_pipe_write_fd = pipefd[1];

  // The thread never ends, so the detector is never deleted once running.
  auto* detector =
      new ShutdownDetector(g_shutdown_pipe_read_fd, std::move(shutdown_callback),
                           task_runner, std::move(interrupt_callback));
  if (!base::PlatformThread::CreateNonJoinable(kShutdownDetectorThreadStackSize,
                                               detector)) {
    LOG(ERROR) << "Failed to create shutdown detector task.";
    delete detector;
  }

  // Still installed without a detector: a signal then only fills the pipe.
  InstallHandler(SIGTERM, SIGTERMHandler);
  InstallHandler(SIGINT, SIGINTHandler);
  InstallHandler(SIGHUP, SIGHUPHandler);
}

void EndChildProcesses(ChildHandles children,
                       base::TimeDelta own_exit_grace,
                       base::TimeDelta sigterm_grace) {
  std::erase_if(children, [](const auto& child) {
    return !child || child->has_exited();
  });
  WaitForChildrenToEnd(&children, base::TimeTicks::Now() + own_exit_grace);
  // The handle's own SIGKILL later would need the IO thread, gone by now;
  // it is sent from here instead.
  for (const auto& child : children)
    child->Terminate();
  WaitForChildrenToEnd(&children, base::TimeTicks::Now() + sigterm_grace);
  for (const auto& child : children) {
    if (!child->Kill())
      PLOG(ERROR) << "cannot kill child process " << child->pid();
  }
  // Nothing survives SIGKILL; the wait only lets them go before we do.
  WaitForChildrenToEnd(&children, base::TimeTicks::Now() + sigterm_grace);
  for (const auto& child : children)
    LOG(ERROR) << "child process " << child->pid() << " is still running";
}

}  // namespace kestrune

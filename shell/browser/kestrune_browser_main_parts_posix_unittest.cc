#include "shell/browser/kestrune_browser_main_parts_posix.h"

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "base/files/scoped_file.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/message_loop/message_pump_type.h"
#include "base/posix/eintr_wrapper.h"
#include "base/run_loop.h"
#include "base/task/single_thread_task_executor.h"
#include "base/threading/platform_thread.h"
#include "base/threading/thread.h"
#include "base/time/time.h"
#include "content/public/browser/service_process_host.h"
#include "gtest/gtest.h"
#include "shell/common/vyrk/test_support/scoped_log_capture.h"

namespace kestrune {
namespace {

using LogCapture = vyrk::test::ScopedLogCapture;

// Only guards against a hang; never a statement about speed.
constexpr base::TimeDelta kHangGuard = base::Seconds(30);

// Signal handlers are process-wide and installed for good, so every case
// runs in a child process of its own.
class ShutdownSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

bool HandlerIsDefault(int signal) {
  struct sigaction current = {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_DFL;
}

bool LogsContain(const std::vector<LogCapture::Message>& messages,
                 const std::string& text) {
  for (const LogCapture::Message& message : messages) {
    if (message.text == text)
      return true;
  }
  return false;
}

// Reports a failed condition on stderr (which the parent shows) and ends
// the child with 1; otherwise with 0.
[[noreturn]] void ExitWith(bool ok, const char* what) {
  if (!ok)
    fprintf(stderr, "failed: %s\n", what);
  fflush(stderr);
  _exit(ok ? 0 : 1);
}

// A UI thread whose loop quits after the shutdown callback (or the hang
// guard) ran.
struct UiThread {
  UiThread() {
    executor.task_runner()->PostDelayedTask(
        FROM_HERE,
        base::BindOnce([](UiThread* ui) { ui->hang = true; },
                       base::Unretained(this))
            .Then(base::OnceClosure(run_loop.QuitClosure())),
        kHangGuard);
  }

  base::SingleThreadTaskExecutor executor{base::MessagePumpType::UI};
  base::RunLoop run_loop;
  bool hang = false;
};

// A runner whose thread is gone: every post fails.
scoped_refptr<base::SingleThreadTaskRunner> DeadTaskRunner() {
  base::Thread thread("gone");
  thread.Start();
  scoped_refptr<base::SingleThreadTaskRunner> runner = thread.task_runner();
  thread.Stop();
  return runner;
}

void RunTermSignalCase() {
  logging::SetMinLogLevel(-1);
  LogCapture logs;
  UiThread ui;
  int calls = 0;
  bool on_ui_thread = false;
  InstallShutdownSignalHandlers(
      base::BindRepeating(
          [](int* calls, bool* on_ui_thread) {
            ++*calls;
            *on_ui_thread = base::PlatformThread::CurrentId() == getpid();
          },
          &calls, &on_ui_thread)
          .Then(ui.run_loop.QuitClosure()),
      ui.executor.task_runner());
  kill(getpid(), SIGTERM);
  ui.run_loop.Run();
  // Whatever else was queued runs too; the callback must not come again.
  base::RunLoop().RunUntilIdle();

  const std::vector<LogCapture::Message> messages = logs.Take();
  ExitWith(!ui.hang && calls == 1 && on_ui_thread &&
               LogsContain(messages, "Handling shutdown for signal 15.") &&
               // Only the signal that came goes back to its default.
               HandlerIsDefault(SIGTERM) && !HandlerIsDefault(SIGINT) &&
               !HandlerIsDefault(SIGHUP),
           "one callback on the UI thread, SIGTERM reset");
}

TEST_F(ShutdownSignalsTest, SignalRunsTheShutdownCallbackOnTheUIThreadOnce) {
  EXPECT_EXIT(RunTermSignalCase(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ShutdownSignalsTest, TheSameSignalAgainEndsTheProcess) {
  // While the first quit is still being handled (a before-quit handler
  // runs).
  EXPECT_EXIT(
      {
        UiThread ui;
        InstallShutdownSignalHandlers(base::BindRepeating([] {
                                        raise(SIGTERM);
                                        ExitWith(false, "survived SIGTERM");
                                      }),
                                      ui.executor.task_runner());
        kill(getpid(), SIGTERM);
        ui.run_loop.Run();
        ExitWith(false, "the shutdown callback never ran");
      },
      ::testing::KilledBySignal(SIGTERM), "");

  // After the first quit was cancelled and the loop went on.
  EXPECT_EXIT(
      {
        UiThread ui;
        scoped_refptr<base::SingleThreadTaskRunner> runner =
            ui.executor.task_runner();
        InstallShutdownSignalHandlers(
            base::BindRepeating(
                [](scoped_refptr<base::SingleThreadTaskRunner> runner) {
                  // Cancelled: nothing quits. Later the user presses
                  // Ctrl+C again.
                  runner->PostTask(FROM_HERE,
                                   base::BindOnce([] { raise(SIGINT); }));
                },
                runner),
            runner);
        kill(getpid(), SIGINT);
        ui.run_loop.Run();
        ExitWith(false, "survived the second SIGINT");
      },
      ::testing::KilledBySignal(SIGINT), "");
}

void RunOtherSignalCase() {
  UiThread ui;
  int calls = 0;
  base::RepeatingClosure quit = ui.run_loop.QuitClosure();
  InstallShutdownSignalHandlers(
      base::BindRepeating(
          [](int* calls, base::RepeatingClosure quit) {
            // The first quit is cancelled (a before-quit handler); the user
            // then sends another shutdown signal, which must quit.
            if (++*calls == 1)
              raise(SIGHUP);
            else
              quit.Run();
          },
          &calls, quit),
      ui.executor.task_runner());
  kill(getpid(), SIGINT);
  ui.run_loop.Run();
  ExitWith(!ui.hang && calls == 2,
           "SIGHUP after a cancelled SIGINT asks for a quit again");
}

TEST_F(ShutdownSignalsTest, AnotherShutdownSignalAfterACancelledQuitQuits) {
  EXPECT_EXIT(RunOtherSignalCase(), ::testing::ExitedWithCode(0), "");
}

void RunForkedChildCase() {
  logging::SetMinLogLevel(-1);
  LogCapture logs;
  UiThread ui;
  InstallShutdownSignalHandlers(
      base::BindRepeating([] {}).Then(ui.run_loop.QuitClosure()),
      ui.executor.task_runner());

  const pid_t child = fork();
  if (child == 0) {
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  const bool reaped = waitpid(child, &status, 0) == child;
  const bool child_killed =
      reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
  // The parent's own handler is untouched and its pipe got nothing: the
  // first number the detector reads is the parent's own SIGHUP.
  const bool parent_still_catches = !HandlerIsDefault(SIGTERM);
  kill(getpid(), SIGHUP);
  ui.run_loop.Run();

  const std::vector<LogCapture::Message> messages = logs.Take();
  ExitWith(child_killed && parent_still_catches && !ui.hang &&
               LogsContain(messages, "Handling shutdown for signal 1.") &&
               !LogsContain(messages, "Handling shutdown for signal 15."),
           "the forked child ends on its own");
}

TEST_F(ShutdownSignalsTest, ForkedChildEndsWithoutReachingTheParent) {
  EXPECT_EXIT(RunForkedChildCase(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ShutdownSignalsTest, UnreachableUIThreadEndsTheProcessBySignal) {
  EXPECT_EXIT(
      {
        InstallShutdownSignalHandlers(base::BindRepeating([] {}),
                                      DeadTaskRunner());
        kill(getpid(), SIGTERM);
        sleep(30);
        ExitWith(false, "still alive");
      },
      ::testing::KilledBySignal(SIGTERM),
      "No valid task runner, exiting ungracefully.");
}

TEST_F(ShutdownSignalsTest, ExitsWith128PlusSignalWhenTheSignalCannotEndIt) {
  EXPECT_EXIT(
      {
        // Blocked in every thread (threads inherit the mask): the signal the
        // detector sends itself stays pending, so it exits by hand.
        sigset_t mask;
        sigemptyset(&mask);
        sigaddset(&mask, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &mask, nullptr);
        InstallShutdownSignalHandlers(base::BindRepeating([] {}),
                                      DeadTaskRunner());
        // What the kernel would do on SIGTERM, without delivering one.
        struct sigaction installed = {};
        sigaction(SIGTERM, nullptr, &installed);
        installed.sa_handler(SIGTERM);
        sleep(30);
        ExitWith(false, "still alive");
      },
      ::testing::ExitedWithCode(128 + SIGTERM),
      "Still here, exiting really ungracefully.");
}

void RunPipeFailureCase() {
  // A suite started in the background of a script inherits SIGINT ignored;
  // what counts is that nothing gets installed over the defaults.
  for (int number : {SIGTERM, SIGINT, SIGHUP})
    signal(number, SIG_DFL);
  base::SingleThreadTaskExecutor executor(base::MessagePumpType::UI);
  // The lowest free descriptor becomes the limit: no pipe fits.
  const int lowest_free = dup(0);
  close(lowest_free);
  struct rlimit limit = {};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(lowest_free);
  setrlimit(RLIMIT_NOFILE, &limit);

  LogCapture logs;
  InstallShutdownSignalHandlers(base::BindRepeating([] {}),
                                executor.task_runner());
  const std::vector<LogCapture::Message> messages = logs.Take();

  bool logged = false;
  for (const LogCapture::Message& message : messages) {
    logged = logged || (message.severity == logging::LOGGING_ERROR &&
                        message.text.rfind("Failed to create pipe", 0) == 0);
  }
  ExitWith(logged && HandlerIsDefault(SIGTERM) && HandlerIsDefault(SIGINT) &&
               HandlerIsDefault(SIGHUP),
           "pipe failure logged, no handler installed");
}

TEST_F(ShutdownSignalsTest, WithoutAPipeNothingIsInstalled) {
  EXPECT_EXIT(RunPipeFailureCase(), ::testing::ExitedWithCode(0), "");
}

void RunSigchldCase() {
  // Ignoring SIGCHLD would make exited children vanish uncollected.
  signal(SIGCHLD, SIG_IGN);
  InstallNoopSigchldHandler();
  const pid_t child = fork();
  if (child == 0)
    _exit(7);
  int status = 0;
  const bool reaped = waitpid(child, &status, 0) == child;
  ExitWith(reaped && WIFEXITED(status) && WEXITSTATUS(status) == 7,
           "child's exit status collected");
}

TEST_F(ShutdownSignalsTest, SigchldHandlerKeepsExitStatusesCollectable) {
  EXPECT_EXIT(RunSigchldCase(), ::testing::ExitedWithCode(0), "");
}

// What a child made for EndChildProcesses() does once it has started.
enum class ChildKind {
  // Ends with 0 a moment later, by itself.
  kEndsByItself,
  // Waits; SIGTERM takes its default action.
  kWaits,
  // Waits, ignoring SIGTERM.
  kIgnoresSigterm,
};

scoped_refptr<content::ServiceProcessHandle> StartChild(ChildKind kind) {
  int ready[2];
  CHECK_EQ(0, pipe(ready));
  const pid_t pid = fork();
  CHECK_GE(pid, 0);
  if (pid == 0) {
    // Only async-signal-safe calls after fork().
    if (kind == ChildKind::kIgnoresSigterm)
      signal(SIGTERM, SIG_IGN);
    if (write(ready[1], "r", 1) != 1)
      _exit(2);
    if (kind == ChildKind::kEndsByItself) {
      const timespec moment = {0, 100 * 1000 * 1000};
      nanosleep(&moment, nullptr);
      _exit(0);
    }
    for (;;)
      pause();
  }
  close(ready[1]);
  char byte = 0;
  // The child is set up (its SIGTERM disposition in place) once this returns.
  EXPECT_EQ(1, HANDLE_EINTR(read(ready[0], &byte, 1)));
  close(ready[0]);
  base::ScopedFD pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  CHECK(pidfd.is_valid());
  return base::MakeRefCounted<content::ServiceProcessHandle>(pid,
                                                             std::move(pidfd));
}

// How `child` ended; it must have ended already.
content::ChildProcessTerminationInfo EndedAs(
    content::ServiceProcessHandle& child) {
  content::ChildProcessTerminationInfo info;
  EXPECT_TRUE(child.Reap(&info)) << "child " << child.pid() << " still runs";
  return info;
}

TEST(EndChildProcessesTest, ChildrenEndingByThemselvesAreLeftToDoSo) {
  LogCapture logs;
  scoped_refptr<content::ServiceProcessHandle> ending =
      StartChild(ChildKind::kEndsByItself);
  // One that was collected already is not touched again.
  scoped_refptr<content::ServiceProcessHandle> reaped =
      StartChild(ChildKind::kWaits);
  ASSERT_TRUE(reaped->Terminate());
  content::ChildProcessTerminationInfo reaped_info;
  while (!reaped->Reap(&reaped_info)) {
    pollfd fd = {reaped->pidfd_for_watching(), POLLIN, 0};
    poll(&fd, 1, -1);
  }

  // Graces that only guard against a hang: the child ends well before.
  EndChildProcesses({ending, reaped}, kHangGuard, kHangGuard);
  const content::ChildProcessTerminationInfo info = EndedAs(*ending);
  EXPECT_EQ(base::TERMINATION_STATUS_NORMAL_TERMINATION, info.status);
  EXPECT_EQ(0, info.exit_code);
  EXPECT_TRUE(logs.Take().empty());
}

TEST(EndChildProcessesTest, StuckChildrenGetSigtermThenSigkill) {
  scoped_refptr<content::ServiceProcessHandle> waits =
      StartChild(ChildKind::kWaits);
  scoped_refptr<content::ServiceProcessHandle> ignores =
      StartChild(ChildKind::kIgnoresSigterm);
  EndChildProcesses({waits, ignores}, base::TimeDelta(), base::Seconds(1));
  for (const auto& [child, signal] :
       {std::pair{waits, SIGTERM}, std::pair{ignores, SIGKILL}}) {
    const content::ChildProcessTerminationInfo info = EndedAs(*child);
    EXPECT_EQ(base::TERMINATION_STATUS_PROCESS_WAS_KILLED, info.status);
    EXPECT_EQ(signal, info.exit_code);
  }
}

}  // namespace
}  // namespace kestrune

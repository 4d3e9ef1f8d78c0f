/*
 * Runs real child processes, mostly shell one-liners, and checks how their end is classified, how
 * a group is killed and whether children are reaped. Where timing matters the tests wait for a
 * state they can observe, such as a zombie, a line of output or a vanished pid, with kHangGuard as
 * the upper limit. A zombie still holds its pid, so a vanished pid proves that the child was
 * reaped.
 */
#include "base/process/kill.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "base/process/launch.h"
#include "base/process/test_support/process_test_util.h"
#include "gtest/gtest.h"

namespace base {
namespace {

TEST(TerminationStatusTest, ClassifiesExitsAndSignals) {
  struct Case {
    const char* script;
    TerminationStatus status;
    int exit_code;
  };
  // $$ is the shell's own pid, so the scripts signal themselves. "ulimit -c 0" keeps the crash
  // cases from leaving core files.
  const Case cases[] = {
      {"exit 0", TERMINATION_STATUS_NORMAL_TERMINATION, 0},
      {"exit 3", TERMINATION_STATUS_ABNORMAL_TERMINATION, 3},
      {"exit 255", TERMINATION_STATUS_ABNORMAL_TERMINATION, 255},
      {"kill -KILL $$", TERMINATION_STATUS_PROCESS_WAS_KILLED, SIGKILL},
      {"kill -TERM $$", TERMINATION_STATUS_PROCESS_WAS_KILLED, SIGTERM},
      {"kill -INT $$", TERMINATION_STATUS_PROCESS_WAS_KILLED, SIGINT},
      {"ulimit -c 0; kill -SEGV $$", TERMINATION_STATUS_PROCESS_CRASHED,
       SIGSEGV},
      {"ulimit -c 0; kill -ABRT $$", TERMINATION_STATUS_PROCESS_CRASHED,
       SIGABRT},
      {"kill -USR1 $$", TERMINATION_STATUS_ABNORMAL_TERMINATION, SIGUSR1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Process process =
        LaunchProcess({"/bin/sh", "-c", c.script}, LaunchOptions());
    ASSERT_TRUE(process.IsValid());
    // Starts at a value no case expects, so an exit code that was never written shows up.
    int exit_code = -1;
    EXPECT_EQ(GetKnownDeadTerminationStatus(process.Handle(), &exit_code),
              c.status);
    EXPECT_EQ(exit_code, c.exit_code);
  }
}

TEST(TerminationStatusTest, RunningInvalidAndForeignHandles) {
  Process process = LaunchProcess({"sleep", "30"}, LaunchOptions());
  ASSERT_TRUE(process.IsValid());
  int exit_code = -1;
  EXPECT_EQ(GetTerminationStatus(process.Handle(), &exit_code),
            TERMINATION_STATUS_STILL_RUNNING);
  EXPECT_EQ(exit_code, 0);
  ASSERT_EQ(kill(process.Handle(), SIGKILL), 0);
  EXPECT_EQ(GetKnownDeadTerminationStatus(process.Handle(), &exit_code),
            TERMINATION_STATUS_PROCESS_WAS_KILLED);
  EXPECT_EQ(exit_code, SIGKILL);

  // Null and negative handles must never reach waitpid(), where they would
  // mean "any child".
  Process sibling = LaunchProcess({"true"}, LaunchOptions());
  ASSERT_TRUE(sibling.IsValid());
  // An exited, unreaped child must exist first: only then would a stray waitpid(-1) or waitpid(0)
  // have something to collect by mistake.
  ASSERT_TRUE(test::WaitUntilZombie(sibling.Pid(), test::kHangGuard));
  for (ProcessHandle handle : {0, -1}) {
    exit_code = -1;
    EXPECT_EQ(GetTerminationStatus(handle, &exit_code),
              TERMINATION_STATUS_LAUNCH_FAILED);
    EXPECT_EQ(exit_code, 0);
  }
  // The zombie is still there to be collected by its owner.
  int sibling_code = -1;
  EXPECT_TRUE(sibling.WaitForExitWithTimeout(TimeDelta(), &sibling_code));
  EXPECT_EQ(sibling_code, 0);

  // Not our child: nothing to learn, reported as a plain exit.
  EXPECT_EQ(GetTerminationStatus(getpid(), &exit_code),
            TERMINATION_STATUS_NORMAL_TERMINATION);
  EXPECT_EQ(GetTerminationStatus(getpid(), nullptr),
            TERMINATION_STATUS_NORMAL_TERMINATION);
}

TEST(KillProcessGroupTest, KillsWholeGroupAndRefusesSpecialIds) {
  LaunchOptions options;
  options.new_process_group = true;
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  options.fds_to_remap = {{fds[1], STDOUT_FILENO}};
  // The shell prints the pid of its background sleep and waits, so the group has two members. The
  // sleep writes to /dev/null and does not hold the pipe.
  Process leader = LaunchProcess(
      {"/bin/sh", "-c", "sleep 30 </dev/null >/dev/null & echo $!; wait"},
      options);
  close(fds[1]);
  ASSERT_TRUE(leader.IsValid());
  std::string line;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') {
    line.push_back(c);
  }
  close(fds[0]);
  const pid_t background = std::stoi(line);

  EXPECT_TRUE(KillProcessGroup(leader.Pid()));
  int exit_code = -1;
  ASSERT_TRUE(leader.WaitForExitWithTimeout(test::kHangGuard, &exit_code));
  // Process reports death by a signal as 128 plus its number, 137 here, while
  // GetTerminationStatus() gives the bare 9.
  EXPECT_EQ(exit_code, 128 + SIGKILL);
  // The orphaned member died too; its new parent reaps it, or it lingers as
  // a zombie, but it no longer runs.
  const TimeTicks guard = TimeTicks::Now() + test::kHangGuard;
  while (!test::WaitUntilPidIsGone(background, TimeDelta()) &&
         !test::WaitUntilZombie(background, TimeDelta()) &&
         TimeTicks::Now() < guard) {
    usleep(5000);
  }
  EXPECT_TRUE(test::WaitUntilPidIsGone(background, TimeDelta()) ||
              test::WaitUntilZombie(background, TimeDelta()));

  // Once negated, -3 would turn into kill(3), a single process.
  for (ProcessHandle id : {-3, 0, 1}) {
    EXPECT_FALSE(KillProcessGroup(id));
  }
}

TEST(EnsureProcessTerminatedTest, KillsStubbornChildAndReapsIt) {
  std::string line;
  // An ignored signal stays ignored across exec, so sleep does not react to SIGTERM and only
  // SIGKILL can end it. "ready" is printed after the trap is set, so the signal cannot arrive too
  // early.
  Process process = test::LaunchAndReadLine(
      {"/bin/sh", "-c", "trap '' TERM; echo ready; exec sleep 30"}, &line);
  ASSERT_TRUE(process.IsValid());
  ASSERT_EQ(line, "ready");
  // Saved first, because the Process is moved away on the next line.
  const pid_t pid = process.Pid();
  EnsureProcessTerminated(std::move(process));
  // Gone means killed and reaped: a zombie still answers kill().
  EXPECT_TRUE(test::WaitUntilPidIsGone(pid, test::kHangGuard));
}

TEST(EnsureProcessTerminatedTest, ReapsAlreadyExitedChildAtOnce) {
  Process process = LaunchProcess({"true"}, LaunchOptions());
  ASSERT_TRUE(process.IsValid());
  const pid_t pid = process.Pid();
  ASSERT_TRUE(test::WaitUntilZombie(pid, test::kHangGuard));
  EnsureProcessTerminated(std::move(process));
  // A zero timeout suffices: the zombie is reaped before EnsureProcessTerminated() returns,
  // without a thread.
  EXPECT_TRUE(test::WaitUntilPidIsGone(pid, TimeDelta()));

  EnsureProcessTerminated(Process());
  // Had this not been refused, the test itself would get SIGTERM.
  EnsureProcessTerminated(Process::Current());
}

TEST(EnsureProcessGetsReapedTest, LetsChildFinishThenReaps) {
  std::string line;
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  LaunchOptions options;
  options.fds_to_remap = {{fds[1], STDOUT_FILENO}};
  Process process =
      LaunchProcess({"/bin/sh", "-c", "sleep 0.2; echo finished"}, options);
  close(fds[1]);
  ASSERT_TRUE(process.IsValid());
  const pid_t pid = process.Pid();
  EnsureProcessGetsReaped(std::move(process));

  // A signal would have ended it before it could speak.
  char buf[32];
  ssize_t n;
  // Ends at EOF, once no process holds the write end any more.
  while ((n = read(fds[0], buf, sizeof(buf))) > 0) {
    line.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  EXPECT_EQ(line, "finished\n");
  EXPECT_TRUE(test::WaitUntilPidIsGone(pid, test::kHangGuard));
}

}  // namespace
}  // namespace base

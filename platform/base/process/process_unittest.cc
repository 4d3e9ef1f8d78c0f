/*
 * Runs real children, mostly sleep and small shell scripts, to check launching, waiting,
 * termination, parent lookup, handle moves and start times. A typical test launches a child,
 * asserts that its handle is valid, then waits or terminates and compares the collected exit code.
 * Long sleeps stand for a child that will not end by itself, so tests that start one also
 * terminate it.
 */
#include "base/process/process.h"

#include <signal.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "base/process/launch.h"
#include "base/process/process_handle.h"
#include "base/process/test_support/process_test_util.h"
#include "gtest/gtest.h"

namespace base {
namespace {

Process LaunchShell(const std::string& script) {
  return LaunchProcess({"/bin/sh", "-c", script}, LaunchOptions());
}

TEST(ProcessTest, ExitCodes) {
  struct Case {
    const char* script;
    int exit_code;
  };
  // A child killed by a signal reports 128 plus the signal number, as shells do: SIGKILL (9) gives
  // 137 and SIGTERM (15) gives 143.
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -KILL $$", 128 + SIGKILL},
      {"kill -TERM $$", 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Process process = LaunchShell(c.script);
    ASSERT_TRUE(process.IsValid());
    int exit_code = -1;
    ASSERT_TRUE(process.WaitForExitWithTimeout(test::kHangGuard, &exit_code));
    EXPECT_EQ(exit_code, c.exit_code);
    // The child is reaped; asking again must not touch a recycled pid.
    exit_code = -1;
    EXPECT_TRUE(process.WaitForExit(&exit_code));
    EXPECT_EQ(exit_code, c.exit_code);
  }
}

TEST(ProcessTest, TimeoutThenTerminate) {
  Process process = LaunchProcess({"sleep", "30"}, LaunchOptions());
  ASSERT_TRUE(process.IsValid());
  int exit_code = -1;
  // The child sleeps for 30 seconds, so neither the zero timeout nor the 50 ms one can see it
  // exit. A wait that times out must leave exit_code untouched, hence the check for -1.
  EXPECT_FALSE(process.WaitForExitWithTimeout(TimeDelta(), &exit_code));
  EXPECT_FALSE(process.WaitForExitWithTimeout(Milliseconds(50), &exit_code));
  EXPECT_EQ(exit_code, -1);

  EXPECT_TRUE(process.Terminate(0, true));
  // Terminate() was told to wait, so the status is already collected and a zero timeout is enough
  // to read it.
  ASSERT_TRUE(process.WaitForExitWithTimeout(TimeDelta(), &exit_code));
  EXPECT_EQ(exit_code, 128 + SIGTERM);
  // Already gone: succeeds without signalling anything.
  EXPECT_TRUE(process.Terminate(0, true));
}

TEST(ProcessTest, TerminateWithoutWaitOnlySignals) {
  Process process = LaunchProcess({"sleep", "30"}, LaunchOptions());
  ASSERT_TRUE(process.IsValid());
  EXPECT_TRUE(process.Terminate(0, false));
  int exit_code = -1;
  // Here Terminate() returns without waiting for the exit, so the child may still be dying and
  // this wait needs a real timeout.
  ASSERT_TRUE(process.WaitForExitWithTimeout(test::kHangGuard, &exit_code));
  EXPECT_EQ(exit_code, 128 + SIGTERM);
}

TEST(ProcessTest, TerminateEscalatesToSigkill) {
  std::string line;
  // The trap is in place once "ready" arrives; exec keeps SIGTERM ignored.
  Process process = test::LaunchAndReadLine(
      {"/bin/sh", "-c", "trap '' TERM; echo ready; exec sleep 30"}, &line);
  ASSERT_TRUE(process.IsValid());
  ASSERT_EQ(line, "ready");
  EXPECT_TRUE(process.Terminate(0, true));
  int exit_code = -1;
  ASSERT_TRUE(process.WaitForExit(&exit_code));
  // 137 instead of 143 shows that the ignored SIGTERM was followed by SIGKILL.
  EXPECT_EQ(exit_code, 128 + SIGKILL);
}

TEST(ProcessTest, ParentProcessId) {
  EXPECT_EQ(GetParentProcessId(GetCurrentProcId()), getppid());
  Process child = LaunchProcess({"sleep", "30"}, LaunchOptions());
  ASSERT_TRUE(child.IsValid());
  EXPECT_EQ(GetParentProcessId(child.Handle()), GetCurrentProcId());
  EXPECT_TRUE(child.Terminate(0, true));

  // The waiting Terminate() has reaped the child, so its pid no longer has a parent to report.
  EXPECT_EQ(GetParentProcessId(child.Pid()), -1);
  EXPECT_EQ(GetParentProcessId(0), -1);
  EXPECT_EQ(GetParentProcessId(-1), -1);
}

TEST(ProcessTest, OpenCurrentAndInvalid) {
  Process current = Process::Current();
  EXPECT_TRUE(current.IsValid());
  EXPECT_TRUE(current.is_current());
  EXPECT_EQ(current.Pid(), getpid());
  EXPECT_FALSE(current.WaitForExitWithTimeout(TimeDelta(), nullptr));
  // Had this sent SIGTERM, it would have hit the test program itself.
  EXPECT_FALSE(current.Terminate(0, false));
  EXPECT_TRUE(Process::Open(getpid()).is_current());

  Process invalid;
  EXPECT_FALSE(invalid.IsValid());
  EXPECT_FALSE(invalid.WaitForExit(nullptr));
  EXPECT_FALSE(invalid.Terminate(0, false));
  EXPECT_TRUE(invalid.CreationTime().is_null());
  EXPECT_FALSE(Process::Open(0).IsValid());
  EXPECT_FALSE(Process::Open(-5).IsValid());

  Process child = LaunchProcess({"true"}, LaunchOptions());
  ASSERT_TRUE(child.IsValid());
  const ProcessId pid = child.Pid();
  // Even if the child has exited by now, it stays a zombie until it is waited for, so its pid can
  // still be opened.
  EXPECT_EQ(Process::Open(pid).Pid(), pid);
  ASSERT_TRUE(child.WaitForExit(nullptr));
  EXPECT_FALSE(Process::Open(pid).IsValid());
}

TEST(ProcessTest, MoveAndDuplicate) {
  Process original = LaunchProcess({"sleep", "30"}, LaunchOptions());
  ASSERT_TRUE(original.IsValid());
  const ProcessId pid = original.Pid();

  Process moved = std::move(original);
  EXPECT_FALSE(original.IsValid());
  EXPECT_EQ(moved.Pid(), pid);

  Process copy = moved.Duplicate();
  EXPECT_EQ(copy.Pid(), pid);
  EXPECT_FALSE(copy.is_current());

  Process assigned;
  assigned = std::move(moved);
  EXPECT_FALSE(moved.IsValid());
  // The handle that was moved twice still controls the child, while `copy` refers to the same pid
  // independently.
  EXPECT_TRUE(assigned.Terminate(0, true));

  copy.Close();
  EXPECT_FALSE(copy.IsValid());
}

TEST(ProcessTest, CreationTimeOfChild) {
  const Time before = Time::Now();
  Process child = LaunchProcess({"sleep", "30"}, LaunchOptions());
  ASSERT_TRUE(child.IsValid());
  const Time created = child.CreationTime();
  const Time after = Time::Now();
  // Start times come in clock ticks on top of a boot time in whole seconds.
  EXPECT_GE(created, before - Seconds(2));
  EXPECT_LE(created, after + Seconds(2));
  EXPECT_FALSE(Process::Current().CreationTime().is_null());
  EXPECT_TRUE(child.Terminate(0, true));
}

TEST(ProcessTest, WaitsForProcessThatIsNotAChild) {
  // The shell leaves an orphaned sleep behind and prints its pid.
  std::string line;
  Process shell = test::LaunchAndReadLine(
      {"/bin/sh", "-c", "sleep 1 </dev/null >/dev/null & echo $!"}, &line);
  ASSERT_TRUE(shell.IsValid());
  // Once the shell has exited, the sleep is adopted by another process, which will reap it.
  ASSERT_TRUE(shell.WaitForExitWithTimeout(test::kHangGuard, nullptr));
  const ProcessId orphan_pid = std::stoi(line);

  Process orphan = Process::Open(orphan_pid);
  if (!orphan.IsValid()) {
    GTEST_SKIP() << "orphan finished before it could be opened";
  }
  // Starting from 0 proves that the wait itself stores -1.
  int exit_code = 0;
  ASSERT_TRUE(orphan.WaitForExitWithTimeout(test::kHangGuard, &exit_code));
  // Only its parent could collect the status.
  EXPECT_EQ(exit_code, -1);
}

}  // namespace
}  // namespace base

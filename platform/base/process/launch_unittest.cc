/*
 * Runs real programs through LaunchProcess() and the GetAppOutput functions and checks what the
 * child itself reports. Tests typically fill in a LaunchOptions, start a small shell script or
 * tool, and compare the captured output or exit code with an exact value, so the child's own view
 * of its descriptors, environment and signals is the evidence. Tests that need a live child start
 * a long sleep and end it early. Changes made to the test process, such as environment variables
 * and signal state, are undone at the end of the steps that need them. The programs used must be
 * in PATH, and several checks read /proc.
 */
#include "base/process/launch.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/posix/eintr_wrapper.h"
#include "base/process/test_support/process_test_util.h"
#include "gtest/gtest.h"

namespace base {
namespace {

using test::RunAndCaptureStdout;

// Failures are recorded with EXPECT, so the caller still gets whatever was captured. The script
// has to end with status 0; starting exit_code at -1 makes a run that never fills it in fail as
// well.
std::string ShellOutput(const std::string& script,
                        const LaunchOptions& options = LaunchOptions()) {
  std::string output;
  int exit_code = -1;
  EXPECT_TRUE(RunAndCaptureStdout({"/bin/sh", "-c", script}, options, &output,
                                  &exit_code));
  EXPECT_EQ(exit_code, 0) << script;
  return output;
}

// Children (running or zombie) of every thread of this process.
std::set<pid_t> ChildrenOfThisProcess() {
  std::set<pid_t> children;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) {
    return children;
  }
  // The kernel lists children under the thread that forked them, so reading only the main thread's
  // entry would miss those started elsewhere.
  while (const struct dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    const std::string path =
        std::string("/proc/self/task/") + entry->d_name + "/children";
    FILE* file = fopen(path.c_str(), "re");
    // A thread may exit between readdir() and here, and a kernel may not offer this file at all.
    // Both are skipped, so an empty result does not prove that there are no children.
    if (!file) {
      continue;
    }
    int pid;
    while (fscanf(file, "%d", &pid) == 1) {
      children.insert(pid);
    }
    fclose(file);
  }
  closedir(tasks);
  return children;
}

bool WriteExecutable(const std::string& path, const std::string& contents) {
  FILE* file = fopen(path.c_str(), "we");
  if (!file) {
    return false;
  }
  const bool ok =
      fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  // fclose() comes first so that the file is closed even after a short write, and because buffered
  // data may fail only at that point. It must also be closed before anyone runs it: Linux can
  // refuse to exec a file that is open for writing. fopen() sets no execute bits, hence the
  // chmod().
  return fclose(file) == 0 && ok && chmod(path.c_str(), 0755) == 0;
}

TEST(LaunchProcessTest, FailedLaunchesGiveInvalidProcess) {
  test::TempDir dir;
  ASSERT_TRUE(dir.IsValid());
  const std::string not_executable = dir.path() + "/plain";
  ASSERT_TRUE(WriteExecutable(not_executable, "echo hi\n"));
  // The contents would run as a shell script, so the missing execute bits are the only reason for
  // this launch to fail. Even root needs at least one of them.
  ASSERT_EQ(chmod(not_executable.c_str(), 0644), 0);

  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"kestrune-no-such-program"},
      {"/nonexistent-kestrune-dir/program"},
      {dir.path()},
      {not_executable},
  };
  for (const auto& argv : cases) {
    SCOPED_TRACE(argv.empty() ? "<empty>" : argv[0]);
    EXPECT_FALSE(LaunchProcess(argv, LaunchOptions()).IsValid());
  }

  LaunchOptions bad_dir;
  bad_dir.current_directory = FilePath("/nonexistent-kestrune-dir");
  // "true" starts fine on its own, so an invalid Process here can only come from the directory.
  EXPECT_FALSE(LaunchProcess({"true"}, bad_dir).IsValid());

  LaunchOptions bad_real_path;
  bad_real_path.real_path = FilePath("kestrune-no-such-program");
  // Falling back to argv[0] would find "true" and succeed; a real_path that cannot be found has to
  // fail the launch instead.
  EXPECT_FALSE(LaunchProcess({"true"}, bad_real_path).IsValid());
}

TEST(LaunchProcessTest, FailedLaunchLeavesNoChild) {
  // A live child whose pid must show up in the listing. Without it, a kernel that lists nothing
  // would let the final loop pass over an empty set and prove nothing.
  Process probe = LaunchProcess({"sleep", "30"}, LaunchOptions());
  ASSERT_TRUE(probe.IsValid());
  const std::set<pid_t> before = ChildrenOfThisProcess();
  // Ended before the skip check, so that the sleep is not left running on either path.
  EXPECT_TRUE(probe.Terminate(0, true));
  if (!before.count(probe.Pid())) {
    GTEST_SKIP() << "the kernel does not list children in /proc";
  }
  LaunchOptions bad_dir;
  bad_dir.current_directory = FilePath("/nonexistent-kestrune-dir");
  ASSERT_FALSE(LaunchProcess({"true"}, bad_dir).IsValid());
  // The child that failed to chdir has been reaped: not even a zombie of it
  // is left among our children.
  for (pid_t child : ChildrenOfThisProcess()) {
    // Only new pids count as leftovers. The sets need not be equal, since the probe has ended in
    // the meantime.
    EXPECT_TRUE(before.count(child)) << "leftover child " << child;
  }
}

TEST(LaunchProcessTest, RejectsBadDescriptorMappings) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  const int closed_fd = fds[0];
  close(closed_fd);

  // In order: a source that is closed, a negative source, a negative target, and two sources
  // competing for target 5. The last two use open sources, so only the targets are at fault.
  const std::vector<FileHandleMappingVector> cases = {
      {{closed_fd, 5}},
      {{-1, 5}},
      {{fds[1], -2}},
      {{fds[1], 5}, {STDERR_FILENO, 5}},
  };
  for (const auto& mapping : cases) {
    LaunchOptions options;
    options.fds_to_remap = mapping;
    EXPECT_FALSE(LaunchProcess({"true"}, options).IsValid());
  }
  close(fds[1]);
}

TEST(LaunchProcessTest, SwapsOverlappingDescriptorsAndClosesOthers) {
  int first[2], second[2], unrelated[2];
  ASSERT_EQ(pipe2(first, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(second, O_CLOEXEC), 0);
  // Not close-on-exec: only the launcher's own cleanup keeps it out.
  ASSERT_EQ(pipe2(unrelated, 0), 0);
  const int a = first[1];
  const int b = second[1];

  LaunchOptions options;
  // a and b trade places, and a also appears as 200, a number none of the
  // test binary's own descriptors reaches.
  ASSERT_LT(unrelated[1], 200);
  // With a=4 and b=6, the child's 6 must be the first pipe, its 4 the second, and its 200 the
  // first again. Plain dup2() calls in list order would fail: 4->6 overwrites the second pipe, and
  // 6->4 then copies the first one back.
  options.fds_to_remap = {{a, b}, {b, a}, {a, 200}};
  // Writing through /proc/self/fd works for 200, whereas a shell need only accept one-digit
  // numbers in ">&n". The closing echo shows that the loop finished and gives status 0 even when
  // the last -e test is false.
  const std::string script =
      "echo to-b >/proc/self/fd/" + std::to_string(b) +
      "; echo to-a >/proc/self/fd/" + std::to_string(a) +
      "; echo to-200 >/proc/self/fd/200"
      "; for fd in " +
      std::to_string(unrelated[0]) + " " + std::to_string(unrelated[1]) +
      "; do [ -e /proc/$$/fd/$fd ] && echo open-$fd; done; echo checked";
  std::string output;
  int exit_code = -1;
  ASSERT_TRUE(RunAndCaptureStdout({"/bin/sh", "-c", script}, options, &output,
                                  &exit_code));
  // The reads below run until end of file, which a pipe reports only once its last write end is
  // closed. Keeping these open would make them block forever.
  close(first[1]);
  close(second[1]);
  EXPECT_EQ(output, "checked\n");
  EXPECT_EQ(exit_code, 0);

  auto read_all = [](int fd) {
    std::string data;
    char buf[256];
    ssize_t n;
    while ((n = HANDLE_EINTR(read(fd, buf, sizeof(buf)))) > 0) {
      data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return data;
  };
  // The child's b is our a's pipe, and its a is our b's.
  EXPECT_EQ(read_all(first[0]), "to-b\nto-200\n");
  EXPECT_EQ(read_all(second[0]), "to-a\n");
  close(unrelated[0]);
  close(unrelated[1]);
}

TEST(LaunchProcessTest, EnvironmentChanges) {
  setenv("KESTRUNE_TEST_REMOVED", "old", 1);
  setenv("KESTRUNE_TEST_KEPT", "kept", 1);

  LaunchOptions options;
  options.environment = {{"KESTRUNE_TEST_ADDED", "added"},
                         {"KESTRUNE_TEST_REMOVED", ""}};
  // "${X-unset}", without a colon, prints "unset" only when X does not exist. A variable left in
  // place with an empty value would print nothing, so this tells removal from emptying.
  EXPECT_EQ(ShellOutput("echo \"${KESTRUNE_TEST_ADDED-unset}|"
                        "${KESTRUNE_TEST_REMOVED-unset}|"
                        "${KESTRUNE_TEST_KEPT-unset}\"",
                        options),
            "added|unset|kept\n");

  // Without PATH in the new environment, the program is still found
  // through ours.
  LaunchOptions cleared;
  cleared.clear_environment = true;
  cleared.environment = {{"KESTRUNE_TEST_ONLY", "1"}};
  std::string output;
  ASSERT_TRUE(RunAndCaptureStdout({"env"}, cleared, &output, nullptr));
  // The exact match also shows that nothing of our own environment came through.
  EXPECT_EQ(output, "KESTRUNE_TEST_ONLY=1\n");

  unsetenv("KESTRUNE_TEST_REMOVED");
  unsetenv("KESTRUNE_TEST_KEPT");
}

TEST(LaunchProcessTest, SearchesChildPathAndRunsScriptsWithoutInterpreter) {
  test::TempDir dir;
  ASSERT_TRUE(dir.IsValid());
  // No "#!" line: exec reports ENOEXEC and the shell must run it.
  ASSERT_TRUE(
      WriteExecutable(dir.path() + "/kestrune-probe", "echo probe \"$1\"\n"));

  LaunchOptions options;
  options.environment = {{"PATH", dir.path()}};
  std::string output;
  int exit_code = -1;
  // The space in "arg one" checks that the argument reaches the script as a single $1. The script
  // uses only echo, a shell builtin, so it does not matter that PATH now holds nothing but the
  // temporary directory.
  ASSERT_TRUE(RunAndCaptureStdout({"kestrune-probe", "arg one"}, options,
                                  &output, &exit_code));
  EXPECT_EQ(output, "probe arg one\n");
  EXPECT_EQ(exit_code, 0);

  // Our own PATH does not have it.
  EXPECT_FALSE(LaunchProcess({"kestrune-probe"}, LaunchOptions()).IsValid());
}

TEST(LaunchProcessTest, CurrentDirectoryAndRealPath) {
  test::TempDir dir;
  ASSERT_TRUE(dir.IsValid());
  char resolved[PATH_MAX];
  // "pwd -P" prints the path with symbolic links resolved, so the expected value has to be
  // resolved too in case the temporary directory lies behind one.
  ASSERT_TRUE(realpath(dir.path().c_str(), resolved));

  LaunchOptions in_dir;
  in_dir.current_directory = FilePath(dir.path());
  EXPECT_EQ(ShellOutput("pwd -P", in_dir), std::string(resolved) + "\n");

  // argv[0] is passed untouched while real_path is what runs.
  LaunchOptions renamed;
  renamed.real_path = FilePath("sh");
  std::string output;
  ASSERT_TRUE(RunAndCaptureStdout({"kestrune-renamed", "-c", "echo $0"},
                                  renamed, &output, nullptr));
  EXPECT_EQ(output, "kestrune-renamed\n");
}

TEST(LaunchProcessTest, ChildStartsWithDefaultSignalsAndNoNewPrivs) {
  // Parent state that must not leak into the child.
  struct sigaction ignore = {};
  // Ignored signals and the blocked mask survive exec, unlike handlers, so the child has the
  // defaults only if the launcher resets them.
  ignore.sa_handler = SIG_IGN;
  struct sigaction old_usr1;
  ASSERT_EQ(sigaction(SIGUSR1, &ignore, &old_usr1), 0);
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR2);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old_mask), 0);

  std::string output;
  ASSERT_TRUE(RunAndCaptureStdout(
      {"grep", "-E", "^(SigIgn|SigBlk|NoNewPrivs):", "/proc/self/status"},
      LaunchOptions(), &output, nullptr));

  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGUSR1, &old_usr1, nullptr);

  // grep reads its own status, so these are the child's values. The masks are hexadecimal with
  // signal n at bit n-1: where SIGUSR1 is 10 and SIGUSR2 is 12, leaks would show as SigIgn ending
  // in 200 and SigBlk ending in 800.
  EXPECT_EQ(output,
            "SigBlk:\t0000000000000000\n"
            "SigIgn:\t0000000000000000\n"
            "NoNewPrivs:\t1\n");

  std::string own_status;
  ASSERT_TRUE(RunAndCaptureStdout({"cat", "/proc/self/status"}, LaunchOptions(),
                                  &own_status, nullptr));
  LaunchOptions privileged;
  privileged.allow_new_privs = true;
  ASSERT_TRUE(RunAndCaptureStdout({"grep", "^NoNewPrivs:", "/proc/self/status"},
                                  privileged, &output, nullptr));
  // Only meaningful when we were not restricted ourselves.
  FILE* self = fopen("/proc/self/status", "re");
  ASSERT_TRUE(self);
  char line[256];
  bool we_are_restricted = false;
  while (fgets(line, sizeof(line), self)) {
    // no_new_privs is inherited and can never be cleared, so if this process has it, the child
    // shows 1 whatever the option says. fgets() keeps the newline, hence the "\n" in the
    // comparison.
    if (std::string(line) == "NoNewPrivs:\t1\n") {
      we_are_restricted = true;
    }
  }
  fclose(self);
  if (!we_are_restricted) {
    EXPECT_EQ(output, "NoNewPrivs:\t0\n");
  }
}

// Uses a bare write(), which is async-signal-safe, instead of stdio, which may lock or allocate.
// The 9 bytes are the eight characters of the marker and its newline.
class MarkerDelegate : public LaunchOptions::PreExecDelegate {
 public:
  void RunAsyncSafe() override {
    // stdout is already the capture pipe here.
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, "pre-exec\n", 9);
  }
};

TEST(LaunchProcessTest, PreExecDelegateRunsAfterSetup) {
  MarkerDelegate delegate;
  LaunchOptions options;
  options.pre_exec_delegate = &delegate;
  // The marker can reach the capture only if stdout was already redirected, and can come first
  // only if the delegate ran before exec.
  EXPECT_EQ(ShellOutput("echo program", options), "pre-exec\nprogram\n");
}

TEST(LaunchProcessTest, WaitOptionReturnsFinishedProcess) {
  LaunchOptions options;
  options.wait = true;
  Process process = LaunchProcess({"/bin/sh", "-c", "exit 7"}, options);
  ASSERT_TRUE(process.IsValid());
  int exit_code = -1;
  // With no time allowed for waiting, this succeeds only because the launch itself already waited
  // for the exit.
  EXPECT_TRUE(process.WaitForExitWithTimeout(TimeDelta(), &exit_code));
  EXPECT_EQ(exit_code, 7);
}

TEST(LaunchProcessTest, NewProcessGroup) {
  LaunchOptions options;
  options.new_process_group = true;
  Process leader = LaunchProcess({"sleep", "30"}, options);
  Process member = LaunchProcess({"sleep", "30"}, LaunchOptions());
  ASSERT_TRUE(leader.IsValid());
  ASSERT_TRUE(member.IsValid());
  EXPECT_EQ(getpgid(leader.Pid()), leader.Pid());
  // Without the option a child stays in the group it inherits from us.
  EXPECT_EQ(getpgid(member.Pid()), getpgrp());
  EXPECT_TRUE(leader.Terminate(0, true));
  EXPECT_TRUE(member.Terminate(0, true));
}

TEST(LaunchProcessTest, KillOnParentDeathFollowsLaunchingThread) {
  Process child;
  std::thread launcher([&child] {
    LaunchOptions options;
    options.kill_on_parent_death = true;
    child = LaunchProcess({"sleep", "30"}, options);
  });
  // join() ends the launching thread, which triggers the signal, and also makes it safe to read
  // `child`, which that thread wrote.
  launcher.join();
  ASSERT_TRUE(child.IsValid());
  int exit_code = -1;
  ASSERT_TRUE(child.WaitForExitWithTimeout(test::kHangGuard, &exit_code));
  // 128 + 9 = 137; a sleep that ran to its end would give 0.
  EXPECT_EQ(exit_code, 128 + SIGKILL);
}

TEST(LaunchProcessTest, CommandLineOverload) {
  CommandLine cl(CommandLine::StringVector{"/bin/sh", "-c", "exit 4"});
  Process process = LaunchProcess(cl, LaunchOptions());
  ASSERT_TRUE(process.IsValid());
  int exit_code = -1;
  ASSERT_TRUE(process.WaitForExitWithTimeout(test::kHangGuard, &exit_code));
  EXPECT_EQ(exit_code, 4);
}

TEST(GetAppOutputTest, OutputAndExitCodes) {
  std::string output;
  EXPECT_TRUE(GetAppOutput(
      CommandLine(CommandLine::StringVector{"echo", "hello"}), &output));
  EXPECT_EQ(output, "hello\n");

  // Non-zero exit: false, but the output is still there.
  EXPECT_FALSE(
      GetAppOutput({"/bin/sh", "-c", "echo partial; exit 1"}, &output));
  EXPECT_EQ(output, "partial\n");

  int exit_code = -1;
  EXPECT_TRUE(GetAppOutputWithExitCode({"/bin/sh", "-c", "echo x; exit 5"},
                                       &output, &exit_code));
  EXPECT_EQ(output, "x\n");
  EXPECT_EQ(exit_code, 5);
  // The shell kills itself. It still ran and was waited for, so the call returns true and the
  // signal shows only in the code, 137.
  EXPECT_TRUE(GetAppOutputWithExitCode(
      CommandLine(CommandLine::StringVector{"/bin/sh", "-c", "kill -9 $$"}),
      &output, &exit_code));
  EXPECT_EQ(exit_code, 128 + SIGKILL);

  // Old contents must not survive a failed launch, or a caller could take them for output.
  output = "stale";
  EXPECT_FALSE(GetAppOutput({"kestrune-no-such-program"}, &output));
  EXPECT_EQ(output, "");
  EXPECT_FALSE(GetAppOutputWithExitCode({}, &output, &exit_code));
  EXPECT_FALSE(GetAppOutput({"true"}, nullptr));
}

TEST(GetAppOutputTest, StderrDiscardedOrMerged) {
  const std::vector<std::string> argv = {"/bin/sh", "-c",
                                         "echo out; echo err >&2; echo end"};
  std::string output;
  EXPECT_TRUE(GetAppOutput(argv, &output));
  EXPECT_EQ(output, "out\nend\n");
  EXPECT_TRUE(GetAppOutputAndError(argv, &output));
  // "err" lands between the two stdout lines because both streams go to the same place in the
  // order written.
  EXPECT_EQ(output, "out\nerr\nend\n");
  EXPECT_TRUE(GetAppOutputAndError(CommandLine(argv), &output));
  EXPECT_EQ(output, "out\nerr\nend\n");

  int exit_code = -1;
  EXPECT_TRUE(GetAppOutputAndErrorWithExitCode(
      {"/bin/sh", "-c", "echo oops >&2; exit 2"}, &output, &exit_code));
  EXPECT_EQ(output, "oops\n");
  EXPECT_EQ(exit_code, 2);
}

TEST(GetAppOutputTest, LargeOutputAndClosedStdin) {
  constexpr size_t kSize = 4 << 20;  // Far more than a pipe buffer.
  std::string output;
  // A launcher that waited for the exit before reading would hang here: head blocks once the pipe
  // is full. The zero bytes also show that the data is handled by length and not as a C string.
  ASSERT_TRUE(GetAppOutput({"head", "-c", std::to_string(kSize), "/dev/zero"},
                           &output));
  EXPECT_EQ(output.size(), kSize);
  EXPECT_EQ(output.find_first_not_of('\0'), std::string::npos);

  // Same size on both streams at once.
  ASSERT_TRUE(GetAppOutputAndError(
      {"/bin/sh", "-c",
       "head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2"},
      &output));
  // Two times 1048576 bytes, one from each stream: 2097152 in total.
  EXPECT_EQ(output.size(), 2u << 20);

  // stdin is /dev/null, so a reader of it finishes at once.
  ASSERT_TRUE(GetAppOutput({"cat"}, &output));
  EXPECT_EQ(output, "");
}

}  // namespace
}  // namespace base

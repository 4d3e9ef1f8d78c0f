/*
 * Runs a shell script in place of the browser's executable through ServiceProcessHost::Launch()
 * and checks what the child received, how its end is reported and which descriptors stay open. The
 * fixture writes the script to a temporary directory, makes it the child program and registers a
 * Recorder. A test fills in options, launches, and then waits on the Recorder's lists. The script
 * answers through files and pipes, which are complete only once its end is reported: the launched
 * callback says no more than that the process exists.
 */
#include "content/public/browser/service_process_host.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/posix_file_descriptor_info.h"
#include "content/test_support/browser_task_environment.h"
#include "content/test_support/scoped_content_browser_client.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/generic_pending_receiver.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace content {
namespace {

// Travels as the interface name of the pending receiver, from which Launch() takes both the
// service_name in the reports and the value of the child's service switch.
constexpr char kServiceName[] = "test.mojom.Service";

// Stands in for the executable: what it does is picked by $MODE, and what
// it saw goes into files under $OUT.
constexpr char kChildScript[] = R"(#!/bin/sh
printf '%s\n' "$@" > "$OUT/args"
pwd > "$OUT/cwd"
export -p > "$OUT/env"
if [ -S /proc/self/fd/3 ]; then echo yes > "$OUT/pipe"; fi
[ -e /proc/self/fd/5 ] && echo remapped >&5
case "$MODE" in
  exit) exit "$CODE" ;;
  sleep) exec /bin/sleep 30 ;;
  abort) kill -ABRT $$ ;;
  shared) echo shared-6 >&6; echo shared-7 >&7 ;;
esac
)";

// Keeps a copy of each report in order of arrival. An exit with code 7 adds one record to both
// lists; an exit with code 0 adds one to `ended` alone, after which the lists must be cleared
// before another child ends, or the size check below fails.
class Recorder : public ServiceProcessHost::Observer {
 public:
  using Record = std::pair<ServiceProcessInfo, ChildProcessTerminationInfo>;

  void OnServiceProcessEnded(
      const ServiceProcessInfo& info,
      const ChildProcessTerminationInfo& termination) override {
    // Every ending, and always before the report of an abnormal one.
    EXPECT_EQ(ended.size(), gone.size());
    ended.push_back({info, termination});
    // Unset unless WaitFor() is waiting, since reports can also arrive while some other loop runs.
    // The record is stored first so that the woken waiter finds it.
    if (quit)
      quit.Run();
  }

  void OnServiceProcessGone(
      const ServiceProcessInfo& info,
      const ChildProcessTerminationInfo& termination) override {
    gone.push_back({info, termination});
    if (quit)
      quit.Run();
  }

  std::vector<Record> ended;
  std::vector<Record> gone;
  base::RepeatingClosure quit;
};

class ServiceProcessHostTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    program_ = dir_.GetPath().Append("child.sh");
    ASSERT_TRUE(base::WriteFile(program_, kChildScript));
    // The launch executes this path directly, so the file needs its execute bit; the script's
    // first line then selects the shell.
    ASSERT_EQ(0, chmod(program_.value().c_str(), 0755));
    ServiceProcessHost::SetChildProgramForTesting(program_);
    ServiceProcessHost::AddObserver(&recorder_);
  }

  void TearDown() override {
    // The observer list is static and holds plain pointers, so the recorder has to leave it before
    // the fixture is destroyed. The empty path below makes Launch() look up the real executable
    // again.
    ServiceProcessHost::RemoveObserver(&recorder_);
    ServiceProcessHost::SetChildProgramForTesting(base::FilePath());
  }

  // A file the script never wrote reads as an empty string, so expectations on its contents fail
  // without a separate existence check.
  std::string Read(const std::string& name) {
    std::string contents;
    base::ReadFileToString(dir_.GetPath().Append(name), &contents);
    return contents;
  }

  // The "exit" mode also needs CODE, which the caller adds.
  ServiceProcessHost::Options OptionsFor(const std::string& mode) {
    ServiceProcessHost::Options options;
    options.environment = {{"OUT", dir_.GetPath().value()}, {"MODE", mode}};
    return options;
  }

  // Launches and waits for the launched callback, or for the service pipe
  // to close when the launch fails.
  scoped_refptr<ServiceProcessHandle> Launch(
      ServiceProcessHost::Options options,
      mojo::ScopedMessagePipeHandle* browser_end) {
    mojo::MessagePipe pipe;
    *browser_end = std::move(pipe.handle0);
    scoped_refptr<ServiceProcessHandle> launched;
    base::RunLoop loop;
    options.process_callback = base::BindOnce(
        [](scoped_refptr<ServiceProcessHandle>* out, base::OnceClosure quit,
           const base::Process& process,
           scoped_refptr<ServiceProcessHandle> handle) {
          // The Process is only a view of the pid and is closed right after this callback, so the
          // handle is what gets kept.
          EXPECT_EQ(process.Pid(), handle->pid());
          *out = std::move(handle);
          std::move(quit).Run();
        },
        &launched, loop.QuitClosure());
    ServiceProcessHost::Launch(
        mojo::GenericPendingReceiver(kServiceName, std::move(pipe.handle1)),
        std::move(options));
    // EXPECT, because ASSERT works only in functions returning void; callers check the returned
    // handle instead.
    EXPECT_TRUE(mojo::test::RunWithHangGuard(loop));
    return launched;
  }

  // Only for children that end abnormally: a clean exit never adds to `gone`.
  void WaitForGone(size_t count) { WaitFor(recorder_.gone, count); }

  void WaitFor(const std::vector<Recorder::Record>& records, size_t count) {
    // `count` is the total since the list was last cleared, and a list already long enough returns
    // at once. The size is tested again after each wake-up because either kind of report runs
    // `quit`. A RunLoop runs only once, hence a new one each turn.
    while (records.size() < count) {
      base::RunLoop loop;
      recorder_.quit = loop.QuitClosure();
      ASSERT_TRUE(mojo::test::RunWithHangGuard(loop));
    }
    recorder_.quit.Reset();
  }

  // Declared first, so it is set up before the other members and destroyed after them.
  BrowserTaskEnvironment environment_;
  base::ScopedTempDir dir_;
  base::FilePath program_;
  Recorder recorder_;
};

TEST_F(ServiceProcessHostTest, ChildGetsItsCommandLineDirectoryAndDescriptors) {
  // Set in the parent only, to show up in the child's dump if the environment were inherited
  // despite the option below.
  setenv("KESTRUNE_SERVICE_HOST_TEST_MARK", "parent", 1);
  int remap[2];
  ASSERT_EQ(0, pipe(remap));
  base::ScopedFD read_end(remap[0]);

  ServiceProcessHost::Options options = OptionsFor("exit");
  options.environment["CODE"] = "7";
  options.display_name = u"Shown Name";
  // The application's switches may not replace the launch's own, nor end
  // the switch list before them.
  options.extra_switches = {"--first-extra",
                            "--type=gpu-process",
                            "--kestrune-service=other",
                            "-kestrune-service-fd=0",
                            "--",
                            "--no-sandbox",
                            "--second=2",
                            "--shared-files=0:1",
                            "--typed"};
  options.current_directory = dir_.GetPath();
  options.inherit_environment = false;
  options.fds_to_remap.emplace_back(base::ScopedFD(remap[1]), 5);
  mojo::ScopedMessagePipeHandle browser_end;
  scoped_refptr<ServiceProcessHandle> handle =
      Launch(std::move(options), &browser_end);
  ASSERT_TRUE(handle);

  // Running until reaped, under the names it was launched with.
  std::vector<ServiceProcessInfo> running =
      ServiceProcessHost::GetRunningProcessInfo();
  // Holds even if the script has already exited: the entry is removed by a task on this thread,
  // and no loop has run since Launch() returned.
  ASSERT_EQ(1u, running.size());
  EXPECT_EQ(kServiceName, running[0].service_name);
  EXPECT_EQ(u"Shown Name", running[0].display_name);
  EXPECT_EQ(handle, running[0].handle);

  WaitForGone(1);
  EXPECT_EQ(base::TERMINATION_STATUS_ABNORMAL_TERMINATION,
            recorder_.gone[0].second.status);
  EXPECT_EQ(7, recorder_.gone[0].second.exit_code);
  EXPECT_EQ(handle, recorder_.gone[0].first.handle);
  EXPECT_TRUE(handle->has_exited());
  // A reaped child's pid may belong to another process by now, so no signal may be sent to it.
  EXPECT_FALSE(handle->Terminate());
  EXPECT_TRUE(ServiceProcessHost::GetRunningProcessInfo().empty());

  // "$@" leaves out the program path. The launch's own switches come first, then the three of the
  // nine extras that survive. "-kestrune-service-fd=0" is dropped because one dash also parses as
  // a switch; "--typed" stays because whole names are compared, not the prefix "type".
  EXPECT_EQ(std::string("--type=utility\n") + "--kestrune-service=" +
                kServiceName + "\n--kestrune-service-fd=3\n--no-sandbox\n" +
                "--first-extra\n--second=2\n--typed\n",
            Read("args"));
  EXPECT_EQ(dir_.GetPath().value() + "\n", Read("cwd"));
  EXPECT_EQ("yes\n", Read("pipe"));
  // Only the variables given, none of ours.
  const std::string env = Read("env");
  EXPECT_NE(std::string::npos, env.find("CODE"));
  EXPECT_EQ(std::string::npos, env.find("KESTRUNE_SERVICE_HOST_TEST_MARK"));
  // The remapped descriptor reached the child; our copy was closed, so the
  // pipe ends once the child is gone.
  char buffer[64] = {};
  // Eight letters and a newline make 9 bytes; the zeroed buffer supplies the terminator for the
  // comparison below.
  EXPECT_EQ(9, read(read_end.get(), buffer, sizeof(buffer)));
  EXPECT_EQ(std::string("remapped\n"), buffer);
  // Zero means end of file. Were a write end still open in the browser, this read would block.
  EXPECT_EQ(0, read(read_end.get(), buffer, sizeof(buffer)));
  // The child's end of the service pipe went with it.
  EXPECT_TRUE(browser_end->QuerySignalsState().peer_closed());
  unsetenv("KESTRUNE_SERVICE_HOST_TEST_MARK");
}

TEST_F(ServiceProcessHostTest, EndingsAreReportedWithTheirStatus) {
  struct Case {
    const char* mode;
    // 0: the child ends by itself; SIGTERM: Terminate(); SIGKILL: Kill().
    int ended_by;
    std::optional<base::TerminationStatus> status;  // unset: not reported
    // The exit code if the child exited, or the signal number if a signal ended it: "abort"
    // expects SIGABRT.
    int exit_code;
  };
  const Case cases[] = {
      {"exit", 0, std::nullopt, 0},
      {"sleep", SIGTERM, base::TERMINATION_STATUS_PROCESS_WAS_KILLED, SIGTERM},
      {"sleep", SIGKILL, base::TERMINATION_STATUS_PROCESS_WAS_KILLED, SIGKILL},
      {"abort", 0, base::TERMINATION_STATUS_PROCESS_CRASHED, SIGABRT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.ended_by);
    // The first case leaves one record in `ended` and none in `gone`. Without clearing, the
    // Recorder's size check would fail on the next child and WaitFor() would return on old
    // records.
    recorder_.gone.clear();
    recorder_.ended.clear();
    ServiceProcessHost::Options options = OptionsFor(c.mode);
    options.environment["CODE"] = "0";
    mojo::ScopedMessagePipeHandle browser_end;
    scoped_refptr<ServiceProcessHandle> handle =
        Launch(std::move(options), &browser_end);
    ASSERT_TRUE(handle);
    if (c.ended_by == SIGTERM) {
      // The script replaces itself with sleep through exec, so the signal goes to the sleeping
      // process itself and leaves no orphan behind.
      EXPECT_TRUE(handle->Terminate());
    } else if (c.ended_by == SIGKILL) {
      EXPECT_TRUE(handle->Kill());
    }
    // Every ending is told as such, a clean exit included.
    WaitFor(recorder_.ended, 1);
    ASSERT_EQ(1u, recorder_.ended.size());
    EXPECT_EQ(handle, recorder_.ended[0].first.handle);
    EXPECT_EQ(c.exit_code, recorder_.ended[0].second.exit_code);
    EXPECT_TRUE(ServiceProcessHost::GetRunningProcessInfo().empty());
    if (c.status) {
      // Returns at once, since both reports of an abnormal end are made in the same task.
      WaitForGone(1);
      EXPECT_EQ(*c.status, recorder_.gone[0].second.status);
      EXPECT_EQ(c.exit_code, recorder_.gone[0].second.exit_code);
    } else {
      // A clean exit is not reported as gone.
      base::RunLoop().RunUntilIdle();
      EXPECT_TRUE(recorder_.gone.empty());
    }
    EXPECT_TRUE(handle->has_exited());
    EXPECT_FALSE(handle->Terminate());
    EXPECT_FALSE(handle->Kill());
  }
}

// A missing working directory makes the start fail on the IO thread. No handle comes back, so
// nothing is recorded or posted, and destroying the job closes the child's end of the pipe.
TEST_F(ServiceProcessHostTest, FailedLaunchClosesTheServicePipe) {
  ServiceProcessHost::Options options = OptionsFor("exit");
  options.current_directory = dir_.GetPath().Append("missing");
  bool launched = false;
  options.process_callback = base::BindOnce(
      [](bool* launched, const base::Process&,
         scoped_refptr<ServiceProcessHandle>) { *launched = true; },
      &launched);
  mojo::MessagePipe pipe;
  ServiceProcessHost::Launch(
      mojo::GenericPendingReceiver(kServiceName, std::move(pipe.handle1)),
      std::move(options));
  // The order matters: the IO thread attempts the launch and would post the launched callback,
  // which the UI loop must then get a chance to run.
  environment_.RunIOThreadUntilIdle();
  base::RunLoop().RunUntilIdle();
  EXPECT_FALSE(launched);
  EXPECT_TRUE(pipe.handle0->QuerySignalsState().peer_closed());
  EXPECT_TRUE(ServiceProcessHost::GetRunningProcessInfo().empty());
}

// Shares one descriptor it keeps and gives one away, with every child.
class SharingBrowserClient : public ContentBrowserClient {
 public:
  void GetAdditionalMappedFilesForChildProcess(
      const base::CommandLine& command_line,
      int child_process_id,
      PosixFileDescriptorInfo* mappings) override {
    child_type = command_line.GetSwitchValueASCII("type");
    mappings->Share(0, kept);
    // Moving empties `given`, so one client can give it to one child only.
    mappings->Transfer(7, std::move(given));
  }

  // Not owned: the test's own ScopedFD keeps it open.
  int kept = -1;
  base::ScopedFD given;
  std::string child_type;
};

// Does a single read of up to 63 bytes, blocking while the pipe is empty and has a writer. An
// empty result means end of file.
std::string ReadSome(int fd) {
  char buffer[64] = {};
  const ssize_t n = read(fd, buffer, sizeof(buffer) - 1);
  return n < 0 ? "error" : std::string(buffer, static_cast<size_t>(n));
}

TEST_F(ServiceProcessHostTest, EmbedderFilesArriveAboveTheLaunchsOwn) {
  int kept[2], given[2], own[2];
  // Close-on-exec keeps the original descriptors out of the child, which then holds only the
  // copies mapped for it.
  ASSERT_EQ(0, pipe2(kept, O_CLOEXEC));
  ASSERT_EQ(0, pipe2(given, O_CLOEXEC));
  ASSERT_EQ(0, pipe2(own, O_CLOEXEC));
  base::ScopedFD kept_read(kept[0]), kept_write(kept[1]);
  base::ScopedFD given_read(given[0]), own_read(own[0]);
  SharingBrowserClient client;
  client.kept = kept_write.get();
  client.given = base::ScopedFD(given[1]);
  ScopedContentBrowserClient scoped_client(&client);

  ServiceProcessHost::Options options = OptionsFor("shared");
  options.fds_to_remap.emplace_back(base::ScopedFD(own[1]), 5);
  mojo::ScopedMessagePipeHandle browser_end;
  ASSERT_TRUE(Launch(std::move(options), &browser_end));
  // Waits on `ended`, since the script finishes with a successful echo and a clean exit is not
  // reported as gone.
  WaitFor(recorder_.ended, 1);

  EXPECT_EQ("utility", client.child_type);
  // After the service pipe (3) and the caller's own (5), and the child is
  // told which is where.
  const std::string args = Read("args");
  // Each pair is key:descriptor. With 5 the highest taken, key 0 lands on 6 and key 7 on 7. The
  // surrounding newlines make the whole argument match.
  EXPECT_NE(std::string::npos, args.find("\n--shared-files=0:6,7:7\n"))
      << args;
  EXPECT_EQ("remapped\n", ReadSome(own_read.get()));
  EXPECT_EQ("shared-6\n", ReadSome(kept_read.get()));
  EXPECT_EQ("shared-7\n", ReadSome(given_read.get()));
  // The given one went with the child; the shared one is still the
  // browser's, for the next child.
  EXPECT_EQ("", ReadSome(given_read.get()));
  ASSERT_EQ(1, write(kept_write.get(), "k", 1));
  EXPECT_EQ("k", ReadSome(kept_read.get()));
}

}  // namespace
}  // namespace content

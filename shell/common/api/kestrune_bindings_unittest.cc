/*
 * Checks the `process` methods by running JavaScript in a real Node environment and comparing the
 * text of each result. The fixture creates the environment, then the bindings on the same loop,
 * and installs them before a test body starts. Several tests change state that belongs to the
 * whole process, such as the readiness check, resource limits and a signal action, and put it back
 * before they end. Files go to a temporary directory of the fixture, and the crash test runs its
 * call in a child process.
 */
#include "shell/common/api/kestrune_bindings.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <memory>
#include <string>
#include <string_view>

#include "base/files/file_enumerator.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/functional/bind.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/application_readiness.h"
#include "shell/common/process_util.h"
#include "shell/common/test_support/node_test_environment.h"

namespace kestrune {
namespace {

// Holds one environment with one set of bindings installed on its `process`. Tests that need
// another loop or process type make further bindings and call Install again, which overwrites the
// methods of the same names.
class KestruneBindingsTest : public gin::V8Test {
 protected:
  void SetUp() override {
    // The base fixture goes first because isolate(), loop() and platform() come from it and are
    // used in the next steps.
    gin::V8Test::SetUp();
    node_env_ = std::make_unique<test::TestNodeEnvironment>(isolate(), loop(),
                                                            platform());
    bindings_ = std::make_unique<KestruneBindings>(loop());
    Install(bindings_.get());
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
  }

  void TearDown() override {
    // Teardown runs in the reverse order of setup: the bindings go while their loop still exists,
    // and the environment goes before the base fixture takes down the isolate.
    bindings_.reset();
    node_env_.reset();
    gin::V8Test::TearDown();
  }

  // Installs the methods on the environment's `process`, as environment
  // creation does.
  void Install(KestruneBindings* bindings) {
    v8::HandleScope handle_scope(isolate());
    v8::Local<v8::Context> context = node_env_->context();
    // InstallOnProcess expects the context that owns `process` to be the current one, so it is
    // entered here.
    v8::Context::Scope context_scope(context);
    v8::Local<v8::Value> process;
    ASSERT_TRUE(context->Global()
                    ->Get(context, gin::StringToV8(isolate(), "process"))
                    .ToLocal(&process));
    // This has to come before As, which casts the handle and does no conversion.
    ASSERT_TRUE(process->IsObject());
    bindings->InstallOnProcess(isolate(), process.As<v8::Object>());
  }

  // Results come back as text, which is why the expectations compare with "true" or "0" and not
  // with booleans or numbers.
  std::string Run(std::string_view source) { return node_env_->Run(source); }

  // Runs `source`, which must set globalThis.settled when its promise
  // settles, then the microtasks, and returns the settled text.
  std::string RunAndSettle(std::string_view source) {
    // Resetting the marker first keeps the outcome of an earlier call from passing as the outcome
    // of this one.
    Run(std::string("globalThis.settled = 'pending';") + std::string(source));
    // Promise callbacks run as microtasks, so the checkpoint gives them the chance to set the
    // marker before it is read.
    isolate()->PerformMicrotaskCheckpoint();
    return Run("globalThis.settled");
  }

  // A JavaScript string literal for a path.
  static std::string Quote(const base::FilePath& path) {
    // Nothing is escaped, so the path must not contain a single quote, a backslash or a line
    // break.
    return "'" + path.value() + "'";
  }

  std::unique_ptr<test::TestNodeEnvironment> node_env_;
  std::unique_ptr<KestruneBindings> bindings_;
  // The directory and what the tests wrote into it are deleted when the fixture is destroyed.
  base::ScopedTempDir temp_dir_;
};

// The unit checks use figures that stay the same between two readings. The heap limit and total
// memory are compared with Node's byte figures, so a limit of 2097152 bytes has to show as 2048.
// Figures that move, such as used heap or free memory, are tested just for sign and order.
TEST_F(KestruneBindingsTest, DiagnosticMethodsHaveTheirShapeAndUnits) {
  struct Case {
    const char* method;
    // Evaluates to true when the result is right.
    const char* check;
  } cases[] = {
      {"getHeapStatistics",
       "(() => { const s = process.getHeapStatistics();"
       "  const keys = ['totalHeapSize', 'totalHeapSizeExecutable',"
       "    'totalPhysicalSize', 'totalAvailableSize', 'usedHeapSize',"
       "    'heapSizeLimit', 'mallocedMemory', 'peakMallocedMemory'];"
       "  const v8s = require('v8').getHeapStatistics();"
       "  return keys.every(k => typeof s[k] === 'number' &&"
       "                         Number.isInteger(s[k])) &&"
       "    typeof s.doesZapGarbage === 'boolean' &&"
       "    s.usedHeapSize > 0 && s.usedHeapSize <= s.totalHeapSize &&"
       // Kilobytes: the limit is fixed, so it matches Node's byte figure.
       "    s.heapSizeLimit === Math.floor(v8s.heap_size_limit / 1024); })()"},
      {"getSystemMemoryInfo",
       "(() => { const m = process.getSystemMemoryInfo();"
       "  return ['total', 'free', 'swapTotal', 'swapFree'].every("
       "      k => Number.isInteger(m[k]) && m[k] >= 0) &&"
       "    m.total > 0 && m.free > 0 && m.free <= m.total &&"
       "    m.swapFree <= m.swapTotal &&"
       "    m.total === require('os').totalmem() / 1024; })()"},
      {"getSystemVersion",
       "process.getSystemVersion() === require('os').release()"},
      {"getCreationTime",
       "(() => { const t = process.getCreationTime();"
       "  const bootTime = Date.now() - require('os').uptime() * 1000;"
       // Whole seconds of boot time and clock ticks: allow a little slack.
       "  return typeof t === 'number' && t >= bootTime - 2000 &&"
       "    t <= Date.now() + 1000; })()"},
      {"getBlinkMemoryInfo",
       "(() => { const b = process.getBlinkMemoryInfo();"
       "  return Object.keys(b).sort().join() === 'allocated,total' &&"
       "    typeof b.allocated === 'number' && typeof b.total === 'number';"
       "})()"},
      {"getCPUUsage",
       "(() => { const c = process.getCPUUsage();"
       "  return Object.keys(c).sort().join() ==="
       "      'idleWakeupsPerSecond,percentCPUUsage' &&"
       "    typeof c.percentCPUUsage === 'number' &&"
       "    Number.isInteger(c.idleWakeupsPerSecond); })()"},
  };
  for (const Case& c : cases) {
    // The rows share the same two expectations, so the trace is what names the failing method.
    SCOPED_TRACE(c.method);
    EXPECT_EQ(Run(std::string("typeof process.") + c.method), "function");
    EXPECT_EQ(Run(c.check), "true");
  }
}

TEST_F(KestruneBindingsTest, GetIOCountersCountsTheProcessesReads) {
  if (Run("Object.keys(process.getIOCounters()).length") == "0") {
    // No per-process I/O accounting here; the empty object is the answer.
    GTEST_SKIP() << "/proc/self/io is not readable";
  }
  const base::FilePath file = temp_dir_.GetPath().Append("data");
  // The file holds 262144 bytes, a known amount that the read below must add to the transfer
  // counter.
  ASSERT_TRUE(base::WriteFile(file, std::string(256 * 1024, 'x')));
  EXPECT_EQ(Run("(() => { const keys = ['readOperationCount',"
                "  'writeOperationCount', 'otherOperationCount',"
                "  'readTransferCount', 'writeTransferCount',"
                "  'otherTransferCount'];"
                "  const io = process.getIOCounters();"
                "  return Object.keys(io).sort().join() === keys.sort().join()"
                "    && keys.every(k => Number.isInteger(io[k])); })()"),
            "true");
  // Both readings are taken in one script with the file read between them. The bound is a minimum
  // because other reads by the process in that interval are counted too.
  EXPECT_EQ(Run("(() => { const before = process.getIOCounters();"
                "  require('fs').readFileSync(" +
                Quote(file) +
                ");"
                "  const after = process.getIOCounters();"
                "  return after.readTransferCount - before.readTransferCount"
                "      >= 256 * 1024 &&"
                "    after.readOperationCount > before.readOperationCount;"
                "})()"),
            "true");
}

TEST_F(KestruneBindingsTest, GetCPUUsageMeasuresSinceThePreviousCall) {
  // The object's figures start when it is made, so the first call has no
  // interval yet.
  EXPECT_EQ(Run("process.getCPUUsage().percentCPUUsage"), "0");
  // Spend some CPU time (measured as CPU time, not wall time), then ask
  // again: the work since the first call shows.
  EXPECT_EQ(Run("(() => { const start = process.cpuUsage();"
                "  let x = 0;"
                "  while (process.cpuUsage(start).user < 100000) x += "
                "Math.sqrt(x + 1);"
                "  return process.getCPUUsage().percentCPUUsage > 0; })()"),
            "true");
}

TEST_F(KestruneBindingsTest, WrongArgumentTypesThrow) {
  // The value 1.5 is a number but not an integer, so this row shows that the argument is refused
  // and not cut down to 1.
  for (const char* call :
       {"process.takeHeapSnapshot(42)", "process.takeHeapSnapshot()",
        "process.setFdLimit('many')", "process.setFdLimit(1.5)"}) {
    SCOPED_TRACE(call);
    // The value of the try statement is the result of the script: 'no throw' if the call returns,
    // otherwise whether the error is a TypeError.
    EXPECT_EQ(Run(std::string("try { ") + call +
                  "; 'no throw' } catch (e) { e instanceof TypeError }"),
              "true");
  }
}

TEST_F(KestruneBindingsTest, GetProcessMemoryInfoFollowsReadiness) {
  // On success the marker is the sorted key list followed directly by the outcome of the value
  // checks, hence the expected text ending in `]true`. The bound on `private` leaves 1024 * 1024
  // KB, one gigabyte, of slack.
  constexpr char kCall[] =
      "process.getProcessMemoryInfo().then("
      "  v => { globalThis.settled = JSON.stringify(Object.keys(v).sort()) +"
      "    (Object.values(v).every(Number.isInteger) && v.residentSet > 0 &&"
      "     v.private > 0 && v.private <= v.residentSet + 1024 * 1024 &&"
      // Kilobytes: the resident set is near Node's byte figure / 1024.
      "     Math.abs(v.residentSet - process.memoryUsage().rss / 1024) <"
      "       v.residentSet / 2); },"
      "  e => { globalThis.settled = 'rejected: ' + e.message; });";
  constexpr char kNotReady[] =
      "rejected: Memory Info is available only after app ready";

  // No check at all counts as not ready.
  EXPECT_EQ(RunAndSettle(kCall), kNotReady);

  // The check below keeps a pointer to this local, so changing the variable is enough to change
  // its answer. The check must be removed before the variable goes out of scope.
  bool ready = false;
  SetApplicationReadyCheck(
      base::BindRepeating([](const bool* ready) { return *ready; }, &ready));
  EXPECT_EQ(RunAndSettle(kCall), kNotReady);
  ready = true;
  EXPECT_EQ(RunAndSettle(kCall),
            "[\"private\",\"residentSet\",\"shared\"]true");
  // An empty callback removes the check, which restores the state at the start of the test and
  // drops the pointer to `ready`.
  SetApplicationReadyCheck(base::RepeatingCallback<bool()>());
  EXPECT_EQ(RunAndSettle(kCall), kNotReady);
}

TEST_F(KestruneBindingsTest, GetProcessMemoryInfoExistsOnlyInTheBrowser) {
  EXPECT_EQ(Run("typeof process.getProcessMemoryInfo"), "function");
  for (const char* type : {"renderer", "utility"}) {
    SCOPED_TRACE(type);
    // The type must be overridden before Install, since that is when the browser check is made.
    // The override ends with each pass of the loop.
    ScopedProcessTypeForTesting scoped_type(type);
    // SetUp installed this method as the browser process. Left in place, it would hide whether the
    // second installation added one.
    Run("delete process.getProcessMemoryInfo");
    KestruneBindings other(loop());
    Install(&other);
    EXPECT_EQ(Run("typeof process.getProcessMemoryInfo"), "undefined");
    // The rest of the common set is still there.
    EXPECT_EQ(Run("typeof process.getCPUUsage"), "function");
  }
}

TEST_F(KestruneBindingsTest, TakeHeapSnapshotWritesJson) {
  const base::FilePath path = temp_dir_.GetPath().Append("a.heapsnapshot");
  // An existing file is replaced, keeping its permission bits.
  ASSERT_TRUE(base::WriteFile(path, "old"));
  // chmod is not subject to the umask, so the starting mode is exactly 0644 whatever the file was
  // created with.
  ASSERT_EQ(chmod(path.value().c_str(), 0644), 0);

  EXPECT_EQ(Run("process.takeHeapSnapshot(" + Quote(path) + ")"), "true");
  // Parsing the whole file also catches a snapshot that was cut short, because incomplete JSON
  // makes JSON.parse throw.
  EXPECT_EQ(Run("(() => { const s = JSON.parse(require('fs').readFileSync(" +
                Quote(path) +
                ", 'utf8'));"
                "  return typeof s.snapshot === 'object' &&"
                "    Array.isArray(s.nodes) && s.nodes.length > 0; })()"),
            "true");
  struct stat info;
  ASSERT_EQ(stat(path.value().c_str(), &info), 0);
  // st_mode also carries the file type; the mask keeps the permission bits alone.
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  // Nothing but the snapshot is left in the directory.
  base::FileEnumerator files(temp_dir_.GetPath(), false,
                             base::FileEnumerator::FILES);
  int count = 0;
  for (base::FilePath name = files.Next(); !name.empty(); name = files.Next())
    ++count;
  EXPECT_EQ(count, 1);
}

TEST_F(KestruneBindingsTest, TakeHeapSnapshotFailsWithoutTouchingFiles) {
  const base::FilePath missing_dir =
      temp_dir_.GetPath().Append("missing").Append("x.heapsnapshot");
  EXPECT_EQ(Run("process.takeHeapSnapshot(" + Quote(missing_dir) + ")"),
            "false");
  // The missing parent must not have been created on the way to failing.
  EXPECT_FALSE(base::PathExists(missing_dir.DirName()));

  const base::FilePath dir = temp_dir_.GetPath().Append("dir");
  ASSERT_TRUE(base::CreateDirectory(dir));
  // A path that names a directory can't be replaced by a snapshot, and the directory has to
  // survive the attempt.
  EXPECT_EQ(Run("process.takeHeapSnapshot(" + Quote(dir) + ")"), "false");
  EXPECT_TRUE(base::DirectoryExists(dir));

  EXPECT_EQ(Run("process.takeHeapSnapshot('')"), "false");
}

TEST_F(KestruneBindingsTest, FailedSnapshotKeepsTheExistingFile) {
  const base::FilePath path = temp_dir_.GetPath().Append("keep.heapsnapshot");
  ASSERT_TRUE(base::WriteFile(path, "precious"));

  // Let the snapshot fail part-way: writes beyond 4 KB are refused (EFBIG
  // instead of a signal while SIGXFSZ is ignored).
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore = {}, saved_action;
  ignore.sa_handler = SIG_IGN;
  // The signal is ignored before the limit is lowered, because the default action of SIGXFSZ ends
  // the process.
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &saved_action), 0);
  struct rlimit small = saved;
  // Lowering the soft limit alone leaves the hard limit in place, so the old value can be set
  // again without privileges.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string result =
      Run("process.takeHeapSnapshot(" + Quote(path) + ")");
  // The limit is raised before the signal action comes back, so no write meets the small limit
  // with the default action in force. Both are restored before the checks.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  ASSERT_EQ(sigaction(SIGXFSZ, &saved_action, nullptr), 0);

  EXPECT_EQ(result, "false");
  std::string contents;
  ASSERT_TRUE(base::ReadFileToString(path, &contents));
  EXPECT_EQ(contents, "precious");
  // The partial data went away with the failure.
  base::FileEnumerator files(temp_dir_.GetPath(), false,
                             base::FileEnumerator::FILES);
  int count = 0;
  for (base::FilePath name = files.Next(); !name.empty(); name = files.Next())
    ++count;
  EXPECT_EQ(count, 1);
}

TEST_F(KestruneBindingsTest, SetFdLimitRaisesTheSoftLimitUpToTheHardLimit) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The hard limit needs room for the 768 used below. It must also leave space for adding 1000 and
  // still fit an int: 0x7fff0000 + 1000 is 2147419112, below the maximum of 2147483647.
  if (saved.rlim_max == RLIM_INFINITY || saved.rlim_max < 1024 ||
      saved.rlim_max > 0x7fff0000) {
    GTEST_SKIP() << "needs a finite hard limit of at least 1024";
  }
  struct rlimit low = saved;
  // A known soft limit of 512 makes the first request, for 768, a real increase.
  low.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);

  const auto soft_limit = [] {
    struct rlimit now;
    getrlimit(RLIMIT_NOFILE, &now);
    return now.rlim_cur;
  };
  const std::string above_hard = std::to_string(saved.rlim_max + 1000);
  // The rows build on each other: the 768 set by the first is what the next two must leave alone.
  // With a hard limit of 4096 the last row asks for 5096 and expects 4096.
  struct Case {
    std::string argument;
    rlim_t expected_soft;
  } cases[] = {
      {"768", 768},                  // raised
      {"600", 768},                  // never lowered
      {"-5", 768},                   // nothing to raise to
      {above_hard, saved.rlim_max},  // capped at the hard limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(Run("process.setFdLimit(" + c.argument + ")"), "undefined");
    EXPECT_EQ(soft_limit(), c.expected_soft);
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

TEST_F(KestruneBindingsTest, ActivateUvLoopRunsTicksQueuedOutsideCallbacks) {
  // Bindings on a loop of their own: the environment's loop also runs
  // platform tasks, and any of those would drain the tick queue as well.
  uv_loop_t own_loop;
  ASSERT_EQ(uv_loop_init(&own_loop), 0);
  auto bindings = std::make_unique<KestruneBindings>(&own_loop);
  // This replaces the methods from SetUp, so process.activateUvLoop now acts on own_loop.
  Install(bindings.get());

  Run("globalThis.ticks = 0; process.nextTick(() => ++globalThis.ticks);");
  // A pass of the loop without activation must leave the tick queued. This shows that the later
  // drain comes from the activation and not from running the loop.
  uv_run(&own_loop, UV_RUN_NOWAIT);
  EXPECT_EQ(Run("globalThis.ticks"), "0");

  // The calls just ask for a drain: the counter is still 0 until the loop runs. Asking twice
  // before that run has to be accepted as well.
  Run("process.activateUvLoop(); process.activateUvLoop();");
  EXPECT_EQ(Run("globalThis.ticks"), "0");
  uv_run(&own_loop, UV_RUN_NOWAIT);
  EXPECT_EQ(Run("globalThis.ticks"), "1");

  bindings.reset();
  // libuv finishes closing handles during a loop run, so one more pass is needed after the
  // bindings are gone. uv_loop_close returns UV_EBUSY while handles remain.
  uv_run(&own_loop, UV_RUN_NOWAIT);
  EXPECT_EQ(uv_loop_close(&own_loop), 0);
}

TEST_F(KestruneBindingsTest, MethodsOutlivingTheirBindingsAreHarmless) {
  // The function stays on `process` after this, but its weak pointer is now null, so the call
  // returns without reaching an activator.
  bindings_.reset();
  EXPECT_EQ(Run("process.activateUvLoop(); 'ok'"), "ok");
}

using KestruneBindingsDeathTest = KestruneBindingsTest;

TEST_F(KestruneBindingsDeathTest, CrashEndsTheProcessByASignal) {
  // The threadsafe style runs the test again in a newly started process. A plain fork would carry
  // over just the calling thread, without the other threads of the V8 platform.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // WIFSIGNALED is true for death by a signal and false for an exit with a status code, so an
  // orderly exit would fail here.
  EXPECT_EXIT(
      Run("process.crash()"), [](int status) { return WIFSIGNALED(status); },
      "");
}

}  // namespace
}  // namespace kestrune

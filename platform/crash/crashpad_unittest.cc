/*
 * Checks crash handling from the outside: a test forks a child with RunInChild(), the child
 * registers a TestCrashReporterClient, calls InitializeCrashpad() and crashes or exits, and the
 * parent judges the wait status and the files left on disk. Failed expectations inside a child
 * cannot reach the parent's test result, so children report trouble through
 * _exit(kChildSetupFailed). The parent creates the temporary directory before forking, which gives
 * both processes the same paths. Wait statuses are checked before dumps are read, because the
 * dumps mean little if the child ended some other way.
 */
#include "crash/crashpad.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/posix/global_descriptors.h"
#include "components/crash/core/common/crash_key.h"
#include "crash/crash_dump.h"
#include "crash/crash_reporter_client.h"
#include "crash/handler_socket.h"
#include "crash/test_support/crash_test_util.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

using test::kChildSetupFailed;
using test::ListDumps;
using test::ListEntries;
using test::RunInChild;
using test::TestCrashReporterClient;

// Everything below runs in forked children: the handler is never installed
// in the test process itself.

volatile uintptr_t g_bad_address = 16;
// Volatile, so the compiler has to load it on each call and cannot conclude that Recurse() never
// ends.
volatile bool g_keep_recursing = true;

// A signal sent by raise() has no faulting address, so this case carries 0 in the table and the
// address check is skipped for it.
void RaiseSegv() {
  raise(SIGSEGV);
}

void Abort() {
  abort();
}

void WriteToBadAddress() {
  *reinterpret_cast<volatile int*>(g_bad_address) = 1;
}

// The signal depends on the architecture: on x86-64 the builtin becomes an illegal instruction
// (SIGILL), while the table expects SIGTRAP elsewhere.
void Trap() {
  __builtin_trap();
}

// Every level keeps at least 1 KiB of volatile frame alive, and the addition after the inner call
// prevents a tail call from reusing it. A stack of 8 MiB is therefore used up in fewer than 8192
// levels.
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (g_keep_recursing)
    return Recurse(depth + 1) + frame[0];
  return 0;
}

void OverflowStack() {
  Recurse(0);
}

// Gives nothing for no dump, for several dumps and for one that cannot be read, so asserting on
// the result also checks the count.
std::optional<CrashDump> OnlyDump(const base::FilePath& dir) {
  std::vector<base::FilePath> dumps = ListDumps(dir);
  if (dumps.size() != 1)
    return std::nullopt;
  return ReadCrashDumpFile(dumps[0]);
}

// One row of the parameterised test. The crash function runs in the child and has to end it: if it
// returned, RunInChild() would exit with kChildDidNotCrash and the WIFSIGNALED assertion would
// fail. The signal number is compared with both the wait status and the dump.
struct CrashCase {
  const char* name;
  void (*crash)();
  int signo;
  // The faulting address the dump must name, when the case has one.
  uintptr_t fault_address;
};

// Found by gtest through argument-dependent lookup, so that failures show the case name instead of
// the raw bytes of the struct.
void PrintTo(const CrashCase& c, std::ostream* os) {
  *os << c.name;
}

class CrashHandlerTest : public testing::TestWithParam<CrashCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_dir_.CreateUniqueTempDir()); }
  // Just a path: the fixture does not create the directory, so the code under test has to.
  base::FilePath database() const { return temp_dir_.GetPath().Append("db"); }

  // Deleted by the parent's destructor. Children leave through _exit() or a signal, which run no
  // destructors, so they do not remove the directory while the parent still needs it.
  base::ScopedTempDir temp_dir_;
};

TEST_P(CrashHandlerTest, CrashLeavesOneCompleteDumpAndStillDiesBySignal) {
  const CrashCase& c = GetParam();
  const base::FilePath db = database();
  pid_t child = 0;
  std::optional<int> status = RunInChild(
      [&] {
        // Not deleted: the client has to stay valid until the signal ends the child.
        auto* client = new TestCrashReporterClient(db);
        client->annotations = {{"_productName", "My App"}, {"_version", "4.5"}};
        SetCrashReporterClient(client);
        static CrashKeyString<8> limited("crash-test-limited");
        // Thirteen characters go into a key of eight, so the dump must hold "01234567".
        limited.Set("0123456789abc");
        // The limit is recorded by key name. The dump has to report 8 for this key and 0 for the
        // later one, which gets no limit.
        SetCrashKeyLengthLimit("crash-test-limited", 8);
        if (!InitializeCrashpad(false, "renderer"))
          _exit(kChildSetupFailed);
        // Set after installation; reaches the dump through the snapshot.
        static CrashKeyString<64> late("crash-test-late");
        // The space, percent sign and newline have to come back from the dump file unchanged,
        // whatever encoding the file uses.
        late.Set("a b%c\nd");
        UpdateCrashKeySnapshot();
        c.crash();
      },
      &child);
  ASSERT_TRUE(status);
  // Death by the original signal, not an exit code, shows that the handler passes the crash on
  // after writing its dump, so whoever waits for the process still learns the real cause.
  ASSERT_TRUE(WIFSIGNALED(*status)) << test::DescribeWaitStatus(*status);
  EXPECT_EQ(c.signo, WTERMSIG(*status));

  const base::FilePath pending = db.Append("pending");
  std::vector<base::FilePath> dumps = ListDumps(pending);
  ASSERT_EQ(1u, dumps.size());
  // No half-written leftovers beside it.
  EXPECT_EQ(std::vector<std::string>{dumps[0].BaseName().value()},
            ListEntries(pending));

  std::optional<CrashDump> dump = ReadCrashDumpFile(dumps[0]);
  ASSERT_TRUE(dump);
  EXPECT_TRUE(dump->complete);
  // The file name without its extension is the dump's id, so a file can be matched to its
  // contents.
  EXPECT_EQ(dumps[0].BaseName().RemoveExtension().value(), dump->id);
  EXPECT_EQ("renderer", dump->process_type);
  EXPECT_EQ(child, dump->pid);
  EXPECT_EQ(c.signo, dump->signal);
  EXPECT_FALSE(dump->time.is_null());
  // Zero stands for "no address to compare". BadWrite is the row that gets here, with 16.
  if (c.fault_address) {
    EXPECT_EQ(c.fault_address, dump->fault_address);
  }
  EXPECT_FALSE(dump->backtrace.empty());

  const CrashDump::CrashKey* limited = dump->FindCrashKey("crash-test-limited");
  ASSERT_TRUE(limited);
  EXPECT_EQ("01234567", limited->value);
  EXPECT_EQ(8u, limited->limit);
  const CrashDump::CrashKey* late = dump->FindCrashKey("crash-test-late");
  ASSERT_TRUE(late);
  EXPECT_EQ("a b%c\nd", late->value);
  EXPECT_EQ(0u, late->limit);

  // Product and version come from the client's GetProductNameAndVersion(). The underscore
  // annotations below must appear beside them, not replace them.
  EXPECT_EQ("TestProduct", dump->FindAnnotation("prod"));
  EXPECT_EQ("1.2.3", dump->FindAnnotation("ver"));
  EXPECT_EQ("Linux", dump->FindAnnotation("plat"));
  EXPECT_EQ("My App", dump->FindAnnotation("_productName"));
  EXPECT_EQ("4.5", dump->FindAnnotation("_version"));
}

INSTANTIATE_TEST_SUITE_P(
    CrashSignals,
    CrashHandlerTest,
    testing::Values(CrashCase{"RaisedSegv", RaiseSegv, SIGSEGV, 0},
                    CrashCase{"Abort", Abort, SIGABRT, 0},
                    CrashCase{"BadWrite", WriteToBadAddress, SIGSEGV, 16},
#if defined(__x86_64__)
                    CrashCase{"Trap", Trap, SIGILL, 0},
#else
                    CrashCase{"Trap", Trap, SIGTRAP, 0},
#endif
                    // Needs the alternate signal stack.
                    CrashCase{"StackOverflow", OverflowStack, SIGSEGV, 0}),
    [](const testing::TestParamInfo<CrashCase>& info) {
      // Becomes the last part of the test name, as in ".../BadWrite", so each case name must be
      // unique and limited to characters gtest accepts there.
      return std::string(info.param.name);
    });

class CrashHandlerSetupTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_dir_.CreateUniqueTempDir()); }
  // Tests that tell one process's dumps from another's need several directories, so the name is a
  // parameter here. Nothing is created on disk.
  base::FilePath Dir(const char* name) const {
    return temp_dir_.GetPath().Append(name);
  }

  base::ScopedTempDir temp_dir_;
};

TEST_F(CrashHandlerSetupTest, ProcessTypeThatDoesNotReportWritesNothing) {
  const base::FilePath db = Dir("db");
  std::optional<int> status = RunInChild([&] {
    SetCrashReporterClient(new TestCrashReporterClient(db));
    // The client's EnableBreakpadForProcess() returns false for this type, so installation has to
    // fail. The signal below then takes its default action, and not even the "pending" directory
    // may appear.
    if (InitializeCrashpad(false, "relauncher"))
      _exit(kChildSetupFailed);
    raise(SIGSEGV);
  });
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status)) << test::DescribeWaitStatus(*status);
  EXPECT_EQ(SIGSEGV, WTERMSIG(*status));
  EXPECT_FALSE(base::PathExists(db.Append("pending")));
}

TEST_F(CrashHandlerSetupTest, NoClientOrNoDatabaseIsRefused) {
  std::optional<int> status = RunInChild([&] {
    SetCrashReporterClient(nullptr);
    if (InitializeCrashpad(true, ""))
      _exit(kChildSetupFailed);
    // A client without a dump location.
    SetCrashReporterClient(new TestCrashReporterClient(base::FilePath()));
    if (InitializeCrashpad(true, "") || IsCrashpadInitialized())
      _exit(kChildSetupFailed);
    // Both start at 0 so that the comparison with -1 proves the failing call wrote to them.
    int fd = 0;
    pid_t pid = 0;
    if (GetHandlerSocket(&fd, &pid) || fd != -1 || pid != -1)
      _exit(kChildSetupFailed);
    _exit(0);
  });
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << test::DescribeWaitStatus(*status);
}

TEST_F(CrashHandlerSetupTest, BrowserHandsItsSocketToChildren) {
  const base::FilePath db = Dir("db");
  std::optional<int> status = RunInChild([&] {
    SetCrashReporterClient(new TestCrashReporterClient(db));
    if (!InitializeCrashpad(true, ""))
      _exit(kChildSetupFailed);
    int fd = -1;
    pid_t pid = -1;
    // In the browser the handler belongs to the process itself, hence the comparison with its own
    // pid.
    if (!GetHandlerSocket(&fd, &pid) || pid != getpid() ||
        !internal::IsSocketDescriptor(fd)) {
      _exit(kChildSetupFailed);
    }
    // Only children it is handed to explicitly get it across exec.
    if (!(fcntl(fd, F_GETFD) & FD_CLOEXEC))
      _exit(kChildSetupFailed);
    raise(SIGBUS);
  });
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status)) << test::DescribeWaitStatus(*status);
  EXPECT_EQ(SIGBUS, WTERMSIG(*status));
  EXPECT_TRUE(base::DirectoryExists(db.Append("completed")));
  std::optional<CrashDump> dump = OnlyDump(db.Append("pending"));
  ASSERT_TRUE(dump);
  EXPECT_EQ("browser", dump->process_type);
  EXPECT_EQ(SIGBUS, dump->signal);
  EXPECT_EQ("SIGBUS", dump->signal_name);
}

// Exit code of the handler process when the number of announcements is not exactly one. A failing
// test shows it as "exited with 3".
constexpr int kNotAnnounced = 3;
// Incremented on the handler's thread and polled on the main one, hence atomic. The crashing
// process has its own copy from the fork, so counting there would go unnoticed.
std::atomic<int> g_dumps_announced{0};

void CountAnnouncedDump() {
  g_dumps_announced.fetch_add(1);
}

// A child that was handed `socket` installs its handler as a utility
// process and aborts.
void CrashAsUtilityChild(int socket, const base::FilePath& own_db) {
  // Has to happen before InitializeCrashpad(), as a launcher would have placed the socket before
  // the child started.
  base::GlobalDescriptors::GetInstance()->Set(kCrashDumpSignal, socket);
  // The fork inherits the test runner's command line, which has to go before Init() can install
  // this one.
  base::CommandLine::Reset();
  // The pid is an arbitrary value that merely has to come back from GetHandlerSocket() below. No
  // such process is needed.
  const char* argv[] = {"child", "--crashpad-handler-pid=4321"};
  base::CommandLine::Init(2, argv);
  SetCrashReporterClient(new TestCrashReporterClient(own_db));
  if (!InitializeCrashpad(false, "utility"))
    _exit(kChildSetupFailed);
  int handler_fd = -1;
  pid_t handler_pid = -1;
  // What it hands on to its own children: the same socket.
  if (!GetHandlerSocket(&handler_fd, &handler_pid) || handler_fd != socket ||
      handler_pid != 4321) {
    _exit(kChildSetupFailed);
  }
  abort();
}

TEST_F(CrashHandlerSetupTest, ChildWritesIntoTheHandlersDatabaseAndSaysSo) {
  const base::FilePath own_db = Dir("own");
  const base::FilePath handler_pending = Dir("handler-pending");
  ASSERT_TRUE(base::CreateDirectory(handler_pending));
  // The handler runs in a child of its own, so that its thread does not
  // outlive the test; the crashing process is its child.
  std::optional<int> status = RunInChild([&] {
    // Opened in the process that runs the handler thread and left open, since StartHandlerSocket()
    // does not take ownership and answers each request from it.
    const int dir_fd =
        open(handler_pending.value().c_str(), O_RDONLY | O_DIRECTORY);
    const int socket = internal::StartHandlerSocket(dir_fd, CountAnnouncedDump);
    if (socket < 0)
      _exit(kChildSetupFailed);
    // A plain fork without exec, so the child inherits the socket although it is close-on-exec.
    // The handler thread is not copied and keeps serving from the parent.
    std::optional<int> crashed =
        RunInChild([&] { CrashAsUtilityChild(socket, own_db); });
    if (!crashed || !WIFSIGNALED(*crashed) || WTERMSIG(*crashed) != SIGABRT)
      _exit(kChildSetupFailed);
    // The announcement arrives on the handler's thread.
    for (int round = 0; round < 6000 && g_dumps_announced.load() == 0; ++round)
      usleep(10 * 1000);
    // The wait above ends after at most 6000 rounds of 10 ms, about a minute. Zero means the
    // announcement never came, and more than one that a single crash was announced repeatedly.
    _exit(g_dumps_announced.load() == 1 ? 0 : kNotAnnounced);
  });
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << test::DescribeWaitStatus(*status);
  std::optional<CrashDump> dump = OnlyDump(handler_pending);
  ASSERT_TRUE(dump);
  EXPECT_EQ("utility", dump->process_type);
  // The child's own database must not even be created when the handler supplied a directory.
  EXPECT_FALSE(base::PathExists(own_db));
}

TEST_F(CrashHandlerSetupTest, ChildOfAGoneHandlerKeepsItsOwnDumps) {
  const base::FilePath own_db = Dir("own");
  std::optional<int> status = RunInChild([&] {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0)
      _exit(kChildSetupFailed);
    // With the peer closed, the request for a directory fails at once instead of waiting for a
    // reply, and the child has to fall back to its own database. GetHandlerSocket() must still
    // return the socket.
    close(ends[0]);
    CrashAsUtilityChild(ends[1], own_db);
  });
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status)) << test::DescribeWaitStatus(*status);
  EXPECT_EQ(SIGABRT, WTERMSIG(*status));
  std::optional<CrashDump> dump = OnlyDump(own_db.Append("pending"));
  ASSERT_TRUE(dump);
  EXPECT_EQ("utility", dump->process_type);
}

TEST_F(CrashHandlerSetupTest, DumpWithoutCrashingKeepsRunningWithNewIds) {
  const base::FilePath db = Dir("db");
  std::optional<int> status = RunInChild([&] {
    SetCrashReporterClient(new TestCrashReporterClient(db));
    if (DumpWithoutCrashing())  // Nothing installed yet.
      _exit(kChildSetupFailed);
    if (!InitializeCrashpad(false, "renderer"))
      _exit(kChildSetupFailed);
    static CrashKeyString<16> key("crash-test-dwc");
    key.Set("first");
    UpdateCrashKeySnapshot();
    if (!DumpWithoutCrashing())
      _exit(kChildSetupFailed);
    // The second dump must carry the new value, which needs a fresh snapshot. Two files with
    // different values show that neither dump overwrote the other.
    key.Set("second");
    UpdateCrashKeySnapshot();
    if (!DumpWithoutCrashing())
      _exit(kChildSetupFailed);
    _exit(0);
  });
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << test::DescribeWaitStatus(*status);

  std::vector<base::FilePath> dumps = ListDumps(db.Append("pending"));
  ASSERT_EQ(2u, dumps.size());
  std::vector<std::string> values;
  for (const base::FilePath& path : dumps) {
    std::optional<CrashDump> dump = ReadCrashDumpFile(path);
    ASSERT_TRUE(dump);
    EXPECT_EQ(0, dump->signal);
    EXPECT_EQ("none", dump->signal_name);
    ASSERT_TRUE(dump->FindCrashKey("crash-test-dwc"));
    values.push_back(dump->FindCrashKey("crash-test-dwc")->value);
  }
  // Dumps are listed by file name, which need not follow the order of writing, so the values are
  // sorted before comparing.
  std::sort(values.begin(), values.end());
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), values);
}

TEST_F(CrashHandlerSetupTest, ProcessOutOfDescriptorsStillWritesItsDumps) {
  const base::FilePath db = Dir("db");
  std::optional<int> status = RunInChild([&] {
    SetCrashReporterClient(new TestCrashReporterClient(db));
    if (!InitializeCrashpad(false, "renderer"))
      _exit(kChildSetupFailed);
    // Use up every descriptor the (lowered) limit allows.
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
      _exit(kChildSetupFailed);
    // Lowers the soft limit to at most 256 to keep the loop below short; a limit already under
    // that stays as it is.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
      _exit(kChildSetupFailed);
    while (dup(STDIN_FILENO) >= 0) {
    }
    // EMFILE proves the table is full. Any other error, such as a closed stdin, would leave free
    // descriptors and make the test meaningless.
    if (errno != EMFILE)
      _exit(kChildSetupFailed);
    // Once without crashing, then for real: the first must leave room for
    // the second.
    if (!DumpWithoutCrashing())
      _exit(kChildSetupFailed);
    abort();
  });
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status)) << test::DescribeWaitStatus(*status);
  EXPECT_EQ(SIGABRT, WTERMSIG(*status));

  std::vector<int> signals;
  for (const base::FilePath& path : ListDumps(db.Append("pending"))) {
    std::optional<CrashDump> dump = ReadCrashDumpFile(path);
    ASSERT_TRUE(dump);
    EXPECT_TRUE(dump->complete);
    signals.push_back(dump->signal);
  }
  std::sort(signals.begin(), signals.end());
  // Comparing the whole list also checks the count: one dump without a signal and one for the
  // abort.
  EXPECT_EQ((std::vector<int>{0, SIGABRT}), signals);
}

// Returning true claims the signal as handled; anything but SIGTRAP is left to the normal crash
// path.
bool HandleEveryTrap(int signo, siginfo_t* info, void* context) {
  return signo == SIGTRAP;
}

TEST_F(CrashHandlerSetupTest, FirstChanceHandlerCanResumeTheProcess) {
  const base::FilePath db = Dir("db");
  std::optional<int> status = RunInChild([&] {
    SetCrashReporterClient(new TestCrashReporterClient(db));
    if (!InitializeCrashpad(false, "renderer"))
      _exit(kChildSetupFailed);
    SetFirstChanceExceptionHandler(HandleEveryTrap);
    raise(SIGTRAP);  // Handled: execution goes on.
    // Reached only if raise() returned. An unclaimed SIGTRAP would have killed the child, and the
    // exit check in the parent would fail.
    _exit(0);
  });
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << test::DescribeWaitStatus(*status);
  EXPECT_TRUE(ListDumps(db.Append("pending")).empty());
}

}  // namespace
}  // namespace crash_reporter

/*
 * Tests ProcessSingleton at two levels: the notification text it builds and parses, purely in
 * memory, and the lock it keeps in a directory, with real symbolic links and child processes. The
 * lock tests share a fixture that gives each test a fresh temporary directory. Tests of someone
 * else's lock plant it first, call Notify to see how its holder is judged, and then look at
 * whether the links were removed or kept.
 */
#include "chrome/browser/process_singleton.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/functional/bind.h"
#include "base/strings/string_number_conversions.h"
#include "gtest/gtest.h"

namespace {

// gethostname may leave a cut-off name unterminated, so the last byte is kept out of its reach and
// stays zero from the initializer.
std::string HostName() {
  char host[256] = {};
  gethostname(host, sizeof(host) - 1);
  return host;
}

// Reads the link without following it, so it works for targets that are no files, such as a lock's
// host-pid text. A missing link gives an empty string.
std::string LinkTarget(const base::FilePath& link) {
  base::FilePath target;
  return base::ReadSymbolicLink(link, &target) ? target.value() : std::string();
}

struct Parsed {
  std::vector<std::string> argv;
  base::FilePath cwd;
  std::vector<uint8_t> data;
};

std::optional<Parsed> Parse(std::string_view message) {
  Parsed parsed;
  if (!ProcessSingleton::ParseMessage(message, &parsed.argv, &parsed.cwd,
                                      &parsed.data)) {
    return std::nullopt;
  }
  return parsed;
}

TEST(ProcessSingletonMessageTest, RoundTrips) {
  // The NUL bytes would end the data early if it were read up to a separator, so it has to be
  // carried by its length.
  const std::vector<uint8_t> data = {'a', 0, 'b', 0xff, 0};
  // The empty argument puts two separators side by side; a parser that skips empty pieces would
  // lose it.
  const std::vector<std::string> argv = {"/usr/bin/app", "", "with space",
                                         "--x=1"};
  // Empty data is a case of its own: the message then ends with the last argument and has no
  // length field.
  for (const std::vector<uint8_t>& with : {std::vector<uint8_t>(), data}) {
    const std::string message =
        ProcessSingleton::BuildMessage(base::FilePath("/home/u"), argv, with);
    std::optional<Parsed> parsed = Parse(message);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(argv, parsed->argv);
    EXPECT_EQ(base::FilePath("/home/u"), parsed->cwd);
    EXPECT_EQ(with, parsed->data);
  }
  // The wire form, byte for byte.
  EXPECT_EQ(std::string("START\0/w\0" "2\0a\0b\0" "3\0xyz", 20),
            ProcessSingleton::BuildMessage(base::FilePath("/w"), {"a", "b"},
                                           {'x', 'y', 'z'}));
}

TEST(ProcessSingletonMessageTest, RefusesWhatIsNotOneNotification) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NULs in the string's length. The literals are split before a
  // digit because \0 followed by 1 would be read as the single octal escape \01.
  const std::string refused[] = {
      ""s,
      "START"s,
      "START\0"s,
      "STARTX\0/w\0" "1\0a"s,
      "start\0/w\0" "1\0a"s,
      "START\0/w"s,                     // no count
      "START\0/w\0"s,                   // empty count
      "START\0/w\0" "0\0"s,             // no program
      "START\0/w\0" "1"s,               // no argument after the count
      "START\0/w\0" "-1\0a"s,
      "START\0/w\0" "1x\0a"s,
      "START\0/w\0" "+1\0a"s,
      "START\0/w\0" "99999999999\0a"s,  // more digits than any count has
      "START\0/w\0" "4294967297\0a"s,   // would wrap to 1 in 32 bits
      "START\0/w\0" "70000\0a"s,        // above the argument limit
      "START\0/w\0" "3\0a\0b"s,         // fewer arguments than counted
      "START\0/w\0" "1\0a\0"s,          // a separator without data
      "START\0/w\0" "1\0a\0" "0\0"s,    // empty data is never sent
      "START\0/w\0" "1\0a\0" "5\0abc"s, // shorter than its length
      "START\0/w\0" "1\0a\0" "2\0abc"s, // longer than its length
      "START\0/w\0" "1\0a\0" "x\0abc"s,
      "START\0/w\0" "1\0a\0" "3"s,
  };
  for (const std::string& message : refused) {
    SCOPED_TRACE(testing::PrintToString(message));
    // Marker values: a refused message must not leave a partly parsed argv or directory behind.
    std::vector<std::string> argv = {"untouched"};
    base::FilePath cwd("/untouched");
    std::vector<uint8_t> data = {1};
    EXPECT_FALSE(ProcessSingleton::ParseMessage(message, &argv, &cwd, &data));
    EXPECT_EQ(std::vector<std::string>{"untouched"}, argv);
    EXPECT_EQ(base::FilePath("/untouched"), cwd);
  }
}

// The singletons made here live in one process but share dir_, so they compete for the same links
// as separate processes would.
class ProcessSingletonLockTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.CreateUniqueTempDir()); }

  std::unique_ptr<ProcessSingleton> MakeSingleton() {
    return std::make_unique<ProcessSingleton>(
        dir_.GetPath(), std::vector<uint8_t>(),
        base::BindRepeating([](std::vector<std::string>, base::FilePath,
                               std::vector<uint8_t>) { return true; }));
  }

  // PROCESS_NONE tells the caller that it may go on to take the lock, PROFILE_IN_USE that it may
  // not.
  ProcessSingleton::NotifyResult Notify(ProcessSingleton* singleton) {
    return singleton->NotifyOtherProcessWithTimeout(
        {"prog"}, base::FilePath("/"), base::Seconds(5));
  }

  // Plants a holder's lock, with target as its host-pid text, and a socket link that leads
  // nowhere, so nobody can answer there.
  void WriteLock(const std::string& target) {
    ASSERT_TRUE(base::CreateSymbolicLink(base::FilePath(target),
                                         dir_.GetPath().Append("SingletonLock")));
    ASSERT_TRUE(base::CreateSymbolicLink(
        base::FilePath("/nonexistent/.kestrune-singleton.x/SingletonSocket"),
        dir_.GetPath().Append("SingletonSocket")));
  }

  base::ScopedTempDir dir_;
};

TEST_F(ProcessSingletonLockTest, TakesAndGivesBackTheLock) {
  auto singleton = MakeSingleton();
  EXPECT_EQ(ProcessSingleton::PROCESS_NONE, Notify(singleton.get()));
  ASSERT_TRUE(singleton->Create());
  EXPECT_EQ(HostName() + "-" + base::NumberToString(getpid()),
            LinkTarget(singleton->lock_path()));
  // Read now because Cleanup removes the link, while the last check still needs the directory. The
  // socket lies in a directory of its own, beside a cookie that has to match the one next to the
  // lock.
  const base::FilePath socket(LinkTarget(singleton->socket_path()));
  EXPECT_EQ(LinkTarget(singleton->cookie_path()),
            LinkTarget(socket.DirName().Append("SingletonCookie")));
  int mode = 0;
  ASSERT_TRUE(base::GetPosixFilePermissions(socket.DirName(), &mode));
  EXPECT_EQ(0700, mode);

  // A second one in the same directory cannot take it.
  EXPECT_FALSE(MakeSingleton()->Create());

  singleton->Cleanup();
  EXPECT_FALSE(base::PathExists(singleton->lock_path()));
  EXPECT_FALSE(base::IsLink(singleton->socket_path()));
  EXPECT_FALSE(base::IsLink(singleton->cookie_path()));
  EXPECT_FALSE(base::PathExists(socket.DirName()));
}

TEST_F(ProcessSingletonLockTest, RecoversTheLockOfADeadProcess) {
  // The child leaves by _exit so that it runs none of the exit handlers it inherited from the test
  // process.
  const pid_t child = fork();
  if (child == 0)
    _exit(0);
  ASSERT_GT(child, 0);
  // Until it is waited for, a finished child stays a zombie and its pid still counts as existing.
  ASSERT_EQ(child, waitpid(child, nullptr, 0));
  WriteLock(HostName() + "-" + base::NumberToString(child));

  auto singleton = MakeSingleton();
  EXPECT_EQ(ProcessSingleton::PROCESS_NONE, Notify(singleton.get()));
  // Both stale links have to go, because Create makes new ones at the same paths.
  EXPECT_FALSE(base::IsLink(singleton->lock_path()));
  EXPECT_FALSE(base::IsLink(singleton->socket_path()));
  EXPECT_TRUE(singleton->Create());
  singleton->Cleanup();
}

TEST_F(ProcessSingletonLockTest, RecoversALockWhosePidAnotherProgramTook) {
  // The child stays alive, so its pid alone makes the lock look held; only the program running
  // under it tells otherwise. Thirty seconds outlast both the wait below and the notify timeout.
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sleep", "sleep", "30", nullptr);
    _exit(1);
  }
  ASSERT_GT(child, 0);
  // Until it has become the other program.
  base::FilePath exe;
  // Between fork and exec the child's exe link still names this test's own binary. The loop waits
  // for the change at most 500 times 10 ms, about five seconds.
  for (int i = 0; i < 500; ++i) {
    if (base::ReadSymbolicLink(
            base::FilePath("/proc/" + base::NumberToString(child) + "/exe"),
            &exe) &&
        exe.BaseName().value() == "sleep") {
      break;
    }
    usleep(10000);
  }
  WriteLock(HostName() + "-" + base::NumberToString(child));
  auto singleton = MakeSingleton();
  EXPECT_EQ(ProcessSingleton::PROCESS_NONE, Notify(singleton.get()));
  EXPECT_FALSE(base::IsLink(singleton->lock_path()));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// A pid of another machine cannot be looked up here, so its holder may well be alive: the lock
// stays as it is, and Create fails too.
TEST_F(ProcessSingletonLockTest, LeavesALockOfAnotherHostAlone) {
  WriteLock("another-host.example-4242");
  auto singleton = MakeSingleton();
  EXPECT_EQ(ProcessSingleton::PROFILE_IN_USE, Notify(singleton.get()));
  EXPECT_EQ("another-host.example-4242", LinkTarget(singleton->lock_path()));
  EXPECT_FALSE(singleton->Create());
}

TEST_F(ProcessSingletonLockTest, CleanupLeavesAnotherHoldersLinks) {
  auto singleton = MakeSingleton();
  ASSERT_TRUE(singleton->Create());
  // Someone took the lock over in between (it found this one stale).
  ASSERT_TRUE(base::DeleteFile(singleton->lock_path()));
  ASSERT_TRUE(base::CreateSymbolicLink(base::FilePath("other-1"),
                                       singleton->lock_path()));
  // The lock now names other-1, so Cleanup has to leave it, although this singleton made the link
  // that stood there before.
  singleton->Cleanup();
  EXPECT_EQ("other-1", LinkTarget(singleton->lock_path()));
}

}  // namespace

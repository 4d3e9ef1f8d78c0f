/*
 * Checks the per-thread blocking flag in two ways: by reading it through nested scopes, and by
 * counting the log messages that file calls and explicit checks produce. Each scenario that
 * changes the flag runs on a short-lived thread or in a death test, because DisallowBlocking() has
 * no call that undoes it.
 */
#include "base/threading/thread_restrictions.h"

#include <string>
#include <thread>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// A plain int is enough: it is reset before the worker starts and then touched by the worker
// alone, until it is joined.
int g_violations = 0;

bool CountViolations(logging::LogSeverity severity,
                     const char* file,
                     int line,
                     size_t message_start,
                     const std::string& str) {
  // Matches on the message text, so rewording the report in ReportViolation() makes the counts
  // below stay at zero.
  if (str.find("Blocking call on a thread that disallows blocking") ==
      std::string::npos) {
    return false;
  }
  ++g_violations;
  return true;
}

// Runs `body` on a fresh thread so the per-thread state starts clean and
// does not leak into other tests.
template <typename Body>
void OnNewThread(Body body) {
  std::thread thread(body);
  thread.join();
}

TEST(ThreadRestrictionsTest, ScopesNestAndRestore) {
  OnNewThread([] {
    EXPECT_TRUE(IsBlockingAllowed());
    {
      ScopedDisallowBlocking disallow;
      EXPECT_FALSE(IsBlockingAllowed());
      {
        ScopedAllowBlocking allow;
        EXPECT_TRUE(IsBlockingAllowed());
        {
          ScopedDisallowBlocking inner;
          EXPECT_FALSE(IsBlockingAllowed());
        }
        EXPECT_TRUE(IsBlockingAllowed());
      }
      EXPECT_FALSE(IsBlockingAllowed());
      {
        ScopedAllowBlockingForTesting allow_for_testing;
        EXPECT_TRUE(IsBlockingAllowed());
      }
      EXPECT_FALSE(IsBlockingAllowed());
    }
    EXPECT_TRUE(IsBlockingAllowed());

    DisallowBlocking();
    EXPECT_FALSE(IsBlockingAllowed());
  });
  // Another thread is not affected.
  OnNewThread([] { EXPECT_TRUE(IsBlockingAllowed()); });
}

TEST(ThreadRestrictionsTest, FileIoOnDisallowedThreadIsReported) {
  // With DCHECKs on, the first violation ends the process, so counting is impossible. The death
  // test runs its statement in a child process, which keeps the flag off this thread.
  if (DCHECK_IS_ON()) {
    EXPECT_DEATH(
        {
          DisallowBlocking();
          PathExists(FilePath("/"));
        },
        "disallows blocking");
    return;
  }

  auto* previous_handler = logging::GetLogMessageHandler();
  logging::SetLogMessageHandler(CountViolations);
  g_violations = 0;
  OnNewThread([] {
    // Allowed: nothing reported.
    EXPECT_TRUE(PathExists(FilePath("/")));
    AssertBlockingAllowed();
    EXPECT_EQ(0, g_violations);

    DisallowBlocking();
    // Reported, but the call still works in release builds.
    EXPECT_TRUE(PathExists(FilePath("/")));
    EXPECT_EQ(1, g_violations);
    { ScopedBlockingCall call(FROM_HERE, BlockingType::WILL_BLOCK); }
    EXPECT_EQ(2, g_violations);
    AssertBlockingAllowed();
    EXPECT_EQ(3, g_violations);

    // Lasts to the end of the lambda, so the file read below is covered and the count stays at 3.
    ScopedAllowBlocking allow;
    std::string contents;
    ReadFileToString(FilePath("/proc/self/stat"), &contents);
    EXPECT_EQ(3, g_violations);
  });
  logging::SetLogMessageHandler(previous_handler);
}

}  // namespace
}  // namespace base

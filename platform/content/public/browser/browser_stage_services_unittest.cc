/*
 * Checks that the stage services report their calls in order, even from another thread, and hold
 * what they are handed until teardown. One test reads the calls back from a StageRecorder; the
 * other watches the reference count of an object bound into the shutdown closure.
 */
#include "content/public/browser/browser_stage_services.h"

#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/memory/ref_counted.h"
#include "base/test_support/task_environment.h"
#include "base/threading/thread.h"
#include "content/test_support/stage_recorder.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace content {
namespace {

using ::testing::ElementsAre;

// Counts its live copies, to see whether a closure is still held.
class Token : public base::RefCountedThreadSafe<Token> {
 private:
  friend class base::RefCountedThreadSafe<Token>;
  ~Token() = default;
};

TEST(BrowserStageServicesTest, RecordsCallsInOrderAcrossThreads) {
  StageRecorder recorder;
  OzonePlatformPreEarlyInitialization();
  AppendColorProviderInitializer("browser");
  {
    base::Thread thread("ProfiledThread");
    ASSERT_TRUE(thread.Start());
    thread.task_runner()->PostTask(
        FROM_HERE,
        base::BindOnce(&CreateTracingSamplerProfilerForCurrentThread));
    // Stop() runs the task already posted and joins the thread, so the profiler call is recorded
    // before ObserveCursorThemeChanges() below. Without the join the expected order would depend
    // on timing.
    thread.Stop();
  }
  ObserveCursorThemeChanges();
  EXPECT_THAT(recorder.TakeCalls(),
              ElementsAre("OzonePlatformPreEarlyInitialization",
                          "AppendColorProviderInitializer(browser)",
                          "CreateTracingSamplerProfilerForCurrentThread("
                          "ProfiledThread)",
                          "ObserveCursorThemeChanges"));
  EXPECT_TRUE(recorder.calls().empty());
}

TEST(BrowserStageServicesTest, DisplayPlatformKeepsItsClosureUntilTeardown) {
  base::test::SingleThreadTaskEnvironment task_environment;
  auto token = base::MakeRefCounted<Token>();
  OzonePlatformPostCreateMainMessageLoop(
      base::BindOnce([](scoped_refptr<Token>) {}, token),
      task_environment.GetMainThreadTaskRunner());
  EXPECT_TRUE(OzonePlatformHasShutdownClosure());
  // The bound closure holds a second reference beside `token`, so the count is back to one only
  // once the service has destroyed the closure, not merely cleared a flag.
  EXPECT_FALSE(token->HasOneRef());

  OzonePlatformPostMainMessageLoopRun();
  EXPECT_FALSE(OzonePlatformHasShutdownClosure());
  EXPECT_TRUE(token->HasOneRef());

  // The threadsafe style starts the test again in a new process instead of only forking, which
  // matters once other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      OzonePlatformPostCreateMainMessageLoop(
          base::OnceClosure(), task_environment.GetMainThreadTaskRunner()),
      "shutdown closure");
}

}  // namespace
}  // namespace content

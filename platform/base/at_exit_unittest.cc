/*
 * Checks the order and timing in which an AtExitManager runs its tasks, using only the static
 * entry points. Each test opens a ShadowingAtExitManager, registers tasks and looks at what they
 * left behind. The callbacks are plain functions without access to the fixture, so they write
 * through the global g_log, which the fixture points at its own vector for as long as it lives.
 */
#include "base/at_exit.h"

#include <string>
#include <thread>
#include <vector>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "gtest/gtest.h"

namespace base {
namespace {

std::vector<std::string>* g_log = nullptr;

// `param` must point to a null-terminated string that is still alive when the manager runs its
// callbacks; the tests pass string literals. Their const_cast only satisfies the void* signature,
// as the text is just read.
void LogParam(void* param) {
  g_log->push_back(static_cast<const char*>(param));
}

void Log(std::string entry) {
  g_log->push_back(std::move(entry));
}

class AtExitTest : public testing::Test {
 protected:
  AtExitTest() { g_log = &log_; }
  ~AtExitTest() override { g_log = nullptr; }

  std::vector<std::string> log_;
};

TEST_F(AtExitTest, RunsLastRegisteredFirstOnDestruction) {
  {
    // The inner scope makes the destructor run the callbacks before the final expectation.
    ShadowingAtExitManager manager;
    AtExitManager::RegisterCallback(&LogParam, const_cast<char*>("first"));
    AtExitManager::RegisterTask(BindOnce(&Log, "second"));
    AtExitManager::RegisterCallback(&LogParam, const_cast<char*>("third"));
    EXPECT_TRUE(log_.empty());
  }
  EXPECT_EQ((std::vector<std::string>{"third", "second", "first"}), log_);
}

TEST_F(AtExitTest, ProcessCallbacksNowRunsAndClears) {
  ShadowingAtExitManager manager;
  AtExitManager::RegisterTask(BindOnce(&Log, "a"));
  AtExitManager::RegisterTask(BindOnce(&Log, "b"));
  AtExitManager::ProcessCallbacksNow();
  EXPECT_EQ((std::vector<std::string>{"b", "a"}), log_);

  // Already run callbacks are gone; new ones are taken.
  AtExitManager::RegisterTask(BindOnce(&Log, "c"));
  AtExitManager::ProcessCallbacksNow();
  EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), log_);
}

TEST_F(AtExitTest, ShadowHidesOuterManager) {
  {
    ShadowingAtExitManager outer;
    AtExitManager::RegisterTask(BindOnce(&Log, "outer"));
    {
      // While this manager lives it is the head of the chain, so "inner" goes to its stack and
      // "outer" stays queued.
      ShadowingAtExitManager inner;
      AtExitManager::RegisterTask(BindOnce(&Log, "inner"));
    }
    EXPECT_EQ((std::vector<std::string>{"inner"}), log_);
    // Registration goes to the outer manager again.
    AtExitManager::RegisterTask(BindOnce(&Log, "outer-later"));
  }
  EXPECT_EQ((std::vector<std::string>{"inner", "outer-later", "outer"}), log_);
}

TEST_F(AtExitTest, TaskRegisteredWhileRunningAlsoRuns) {
  {
    ShadowingAtExitManager manager;
    // The first round has already swapped the stack out when this lambda runs, so the late task
    // lands in the empty stack and a second round runs it.
    AtExitManager::RegisterTask(BindOnce([] {
      Log("outer");
      AtExitManager::RegisterTask(BindOnce(&Log, "registered-late"));
    }));
  }
  EXPECT_EQ((std::vector<std::string>{"outer", "registered-late"}), log_);
}

TEST_F(AtExitTest, ConcurrentRegistration) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 200;
  // A plain int is enough: the increments happen one after another on this thread, in the
  // manager's destructor, and not on the registering threads.
  int runs = 0;
  {
    ShadowingAtExitManager manager;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&runs] {
        for (int i = 0; i < kPerThread; ++i)
          AtExitManager::RegisterTask(
              BindOnce([](int* runs) { ++*runs; }, &runs));
      });
    }
    // Joining inside the scope keeps the manager alive until all 8 * 200 = 1600 tasks are
    // registered.
    for (auto& thread : threads)
      thread.join();
    EXPECT_EQ(0, runs);
  }
  EXPECT_EQ(kThreads * kPerThread, runs);
}

bool CaptureErrors(logging::LogSeverity severity,
                   const char*,
                   int,
                   size_t start,
                   const std::string& message) {
  if (severity == logging::LOGGING_ERROR && g_log)
    g_log->push_back(message.substr(start));
  return true;
}

TEST_F(AtExitTest, NullRegistrationsAreRefusedWithAnError) {
  // The handler is put back before the assertions, so a failing ASSERT, which returns early,
  // cannot leave CaptureErrors installed.
  auto previous = logging::GetLogMessageHandler();
  logging::SetLogMessageHandler(&CaptureErrors);
  {
    ShadowingAtExitManager manager;
    AtExitManager::RegisterCallback(nullptr, nullptr);
    AtExitManager::RegisterTask(OnceClosure());
    AtExitManager::RegisterTask(BindOnce(&Log, "valid"));
  }
  logging::SetLogMessageHandler(previous);
  ASSERT_EQ(3u, log_.size());
  EXPECT_NE(std::string::npos, log_[0].find("null function"));
  EXPECT_NE(std::string::npos, log_[1].find("null task"));
  EXPECT_EQ("valid", log_[2]);
}

}  // namespace
}  // namespace base

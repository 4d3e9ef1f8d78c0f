/*
 * Tests CurrentThread through real task environments: which handles are set for each thread type,
 * the order of events at teardown, and whether tasks run while a task iterates the GLib context
 * itself. Environments live in inner scopes so that the checks after them see the thread unbound
 * again. The teardown and nesting tests record what happened in local variables that outlive the
 * environment or the loop, and compare afterwards.
 */
#include "base/task/current_thread.h"

#include <glib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/task/single_thread_task_runner.h"
#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"

namespace base {
namespace {

scoped_refptr<SingleThreadTaskRunner> Runner() {
  return SingleThreadTaskRunner::GetCurrentDefault();
}

TEST(CurrentThreadTest, ThreadTypeFollowsTheEnvironment) {
  // This holds only while no environment exists on the test thread, so it has to come before the
  // first scope.
  EXPECT_FALSE(CurrentThread::IsSet());
  EXPECT_FALSE(CurrentThread::Get());
  // Calls on the null object are refused, not crashes.
  CurrentThread::Get()->AddTaskObserver(nullptr);
  // With no runner there is nothing queued, so the null object counts as idle.
  EXPECT_TRUE(CurrentThread::Get()->IsIdleForTesting());
  {
    test::SingleThreadTaskEnvironment env(
        test::TaskEnvironment::MainThreadType::UI);
    EXPECT_TRUE(CurrentThread::IsSet());
    EXPECT_TRUE(CurrentUIThread::IsSet());
    EXPECT_FALSE(CurrentIOThread::IsSet());
    EXPECT_TRUE(CurrentThread::Get()->IsBoundToCurrentThread());
    EXPECT_EQ(env.GetMainThreadTaskRunner(),
              CurrentThread::Get()->task_runner());
  }
  {
    // A second environment on the same thread works only because the first one unbound its runner
    // when it was destroyed.
    test::SingleThreadTaskEnvironment env(
        test::TaskEnvironment::MainThreadType::IO);
    EXPECT_TRUE(CurrentIOThread::IsSet());
    EXPECT_FALSE(CurrentUIThread::IsSet());
  }
  EXPECT_FALSE(CurrentThread::IsSet());
}

class RecordingDestructionObserver : public CurrentThread::DestructionObserver {
 public:
  explicit RecordingDestructionObserver(std::vector<std::string>* log)
      : log_(log) {}
  void WillDestroyCurrentMessageLoop() override {
    // Told while the runner still exists, before pending tasks are dropped.
    log_->push_back(SingleThreadTaskRunner::HasCurrentDefault()
                        ? "will destroy (runner present)"
                        : "will destroy (runner gone)");
  }

 private:
  std::vector<std::string>* const log_;
};

class LogOnDestruction {
 public:
  explicit LogOnDestruction(std::vector<std::string>* log) : log_(log) {}
  // The closure owns this object, so the entry is logged when the unrun task is destroyed.
  ~LogOnDestruction() { log_->push_back("pending task destroyed"); }

 private:
  std::vector<std::string>* const log_;
};

TEST(CurrentThreadTest, DestructionObserversRunBeforePendingTasksGo) {
  std::vector<std::string> log;
  RecordingDestructionObserver observer(&log);
  RecordingDestructionObserver removed(&log);
  {
    test::SingleThreadTaskEnvironment env;
    CurrentThread::Get()->AddDestructionObserver(&observer);
    CurrentThread::Get()->AddDestructionObserver(&removed);
    CurrentThread::Get()->RemoveDestructionObserver(&removed);
    // The 60 second delay keeps the task pending until the environment goes. It also shows that a
    // delayed task makes the thread non-idle.
    Runner()->PostDelayedTask(
        FROM_HERE,
        BindOnce([](std::unique_ptr<LogOnDestruction>) {},
                 std::make_unique<LogOnDestruction>(&log)),
        Seconds(60));
    EXPECT_FALSE(CurrentThread::Get()->IsIdleForTesting());
  }
  // One "will destroy" entry, not two, proves that the removed observer was not told.
  EXPECT_EQ((std::vector<std::string>{"will destroy (runner present)",
                                      "pending task destroyed"}),
            log);
}

// Iterates the context directly from inside a task, as a modal dialog would,
// and reports whether a task posted meanwhile got to run.
bool TaskRanInNativeNestedLoop(bool allow) {
  // The order is: the outer task runs and posts the inner one, the context is iterated by hand,
  // then the outer task returns. `ran` says whether the inner task ran at all, and `ran_inside`
  // copies its value before the outer task ends. Capturing pointers to these locals is sound
  // because run_loop.Run() returns before they go out of scope.
  bool ran = false;
  bool ran_inside = false;
  RunLoop run_loop;
  Runner()->PostTask(
      FROM_HERE,
      BindOnce(
          [](bool allow, bool* ran, bool* ran_inside) {
            Runner()->PostTask(FROM_HERE,
                               BindOnce([](bool* r) { *r = true; }, ran));
            // The optional lets the allowance be created conditionally yet last until the end of
            // the task, covering the iterations below.
            std::optional<
                CurrentThread::ScopedAllowApplicationTasksInNativeNestedLoop>
                allowance;
            if (allow)
              allowance.emplace();
            // Bounded: a refused task leaves nothing to dispatch.
            for (int i = 0; i < 10 && !*ran; ++i)
              g_main_context_iteration(nullptr, FALSE);
            *ran_inside = *ran;
          },
          allow, &ran, &ran_inside));
  // This is queued before the inner task is posted, so a plain quit could end the loop too early.
  // Quitting when idle lets the inner task run first.
  Runner()->PostTask(FROM_HERE, run_loop.QuitWhenIdleClosure());
  run_loop.Run();
  EXPECT_TRUE(ran) << "the task runs in the outer loop in any case";
  return ran_inside;
}

TEST(CurrentThreadTest, NativeNestedLoopsRunTasksOnlyWhenAllowed) {
  test::SingleThreadTaskEnvironment env;
  EXPECT_FALSE(TaskRanInNativeNestedLoop(/*allow=*/false));
  EXPECT_TRUE(TaskRanInNativeNestedLoop(/*allow=*/true));
}

}  // namespace
}  // namespace base

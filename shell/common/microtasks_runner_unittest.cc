/*
 * Checks that microtasks queued by one task have run before the next one starts, with plain V8 and
 * with Node. Each test queues work in a first task and reads the outcome in a second, because the
 * observer acts between the two. The plain test also runs without the observer, to show that
 * nothing else performs the checkpoint.
 */
#include "shell/common/microtasks_runner.h"

#include <string>

#include "base/functional/bind.h"
#include "base/task/current_thread.h"
#include "base/test_support/task_environment.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/test_support/node_test_environment.h"

namespace kestrune {
namespace {

class MicrotasksRunnerTest : public gin::V8Test {
 protected:
  void SetUp() override {
    gin::V8Test::SetUp();
    // The browser's policy: microtasks run only at explicit checkpoints.
    isolate()->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
  }

  // Posts a task that runs `queue`, then one that records the completion
  // value of `read`, and runs both.
  std::string RunTasks(const char* queue, const char* read) {
    // The second task writes here through a pointer, so both tasks must finish before this
    // function returns.
    std::string seen;
    auto runner = task_environment_.GetMainThreadTaskRunner();
    runner->PostTask(
        FROM_HERE,
        base::BindOnce([](MicrotasksRunnerTest* test,
                          const char* source) { test->RunScript(source); },
                       this, queue));
    runner->PostTask(FROM_HERE, base::BindOnce(
                                    [](MicrotasksRunnerTest* test,
                                       const char* source, std::string* out) {
                                      *out = test->RunScriptToString(source);
                                    },
                                    this, read, &seen));
    // Runs both tasks to the end, including the observer's call after each.
    task_environment_.RunUntilIdle();
    return seen;
  }

  base::test::SingleThreadTaskEnvironment task_environment_;
};

TEST_F(MicrotasksRunnerTest, MicrotasksQueuedByATaskRunWhenItEnds) {
  struct Case {
    const char* name;
    bool observe;
    const char* expected;
  } cases[] = {
      {"with the runner", true, "true"},
      {"without it", false, "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built in both cases but attached in only one, so the attachment is the only difference
    // between them.
    MicrotasksRunner runner(isolate());
    if (c.observe)
      base::CurrentThread::Get()->AddTaskObserver(&runner);
    EXPECT_EQ(RunTasks("globalThis.ran = false;"
                       "Promise.resolve().then(() => { ran = true; });",
                       "ran"),
              c.expected);
    // Must be removed while it still exists, since the runner is destroyed at the end of this
    // round.
    if (c.observe)
      base::CurrentThread::Get()->RemoveTaskObserver(&runner);
    // Without the observer the promise reaction is still queued; it is run here so that it does
    // not leak into later work.
    isolate()->PerformMicrotaskCheckpoint();
  }
}

TEST_F(MicrotasksRunnerTest, RunsNodesTickQueueInANodeContext) {
  test::TestNodeEnvironment node_env(isolate(), loop(),
                                     gin::V8Test::platform());
  v8::HandleScope handle_scope(isolate());
  // The context stays entered while the tasks run, which is how the runner finds the Node
  // environment and takes the Node path.
  v8::Context::Scope context_scope(node_env.context());
  MicrotasksRunner runner(isolate());
  base::CurrentThread::Get()->AddTaskObserver(&runner);

  std::string seen;
  auto task_runner = task_environment_.GetMainThreadTaskRunner();
  task_runner->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](test::TestNodeEnvironment* env) {
            // The tick is queued before the promise reaction, and both append to the same array,
            // so the joined text shows the order in which they ran.
            env->Run(
                "globalThis.order = [];"
                "process.nextTick(() => order.push('tick'));"
                "Promise.resolve().then(() => order.push('micro'));");
          },
          &node_env));
  task_runner->PostTask(
      FROM_HERE,
      base::BindOnce([](test::TestNodeEnvironment* env,
                        std::string* out) { *out = env->Run("order.join()"); },
                     &node_env, &seen));
  task_environment_.RunUntilIdle();
  base::CurrentThread::Get()->RemoveTaskObserver(&runner);
  // Node empties its next-tick queue before the microtasks. A bare V8 checkpoint would not run the
  // tick at all.
  EXPECT_EQ(seen, "tick,micro");
}

}  // namespace
}  // namespace kestrune

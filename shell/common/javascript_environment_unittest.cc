/*
 * Checks the worker thread formula, then takes one JavascriptEnvironment from construction to
 * teardown on a borrowed V8 platform. A script queues a promise reaction in one task and the next
 * task reads its effect, which shows whether a microtask checkpoint ran between them. That pair is
 * posted before and after DestroyMicrotasksRunner, with opposite results. The libuv loop is opened
 * before the environment and closed after it, because the isolate is registered with that loop.
 */
#include "shell/common/javascript_environment.h"

#include <memory>
#include <string>

#include "base/functional/bind.h"
#include "base/test_support/task_environment.h"
#include "gin/converter.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/gin_helper/cleaned_up_at_exit.h"

namespace kestrune {
namespace {

// The rows sit on both sides of each step: 30 gives 39 / 10 = 3 but 31 gives 40 / 10 = 4, and 70
// gives 7 but 71 gives 8. Zero is raised to 3, and 1024 gives 103, cut to 8.
TEST(JavascriptEnvironmentTest, WorkerThreadCount) {
  struct Case {
    int processors;
    int threads;
  } cases[] = {
      {0, 3},  {1, 3},  {16, 3}, {30, 3},  {31, 4},
      {64, 7}, {70, 7}, {71, 8}, {100, 8}, {1024, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processors);
    EXPECT_EQ(NodePlatformWorkerThreadCount(c.processors), c.threads);
  }
}

// Reports its own destruction through a flag that the test owns and that must outlive the object.
class Doomed : public gin_helper::CleanedUpAtExit {
 public:
  explicit Doomed(bool* deleted) : deleted_(deleted) {}
  ~Doomed() override { *deleted_ = true; }

 private:
  bool* const deleted_;
};

// Runs `source` in the entered context and returns its result as a string. A syntax error or an
// exception ends the process through ToLocalChecked, so scripts passed here must succeed.
std::string RunJs(v8::Isolate* isolate, const char* source) {
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Value> result =
      v8::Script::Compile(context, gin::StringToV8(isolate, source))
          .ToLocalChecked()
          ->Run(context)
          .ToLocalChecked();
  return gin::V8ToString(isolate, result->ToString(context).ToLocalChecked());
}

TEST(JavascriptEnvironmentTest, IsolateContextAndMicrotaskRunner) {
  // CreateMicrotasksRunner adds an observer to the current thread's task loop, which this object
  // provides.
  base::test::SingleThreadTaskEnvironment task_environment;
  uv_loop_t loop;
  ASSERT_EQ(uv_loop_init(&loop), 0);
  {
    // V8 is set up once per process: borrow the test platform.
    JavascriptEnvironment env(&loop, gin::V8Test::platform(),
                              /*setup_wasm_streaming=*/false);
    v8::Isolate* isolate = env.isolate();
    EXPECT_EQ(JavascriptEnvironment::GetIsolate(), isolate);
    EXPECT_EQ(env.platform(), gin::V8Test::platform());
    // Entered and locked for the object's life, with its context entered.
    EXPECT_EQ(v8::Isolate::GetCurrent(), isolate);
    EXPECT_TRUE(v8::Locker::IsLocked(isolate));
    {
      v8::HandleScope handle_scope(isolate);
      EXPECT_EQ(isolate->GetCurrentContext(), env.context());
    }
    EXPECT_EQ(RunJs(isolate, "6 * 7"), "42");

    // Under the explicit policy promise reactions don't run when a script ends, so only the
    // runner's checkpoint can set `ran` to true.
    isolate->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
    env.CreateMicrotasksRunner();
    std::string seen;
    auto runner = task_environment.GetMainThreadTaskRunner();
    runner->PostTask(FROM_HERE, base::BindOnce(
                                    [](v8::Isolate* isolate) {
                                      RunJs(isolate,
                                            "globalThis.ran = false;"
                                            "Promise.resolve().then(() => {"
                                            "  ran = true; })");
                                    },
                                    isolate));
    // Read in a task of its own, because the checkpoint comes after the first task has finished.
    runner->PostTask(FROM_HERE, base::BindOnce(
                                    [](v8::Isolate* isolate, std::string* out) {
                                      *out = RunJs(isolate, "ran");
                                    },
                                    isolate, &seen));
    task_environment.RunUntilIdle();
    EXPECT_EQ(seen, "true");

    // Teardown runs the clean-up at exit, then stops the checkpoints.
    bool deleted = false;
    // Nothing here deletes the object; the clean-up run by DestroyMicrotasksRunner does.
    new Doomed(&deleted);
    env.DestroyMicrotasksRunner();
    EXPECT_TRUE(deleted);
    runner->PostTask(FROM_HERE, base::BindOnce(
                                    [](v8::Isolate* isolate) {
                                      RunJs(isolate,
                                            "ran = false;"
                                            "Promise.resolve().then(() => {"
                                            "  ran = true; })");
                                    },
                                    isolate));
    runner->PostTask(FROM_HERE, base::BindOnce(
                                    [](v8::Isolate* isolate, std::string* out) {
                                      *out = RunJs(isolate, "ran");
                                    },
                                    isolate, &seen));
    task_environment.RunUntilIdle();
    // `seen` held "true" before, so "false" also proves that the second task ran.
    EXPECT_EQ(seen, "false");
  }
  // The platform finishes releasing the isolate on the loop.
  while (uv_loop_alive(&loop))
    uv_run(&loop, UV_RUN_ONCE);
  // libuv refuses to close a loop that still has open handles, so zero shows the platform left
  // none.
  EXPECT_EQ(uv_loop_close(&loop), 0);
}

}  // namespace
}  // namespace kestrune

/*
 * Checks native promise holders against a real V8 isolate, from creation to settlement. The tests
 * take the JavaScript promise from a holder, settle or drop the holder, then read the promise's
 * state and result through Describe. Microtasks and posted tasks run only when a test lets them,
 * so the state before and after each step can be compared. A task observer shows which tasks
 * carried a settlement to the UI thread.
 */
#include "shell/common/gin_helper/promise.h"

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/task/current_thread.h"
#include "base/task/task_observer.h"
#include "gin/converter.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/common/gin_helper/test_support/browser_v8_test.h"

namespace gin_helper {
namespace {

class PromiseTest : public test::BrowserV8Test {
 protected:
  void SetUp() override {
    test::BrowserV8Test::SetUp();
    // As in the browser: microtasks run only at explicit checkpoints.
    isolate()->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
  }

  void SetGlobal(const char* name, v8::Local<v8::Value> value) {
    ASSERT_TRUE(context()
                    ->Global()
                    ->Set(context(), gin::StringToV8(isolate(), name), value)
                    .FromMaybe(false));
  }

  // "pending", or "fulfilled: <value>" / "rejected: <value>".
  std::string Describe(v8::Local<v8::Promise> promise) {
    switch (promise->State()) {
      case v8::Promise::kPending:
        return "pending";
      case v8::Promise::kFulfilled:
        return "fulfilled: " + Text(promise->Result());
      case v8::Promise::kRejected:
        return "rejected: " + Text(promise->Result());
    }
    // Reached only for a state outside the enum.
    return "?";
  }

  std::string Text(v8::Local<v8::Value> value) {
    // Conversion can throw, as it does for a symbol, and then leaves no string.
    v8::Local<v8::String> text;
    if (!value->ToString(context()).ToLocal(&text))
      return "<not text>";
    return gin::V8ToString(isolate(), text);
  }
};

// Records the posting function's name for tasks run on the thread that created it. Construction
// and destruction must happen on that same thread, because both use the current thread's observer
// list.
class PostedFromRecorder : public base::TaskObserver {
 public:
  PostedFromRecorder() { base::CurrentThread::Get()->AddTaskObserver(this); }
  ~PostedFromRecorder() override {
    base::CurrentThread::Get()->RemoveTaskObserver(this);
  }
  void WillProcessTask(const base::PendingTask& pending_task,
                       bool was_blocked_or_low_priority) override {
    // A location may carry no function name; such tasks are not recorded.
    if (const char* name = pending_task.posted_from.function_name())
      functions.push_back(name);
  }
  void DidProcessTask(const base::PendingTask& pending_task) override {}

  std::vector<std::string> functions;
};

TEST_F(PromiseTest, ResolvedOffTheUIThreadSettlesOnIt) {
  v8::HandleScope handle_scope(isolate());
  Promise<std::string> text_promise(isolate());
  PromiseVoid void_promise(isolate());
  // Taken before the holders move into the thread, since a moved-from holder returns an empty
  // handle.
  v8::Local<v8::Promise> text_handle = text_promise.GetHandle();
  v8::Local<v8::Promise> void_handle = void_promise.GetHandle();

  PostedFromRecorder recorder;
  // The other thread touches no JavaScript: it only posts.
  std::thread([text = std::move(text_promise),
               nothing = std::move(void_promise)]() mutable {
    Promise<std::string>::ResolvePromise(std::move(text), "done");
    PromiseVoid::ResolvePromise(std::move(nothing));
  }).join();
  // The join guarantees that both tasks have been posted, yet this thread has not run its loop, so
  // neither promise can have settled.
  EXPECT_EQ(Describe(text_handle), "pending");
  EXPECT_EQ(Describe(void_handle), "pending");

  RunUntilIdle();
  EXPECT_EQ(Describe(text_handle), "fulfilled: done");
  EXPECT_EQ(Describe(void_handle), "fulfilled: undefined");
  // Exactly two named tasks, one for each promise; a further named task would fail the match too.
  EXPECT_THAT(recorder.functions,
              ::testing::ElementsAre("ResolvePromise", "ResolvePromise"));
}

TEST_F(PromiseTest, ResolvedOnTheUIThreadSettlesAtOnce) {
  v8::HandleScope handle_scope(isolate());
  Promise<int32_t> promise(isolate());
  v8::Local<v8::Promise> handle = promise.GetHandle();
  // No loop runs between this call and the check, so a posted settlement would still show as
  // pending.
  Promise<int32_t>::ResolvePromise(std::move(promise), 7);
  EXPECT_EQ(Describe(handle), "fulfilled: 7");
}

// Each case settles a fresh promise and is checked twice: `expected` compares state and text,
// while `result_check` is script that sees the result as `r` and can tell types apart that print
// alike.
TEST_F(PromiseTest, Settlements) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*settle)(v8::Isolate* isolate, Promise<std::string>* promise);
    const char* expected;
    // Checked against the promise's result.
    const char* result_check;
  } cases[] = {
      {"resolve",
       [](v8::Isolate*, Promise<std::string>* p) { p->Resolve("value"); },
       "fulfilled: value", "typeof r === 'string'"},
      {"reject with a value",
       [](v8::Isolate* isolate, Promise<std::string>* p) {
         p->Reject(v8::Number::New(isolate, 42));
       },
       "rejected: 42", "r === 42"},
      // Always an Error, never a string or a TypeError.
      {"reject with a message",
       [](v8::Isolate*, Promise<std::string>* p) {
         p->RejectWithErrorMessage("went wrong");
       },
       "rejected: Error: went wrong",
       "r instanceof Error && !(r instanceof TypeError) && "
       "r.message === 'went wrong'"},
      // The engine ignores a second settlement.
      {"resolve twice",
       [](v8::Isolate*, Promise<std::string>* p) {
         p->Resolve("first");
         // The holder is not emptied by settling, so this call does reach the resolver; the first
         // result stays.
         p->Reject(v8::Undefined(p->isolate()));
       },
       "fulfilled: first", "r === 'first'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One scope per case, so the handles of a case are freed before the next begins.
    v8::HandleScope handle_scope(isolate());
    Promise<std::string> promise(isolate());
    c.settle(isolate(), &promise);
    v8::Local<v8::Promise> handle = promise.GetHandle();
    EXPECT_EQ(Describe(handle), c.expected);
    // Replaces the `r` left by the previous case.
    SetGlobal("r", handle->Result());
    EXPECT_EQ(RunScriptToString(c.result_check), "true");
  }
}

TEST_F(PromiseTest, CreateResolvedIsAlreadyFulfilled) {
  v8::HandleScope handle_scope(isolate());
  // The holder inside CreateResolved is gone by now; the returned handle lives in this test's
  // handle scope.
  EXPECT_EQ(Describe(PromiseVoid::CreateResolved(isolate())),
            "fulfilled: undefined");
  EXPECT_EQ(Describe(Promise<std::string>::CreateResolved(isolate(), "x")),
            "fulfilled: x");
}

TEST_F(PromiseTest, SettlingRunsPendingMicrotasksFirst) {
  v8::HandleScope handle_scope(isolate());
  PromiseVoid promise(isolate());
  SetGlobal("p", promise.GetHandle());
  // When the script ends, 'earlier' is already queued, while 'reaction' is only registered,
  // because `p` is still pending.
  ASSERT_FALSE(RunScript("globalThis.order = [];"
                         "p.then(() => order.push('reaction'));"
                         "Promise.resolve().then(() => order.push('earlier'));")
                   .IsEmpty());
  // Opening the SettleScope drains the queue and pushes 'earlier'; only then is `p` resolved,
  // which queues 'reaction'.
  promise.Resolve();
  // The checkpoint ran when settling began; the reaction waits for the
  // next one.
  EXPECT_EQ(RunScriptToString("order.join()"), "earlier");
  isolate()->PerformMicrotaskCheckpoint();
  EXPECT_EQ(RunScriptToString("order.join()"), "earlier,reaction");
}

TEST_F(PromiseTest, EmptyAndDroppedHolders) {
  v8::HandleScope handle_scope(isolate());
  // Declared outside the block so that the promise can be examined after its holders are
  // destroyed.
  v8::Local<v8::Promise> handle;
  {
    Promise<std::string> promise(isolate());
    handle = promise.GetHandle();
    Promise<std::string> moved(std::move(promise));
    // Reading `promise` after the move is deliberate: a moved-from holder has a defined, empty
    // state.
    EXPECT_TRUE(promise.IsEmpty());
    EXPECT_TRUE(promise.GetHandle().IsEmpty());
    EXPECT_TRUE(promise.Resolve("ignored").IsNothing());
    EXPECT_TRUE(promise.RejectWithErrorMessage("ignored").IsNothing());
    EXPECT_EQ(moved.GetHandle(), handle);

    // Move assignment drops the target's own promise.
    Promise<std::string> other(isolate());
    // The promise `other` was created with stays pending, and `other` now holds the first one.
    other = std::move(moved);
    EXPECT_EQ(other.GetHandle(), handle);
  }
  // Dropped unsettled: pending for ever, and nothing is reported.
  isolate()->PerformMicrotaskCheckpoint();
  // Runs posted tasks as well, so a settlement queued by a destructor would show up in the check
  // below.
  RunUntilIdle();
  EXPECT_EQ(Describe(handle), "pending");
}

}  // namespace
}  // namespace gin_helper

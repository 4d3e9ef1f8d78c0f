/*
 * Exercises both directions of the callback conversions: native callbacks handed to scripts as
 * functions, and script functions run from native code. Several tests are tables of cases, and
 * what a script sees is compared as text, with a thrown error rendered as "<exception: ...>".
 * Native lambdas report through pointers to the test's locals, such as a run counter, which must
 * therefore outlive the calls. The tests about lifetime depend on order: handle scopes close
 * first, then garbage is collected, then tasks run, and the state is checked between these steps.
 */
#include "shell/common/gin_helper/callback.h"

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/functional/bind.h"
#include "base/task/current_thread.h"
#include "base/task/task_observer.h"
#include "gin/converter.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/function_template.h"
#include "shell/common/gin_helper/test_support/browser_v8_test.h"

namespace gin_helper {
namespace {

using ::testing::HasSubstr;

constexpr char kOneTimeError[] =
    "<exception: TypeError: One-time callback was called more than once>";

class CallbackTest : public test::BrowserV8Test {
 protected:
  // A failed ASSERT returns from this helper and not from the test, so the test goes on and fails
  // again where the script uses the missing global.
  void SetGlobal(const char* name, v8::Local<v8::Value> value) {
    ASSERT_FALSE(value.IsEmpty());
    ASSERT_TRUE(context()
                    ->Global()
                    ->Set(context(), gin::StringToV8(isolate(), name), value)
                    .FromMaybe(false));
  }
};

// Tells when the bound state of a native callback is destroyed.
struct Sentinel {
  explicit Sentinel(bool* destroyed) : destroyed(destroyed) {}
  ~Sentinel() { *destroyed = true; }
  // Belongs to the test and is written by the destructor, so it must outlive the callback that
  // owns the sentinel.
  bool* destroyed;
};

TEST_F(CallbackTest, TranslatedFunctionsRunOnceOrRepeatedly) {
  struct Case {
    const char* name;
    bool one_time;
    // The text that f(2) gives: 2 * 2 = 4 when the callback runs again, the error when the
    // function is spent.
    const char* second_call;
    int native_runs;
  } cases[] = {
      {"converted callback (one-time)", true, kOneTimeError, 1},
      {"leaked callback (repeating)", false, "4", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v8::HandleScope handle_scope(isolate());
    int runs = 0;
    auto callback = base::BindRepeating(
        [](int* runs, int x) {
          ++*runs;
          return x * 2;
        },
        &runs);
    // The same callback goes through both conversions, so a difference in the second call comes
    // from the conversion alone.
    SetGlobal("f", c.one_time ? gin::ConvertToV8(isolate(), callback)
                              : CallbackToV8Leaked(isolate(), callback));
    EXPECT_EQ(RunScriptToString("f(1)"), "2");
    EXPECT_EQ(RunScriptToString("f(2)"), c.second_call);
    // The refused call must stop before the native code: one run for the one-time function, two
    // for the repeating one.
    EXPECT_EQ(runs, c.native_runs);
  }
}

TEST_F(CallbackTest, OnceCallbackBecomesOneTimeFunction) {
  std::string received;
  // The lambda appends instead of assigning, so a second call that got through would leave
  // "firstsecond" and fail the last check.
  SetGlobal("done", ConvertOnceCallbackToJS(
                        isolate(),
                        base::BindOnce([](std::string* out,
                                          std::string value) { *out += value; },
                                       &received)));
  EXPECT_EQ(RunScriptToString("done('first')"), "undefined");
  EXPECT_EQ(RunScriptToString("done('second')"), kOneTimeError);
  EXPECT_EQ(received, "first");
}

TEST_F(CallbackTest, BadArgumentsThrowAndDoNotRunTheCallback) {
  int runs = 0;
  SetGlobal("f", gin::ConvertToV8(isolate(), base::BindRepeating(
                                                 [](int* runs, int x) {
                                                   ++*runs;
                                                   return x;
                                                 },
                                                 &runs)));
  // The argument is converted to int before the lambda is entered, so the script gets a TypeError
  // and the counter stays at 0.
  std::string result = RunScriptToString("f('not a number')");
  EXPECT_THAT(result, HasSubstr("TypeError: Error processing argument at"));
  EXPECT_THAT(result, HasSubstr("conversion failure from string"));
  EXPECT_EQ(runs, 0);
}

TEST_F(CallbackTest, TranslaterIsReleasedWhenSpentOrCollected) {
  struct Case {
    const char* name;
    bool call_once;
    bool collect;
  } cases[] = {
      // A spent one-time function frees its callback at once.
      {"called once", true, false},
      // One never called frees it with the function.
      {"never called, collected", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool destroyed = false;
    int runs = 0;
    {
      v8::HandleScope handle_scope(isolate());
      // base::Owned ties the sentinel to the callback's bound state: the flag turns true when the
      // last reference to that state goes.
      auto callback =
          base::BindRepeating([](Sentinel*, int* runs) { ++*runs; },
                              base::Owned(new Sentinel(&destroyed)), &runs);
      v8::Local<v8::Value> function = gin::ConvertToV8(isolate(), callback);
      // Drops the test's own reference. With it in place the bound state would survive both the
      // call and the collection.
      callback.Reset();
      ASSERT_TRUE(function->IsFunction());
      if (c.call_once) {
        // Called through the handle and not as a global, because a global property would keep the
        // function reachable in the case that collects it.
        ASSERT_FALSE(function.As<v8::Function>()
                         ->Call(context(), v8::Undefined(isolate()), 0, nullptr)
                         .IsEmpty());
      }
      // Checked while the handle scope still holds the function, so a true flag here can come from
      // the call and not from a collection.
      EXPECT_EQ(destroyed, c.call_once);
    }
    if (c.collect) {
      // The scope above has closed, so nothing in the test holds the function now. Tasks run after
      // the collection so that a release left to one of them is counted as well.
      CollectGarbage();
      RunPendingTasks();
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(runs, c.call_once ? 1 : 0);
  }
}

TEST_F(CallbackTest, NoFunctionWhenBindIsNotCallable) {
  v8::HandleScope handle_scope(isolate());
  // Replaces bind with a number, so that a function which has to be bound cannot be made. The
  // try-catch comes after this script and watches the creation alone: the result must be empty
  // with no exception left behind.
  ASSERT_FALSE(RunScript("Function.prototype.bind = 42").IsEmpty());
  v8::TryCatch try_catch(isolate());
  EXPECT_TRUE(CreateFunctionFromTranslater(
                  isolate(), base::BindRepeating([](Arguments*) {}), true)
                  .IsEmpty());
  EXPECT_FALSE(try_catch.HasCaught());
}

TEST_F(CallbackTest, JavaScriptFunctionsBecomeNativeCallbacks) {
  struct Case {
    const char* source;
    // The result for the arguments 2 and 3: 2 + 3 = 5 and 2 * 3 = 6. The second function gives 0
    // if its receiver is wrong, which the 6 rules out.
    int expected;
  } cases[] = {
      {"(a, b) => a + b", 5},
      // The function is its own receiver.
      {"(function (a, b) { return typeof this === 'function' ? a * b : 0; })",
       6},
      // Exceptions and results of the wrong type give the empty result.
      {"() => { throw new Error('boom'); }", 0},
      {"() => 'text'", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Declared outside the handle scope: the callback must keep the script function usable after
    // the local handles are gone.
    base::RepeatingCallback<int(int, int)> callback;
    {
      v8::HandleScope handle_scope(isolate());
      ASSERT_TRUE(
          gin::ConvertFromV8(isolate(), RunScript(c.source), &callback));
    }
    // Without a Node environment nobody would report the exception.
    v8::TryCatch try_catch(isolate());
    EXPECT_EQ(callback.Run(2, 3), c.expected);
  }
}

TEST_F(CallbackTest, NativeCallbacksConvertArgumentsAndMayRunOnce) {
  base::OnceCallback<void(std::string, bool)> callback;
  {
    v8::HandleScope handle_scope(isolate());
    ASSERT_TRUE(gin::ConvertFromV8(
        isolate(),
        RunScript("globalThis.seen = [];"
                  "(function (text, flag) { seen.push(text, flag); })"),
        &callback));
  }
  // Running a OnceCallback consumes it, hence the std::move.
  std::move(callback).Run("hello", true);
  // JSON keeps the types apart: a flag passed as a string would show as "true" in quotes.
  EXPECT_EQ(RunScriptToString("JSON.stringify(seen)"), "[\"hello\",true]");
}

TEST_F(CallbackTest, OnlyFunctionsConvertToNativeCallbacks) {
  v8::HandleScope handle_scope(isolate());
  base::RepeatingCallback<void()> repeating;
  base::OnceCallback<void()> once;
  for (const char* source : {"42", "({})", "null", "'f'"}) {
    SCOPED_TRACE(source);
    EXPECT_FALSE(gin::ConvertFromV8(isolate(), RunScript(source), &repeating));
    EXPECT_FALSE(gin::ConvertFromV8(isolate(), RunScript(source), &once));
  }
  // A bound method taking a callback reports the argument.
  int runs = 0;
  SetGlobal("takesCallback",
            CreateFunctionTemplate(
                isolate(),
                base::BindRepeating(
                    [](int* runs, base::OnceCallback<void()> done) { ++*runs; },
                    &runs))
                ->GetFunction(context())
                .ToLocalChecked());
  // Index 0 is the script's first argument. The bound counter is the lambda's first parameter but
  // does not count.
  EXPECT_EQ(RunScriptToString("takesCallback(1)"),
            "<exception: TypeError: Error processing argument at index 0, "
            "conversion failure from number>");
  EXPECT_EQ(runs, 0);
}

// Records where the tasks that ran were posted from.
class PostedFromRecorder : public base::TaskObserver {
 public:
  // Observers belong to the current thread's task loop, so the recorder must be made and destroyed
  // on the same thread.
  PostedFromRecorder() { base::CurrentThread::Get()->AddTaskObserver(this); }
  ~PostedFromRecorder() override {
    base::CurrentThread::Get()->RemoveTaskObserver(this);
  }
  void WillProcessTask(const base::PendingTask& pending_task,
                       bool was_blocked_or_low_priority) override {
    // The function name can be null, and a std::string must not be built from null.
    if (const char* name = pending_task.posted_from.function_name())
      functions.push_back(name);
  }
  void DidProcessTask(const base::PendingTask& pending_task) override {}

  std::vector<std::string> functions;
};

TEST_F(CallbackTest, LastReleaseOffTheUIThreadIsPostedToIt) {
  struct Case {
    const char* name;
    bool release_on_other_thread;
  } cases[] = {
      {"released on the UI thread", false},
      {"released on another thread", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Observes the function without keeping it alive. The weak callback gets a pointer to this
    // struct, which must stay in place until the handle is reset.
    struct Watch {
      bool collected = false;
      v8::Global<v8::Function> handle;
    } watch;
    // An optional lets the test choose the moment and the thread of the release.
    std::optional<PersistentJsFunction> function;
    {
      v8::HandleScope handle_scope(isolate());
      v8::Local<v8::Value> value = RunScript("(function () {})");
      function.emplace(isolate(), value);
      watch.handle.Reset(isolate(), value.As<v8::Function>());
      watch.handle.SetWeak(
          &watch,
          [](const v8::WeakCallbackInfo<Watch>& info) {
            // V8 requires a weak callback to reset its handle.
            info.GetParameter()->handle.Reset();
            info.GetParameter()->collected = true;
          },
          v8::WeakCallbackType::kParameter);
    }
    // A copy shares the reference: dropping it releases nothing.
    { PersistentJsFunction copy(*function); }
    EXPECT_TRUE(function->IsAlive());

    // Made just before the release, so tasks run earlier are not recorded.
    PostedFromRecorder recorder;
    // The join ends the release before the collection below, so the outcome does not depend on
    // thread timing.
    if (c.release_on_other_thread)
      std::thread([&function] { function.reset(); }).join();
    else
      function.reset();
    CollectGarbage();
    // Released on the UI thread, the function is collected at once. Released elsewhere, it is
    // still held, because the posted task has not run yet.
    EXPECT_EQ(watch.collected, !c.release_on_other_thread);

    // Runs the posted release, after which the second collection can take the function in both
    // cases.
    RunUntilIdle();
    CollectGarbage();
    EXPECT_TRUE(watch.collected);
    if (c.release_on_other_thread)
      EXPECT_THAT(recorder.functions, ::testing::Contains("Destruct"));
    else
      EXPECT_THAT(recorder.functions, ::testing::IsEmpty());
  }
}

}  // namespace
}  // namespace gin_helper

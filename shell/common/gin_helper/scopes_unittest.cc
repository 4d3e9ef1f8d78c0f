/*
 * Tests the helpers that surround calls into JavaScript: the microtasks scope, the locker and the
 * error thrower. The first two depend on the process type, so tests run them as the browser
 * process and again under a temporary process type. Microtask timing is read from a script
 * variable, locking and scope depth from V8 itself. The error tests look at what a TryCatch
 * receives, including during termination.
 */
#include <string>

#include "gin/converter.h"
#include "gin/public/isolate_holder.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/function_template.h"
#include "shell/common/gin_helper/locker.h"
#include "shell/common/gin_helper/microtasks_scope.h"
#include "shell/common/process_util.h"

namespace gin_helper {
namespace {

class GinHelperScopesTest : public gin::V8Test {
 protected:
  void QueueMicrotask() {
    // Resets `ran` on each call, so one test can queue several times and watch each microtask
    // separately.
    RunScript("var ran = false; Promise.resolve().then(() => { ran = true; })");
  }
  bool Ran() { return RunScriptToString("ran") == "true"; }
};

TEST_F(GinHelperScopesTest, BrowserMicrotasksScope) {
  // Browser: no V8 scope; without skip a checkpoint runs in the
  // constructor, with skip never.
  ASSERT_TRUE(kestrune::IsBrowserProcess());
  QueueMicrotask();
  {
    MicrotasksScope scope(isolate(), context()->GetMicrotaskQueue(), false,
                          v8::MicrotasksScope::kRunMicrotasks);
    EXPECT_TRUE(Ran());
    // Depth 0 shows that the checkpoint was direct and that no V8 scope is open.
    EXPECT_EQ(0, v8::MicrotasksScope::GetCurrentDepth(isolate()));
  }

  QueueMicrotask();
  {
    MicrotasksScope scope(isolate(), context()->GetMicrotaskQueue(), true,
                          v8::MicrotasksScope::kRunMicrotasks);
    EXPECT_FALSE(Ran());
  }
  // Closing the scope must not run the microtask either, as there is no V8 scope to close.
  EXPECT_FALSE(Ran());
  isolate()->PerformMicrotaskCheckpoint();
  EXPECT_TRUE(Ran());
}

TEST_F(GinHelperScopesTest, NonBrowserMicrotasksScope) {
  // Stays in force until the test ends, so both scopes below take the non-browser path.
  kestrune::ScopedProcessTypeForTesting renderer("renderer");
  // Under this policy V8 runs microtasks itself when the depth of run-microtasks scopes falls back
  // to zero.
  isolate()->SetMicrotasksPolicy(v8::MicrotasksPolicy::kScoped);

  // A V8 scope: the skip flag does not matter, microtasks of a
  // run-microtasks scope run when the outermost scope closes.
  QueueMicrotask();
  {
    MicrotasksScope scope(isolate(), context()->GetMicrotaskQueue(), false,
                          v8::MicrotasksScope::kRunMicrotasks);
    // Depth 1 comes from the V8 scope held inside `scope`.
    EXPECT_EQ(1, v8::MicrotasksScope::GetCurrentDepth(isolate()));
    EXPECT_FALSE(Ran());
  }
  EXPECT_TRUE(Ran());

  QueueMicrotask();
  {
    // This type does not trigger microtasks on closing, so the queued one outlives the block.
    MicrotasksScope scope(isolate(), context()->GetMicrotaskQueue(), true,
                          v8::MicrotasksScope::kDoNotRunMicrotasks);
  }
  EXPECT_FALSE(Ran());

  isolate()->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
  // Shows that the microtask was held back, not lost.
  isolate()->PerformMicrotaskCheckpoint();
  EXPECT_TRUE(Ran());
}

TEST_F(GinHelperScopesTest, LockerOnlyInBrowser) {
  // A second isolate that nobody has locked yet.
  gin::IsolateHolder other(platform(), loop());
  v8::Isolate* isolate = other.isolate();
  {
    Locker locker(isolate);
    EXPECT_TRUE(v8::Locker::IsLocked(isolate));
  }
  // The lock lasts exactly as long as the Locker object.
  EXPECT_FALSE(v8::Locker::IsLocked(isolate));
  {
    kestrune::ScopedProcessTypeForTesting utility("utility");
    // The object is built but holds no v8::Locker, so the isolate stays unlocked.
    Locker locker(isolate);
    EXPECT_FALSE(v8::Locker::IsLocked(isolate));
  }
}

TEST_F(GinHelperScopesTest, ErrorThrower) {
  v8::HandleScope scope(isolate());
  // Built without an argument, the thrower finds the isolate by itself.
  EXPECT_EQ(isolate(), ErrorThrower().isolate());
  struct Case {
    // A member pointer lets one loop exercise every throwing method in the table.
    void (ErrorThrower::*thrower)(std::string_view) const;
    const char* expected;
  };
  const Case cases[] = {
      {&ErrorThrower::ThrowError, "Error: m"},
      {&ErrorThrower::ThrowTypeError, "TypeError: m"},
      {&ErrorThrower::ThrowRangeError, "RangeError: m"},
      {&ErrorThrower::ThrowReferenceError, "ReferenceError: m"},
      {&ErrorThrower::ThrowSyntaxError, "SyntaxError: m"},
  };
  for (const Case& c : cases) {
    // A new TryCatch per case keeps one case's exception from reaching the next.
    v8::TryCatch try_catch(isolate());
    (ErrorThrower(isolate()).*c.thrower)("m");
    ASSERT_TRUE(try_catch.HasCaught());
    // Converting an error to a string gives its name, a colon and its message, so "m" thrown as a
    // TypeError reads "TypeError: m".
    EXPECT_EQ(c.expected,
              gin::V8ToString(
                  isolate(),
                  try_catch.Exception()->ToString(context()).ToLocalChecked()));
  }
}

TEST_F(GinHelperScopesTest, ErrorThrowerKeepsTermination) {
  // While the isolate terminates, throwing would turn the termination into
  // an ordinary, catchable exception.
  bool was_terminating = false;
  v8::HandleScope scope(isolate());
  v8::Local<v8::Function> function =
      CreateFunctionTemplate(
          isolate(),
          [&was_terminating](v8::Isolate* isolate, v8::Local<v8::Function> f) {
            // This only requests termination; the flag read below is set once V8 acts on the
            // request, hence the call to `f`.
            isolate->TerminateExecution();
            // Entering JavaScript now starts the termination.
            v8::MaybeLocal<v8::Value> ignored =
                f->Call(isolate->GetCurrentContext(), v8::Undefined(isolate), 0,
                        nullptr);
            (void)ignored;
            // Captured here because the test body can only look after the script has unwound.
            was_terminating = isolate->IsExecutionTerminating();
            ErrorThrower(isolate).ThrowError("should not be thrown");
          })
          ->GetFunction(context())
          .ToLocalChecked();
  context()
      ->Global()
      ->Set(context(), gin::StringToV8(isolate(), "terminate"), function)
      .Check();
  v8::TryCatch try_catch(isolate());
  v8::Local<v8::Value> result;
  // A terminated script yields no value, so ToLocal fails.
  EXPECT_FALSE(
      v8::Script::Compile(
          context(), gin::StringToV8(isolate(),
                                     "var after = false;"
                                     "try { terminate(() => {}); } catch (e) {}"
                                     "after = true;"))
          .ToLocalChecked()
          ->Run(context())
          .ToLocal(&result));
  EXPECT_TRUE(was_terminating);
  EXPECT_TRUE(try_catch.HasTerminated());
  // Needed before the isolate can run the script in the next check.
  isolate()->CancelTerminateExecution();
  // `after` was set to false before terminate() ran. An ordinary exception would have been
  // swallowed by the script's catch block and `after` would have become true, so "false" proves
  // that the termination went through uncaught.
  EXPECT_EQ("false", RunScriptToString("after"));
}

}  // namespace
}  // namespace gin_helper

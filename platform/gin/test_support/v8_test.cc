/*
 * Gives each test its own libuv loop, isolate and context over a platform shared by the process.
 * SetUp() enters them in order of dependence and TearDown() leaves them in reverse, since each
 * scope relies on those opened before it. The script helpers run in that context and turn
 * exceptions into text for comparison.
 */
#include "gin/test_support/v8_test.h"

#include "base/check.h"
#include "gin/converter.h"
#include "gin/public/isolate_holder.h"
#include "node.h"

namespace gin {

// static
node::MultiIsolatePlatform* V8Test::platform() {
  // Released on purpose: isolates of other tests' threads may still refer
  // to it at exit.
  static node::MultiIsolatePlatform* const instance = [] {
    node::MultiIsolatePlatform* platform =
        node::MultiIsolatePlatform::Create(4).release();
    v8::V8::InitializePlatform(platform);
    // Must follow InitializePlatform(), and the flag must be given now because it has to be set
    // before V8 starts.
    IsolateHolder::Initialize(IsolateHolder::kNonStrictMode,
                              ArrayBufferAllocator::SharedInstance(), nullptr,
                              "--expose-gc");
    return platform;
  }();
  return instance;
}

V8Test::V8Test() = default;

V8Test::~V8Test() = default;

void V8Test::SetUp() {
  CHECK_EQ(0, uv_loop_init(&loop_));
  holder_ = std::make_unique<IsolateHolder>(platform(), &loop_);
  isolate_ = holder_->isolate();
  locker_.emplace(isolate_);
  isolate_scope_.emplace(isolate_);
  // Stays open for the whole test, so local handles made directly in a test body keep their
  // objects alive until TearDown().
  handle_scope_.emplace(isolate_);
  v8::Local<v8::Context> context = v8::Context::New(isolate_);
  context_.Reset(isolate_, context);
  context_scope_.emplace(context);
}

void V8Test::TearDown() {
  context_scope_.reset();
  context_.Reset();
  handle_scope_.reset();
  isolate_scope_.reset();
  locker_.reset();
  // The lock and scopes are gone by now, as the holder disposes the isolate, which no thread may
  // still have entered.
  isolate_ = nullptr;
  holder_.reset();
  // Closing a handle completes on a later loop turn; this one lets pending close callbacks run, so
  // only handles left open make uv_loop_close() fail.
  uv_run(&loop_, UV_RUN_NOWAIT);
  if (uv_loop_close(&loop_) != 0)
    ADD_FAILURE() << "the test left handles open on its libuv loop";
}

v8::Local<v8::Context> V8Test::context() const {
  return context_.Get(isolate_);
}

v8::Local<v8::Value> V8Test::RunScript(std::string_view source,
                                       std::string* exception) {
  // The result is moved to the caller's handle scope by Escape(); the other handles made here end
  // with this one.
  v8::EscapableHandleScope scope(isolate_);
  v8::TryCatch try_catch(isolate_);
  v8::Local<v8::Context> context = this->context();
  v8::Local<v8::Script> script;
  v8::Local<v8::Value> result;
  if (v8::Script::Compile(context, StringToV8(isolate_, source))
          .ToLocal(&script) &&
      script->Run(context).ToLocal(&result)) {
    return scope.Escape(result);
  }
  if (exception) {
    v8::Local<v8::Value> error = try_catch.Exception();
    v8::Local<v8::String> text;
    // Converting the exception can itself run script and fail, which also ends in the fallback
    // text.
    if (!error.IsEmpty() && error->ToString(context).ToLocal(&text))
      *exception = V8ToString(isolate_, text);
    else
      *exception = "<no exception>";
  }
  return v8::Local<v8::Value>();
}

// "1 + 1" gives "2", and "throw new Error('x')" gives "<exception: Error: x>". A symbol runs
// without error but cannot be converted, so it gives "<not convertible>".
std::string V8Test::RunScriptToString(std::string_view source) {
  v8::HandleScope scope(isolate_);
  std::string exception;
  v8::Local<v8::Value> result = RunScript(source, &exception);
  if (result.IsEmpty())
    return "<exception: " + exception + ">";
  v8::Local<v8::String> text;
  if (!result->ToString(context()).ToLocal(&text))
    return "<not convertible>";
  return V8ToString(isolate_, text);
}

// Objects still held by a local handle survive, so a test expecting collection should create them
// in an inner handle scope.
void V8Test::CollectGarbage() {
  isolate_->RequestGarbageCollectionForTesting(
      v8::Isolate::kFullGarbageCollection);
}

void V8Test::RunPendingTasks() {
  platform()->DrainTasks(isolate_);
}

}  // namespace gin

/*
 * A test fixture that runs page script in a real V8 isolate on its own libuv loop. SetUp builds
 * the loop, isolate, scopes and frame in that order and loads a small page; TearDown undoes them
 * in reverse. Between the two, tests load markup, read script results as strings through Run, and
 * pump tasks until time or a condition is reached.
 */
#include "blink/renderer/core/test_support/page_test.h"

#include <chrono>
#include <thread>

#include "base/check.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "gin/public/isolate_holder.h"
#include "gin/test_support/v8_test.h"
#include "node.h"

namespace blink {

PageTest::PageTest() = default;
PageTest::~PageTest() = default;

void PageTest::SetUp() {
  CHECK_EQ(0, uv_loop_init(&loop_));
  holder_ = std::make_unique<gin::IsolateHolder>(gin::V8Test::platform(), &loop_);
  isolate_ = holder_->isolate();
  // The isolate must be locked and entered before handles are made. These scopes stay open for the
  // whole test, so test bodies can create handles directly.
  locker_.emplace(isolate_);
  isolate_scope_.emplace(isolate_);
  handle_scope_.emplace(isolate_);
  frame_ = std::make_unique<LocalFrame>(isolate_, &client_);
  Load("<!DOCTYPE html><html><head><title>t</title></head><body></body></html>");
}

void PageTest::TearDown() {
  // The frame and the per-isolate data go while the isolate is still locked and entered.
  frame_.reset();
  V8PerIsolateData::Dispose(isolate_);
  handle_scope_.reset();
  isolate_scope_.reset();
  locker_.reset();
  isolate_ = nullptr;
  holder_.reset();
  // Lets pending close callbacks run; uv_loop_close refuses a loop that still has handles.
  uv_run(&loop_, UV_RUN_NOWAIT);
  if (uv_loop_close(&loop_) != 0)
    ADD_FAILURE() << "the test left handles open on its libuv loop";
}

void PageTest::Load(const std::string& html, const std::string& url) {
  frame_->LoadHTMLString(html, GURL(url));
}

std::string PageTest::Run(const std::string& source, int world) {
  // Frees the handles made here on return, so they don't keep objects alive for a later
  // CollectGarbage.
  v8::HandleScope scope(isolate_);
  ScriptState* state = frame_->GetScriptState(world);
  if (!state)
    return "<no context>";
  // Remember the exception the page sees as uncaught.
  size_t before = client_.console.size();
  v8::Local<v8::Value> result;
  if (!frame_->ExecuteScript(world, source, "test.js").ToLocal(&result)) {
    // Only a message added by this script is reported, not one left from an earlier run.
    if (client_.console.size() > before)
      return "<exception: " + client_.console.back().message + ">";
    return "<exception>";
  }
  v8::Context::Scope context_scope(state->context());
  // ToString can run page code and throw, and it always throws for a symbol.
  v8::TryCatch try_catch(isolate_);
  v8::Local<v8::String> text;
  if (!result->ToString(state->context()).ToLocal(&text))
    return "<not convertible>";
  return bindings::ToStdString(isolate_, text);
}

void PageTest::CollectGarbage() {
  isolate_->RequestGarbageCollectionForTesting(
      v8::Isolate::kFullGarbageCollection);
}

void PageTest::RunTasksFor(int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    task_environment_.RunUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < deadline);
  // Picks up tasks that came due during the last sleep.
  task_environment_.RunUntilIdle();
}

}  // namespace blink

namespace blink {

bool PageTest::RunUntil(const std::function<bool()>& done, int timeout_ms) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    task_environment_.RunUntilIdle();
    // Checked before the deadline, so even a timeout of 0 runs the tasks and tests the condition
    // once.
    if (done())
      return true;
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace blink

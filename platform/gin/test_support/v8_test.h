#ifndef GIN_TEST_SUPPORT_V8_TEST_H_
#define GIN_TEST_SUPPORT_V8_TEST_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gtest/gtest.h"
#include "uv.h"
#include "v8.h"

namespace node {
class MultiIsolatePlatform;
}

namespace gin {

class IsolateHolder;

// A fresh isolate (made by gin::IsolateHolder on Node's platform) and a
// fresh context per test, both entered, with a v8::Locker held for the
// whole test as the browser process holds one. V8 and the platform are
// set up once per process, with --expose-gc, and never torn down.
class V8Test : public testing::Test {
 public:
  V8Test();
  V8Test(const V8Test&) = delete;
  V8Test& operator=(const V8Test&) = delete;
  ~V8Test() override;

  // The process-wide platform (created on first use).
  static node::MultiIsolatePlatform* platform();

  void SetUp() override;
  void TearDown() override;

 protected:
  v8::Isolate* isolate() const { return isolate_; }
  v8::Local<v8::Context> context() const;
  uv_loop_t* loop() { return &loop_; }

  // Compiles and runs `source` in the test's context. Returns the
  // completion value, or an empty handle when compiling or running threw;
  // the exception's text is then in *exception (when given).
  v8::Local<v8::Value> RunScript(std::string_view source,
                                 std::string* exception = nullptr);
  // The completion value as text ("<exception: ...>" when it threw).
  std::string RunScriptToString(std::string_view source);

  // Full garbage collection, with the weak callbacks of collected objects
  // run before it returns.
  void CollectGarbage();
  // Runs the platform's pending tasks for the isolate.
  void RunPendingTasks();

 private:
  uv_loop_t loop_;
  std::unique_ptr<IsolateHolder> holder_;
  v8::Isolate* isolate_ = nullptr;
  std::optional<v8::Locker> locker_;
  std::optional<v8::Isolate::Scope> isolate_scope_;
  std::optional<v8::HandleScope> handle_scope_;
  v8::Global<v8::Context> context_;
  std::optional<v8::Context::Scope> context_scope_;
};

}  // namespace gin

#endif  // GIN_TEST_SUPPORT_V8_TEST_H_

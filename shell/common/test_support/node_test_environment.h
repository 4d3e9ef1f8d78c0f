#ifndef SHELL_COMMON_TEST_SUPPORT_NODE_TEST_ENVIRONMENT_H_
#define SHELL_COMMON_TEST_SUPPORT_NODE_TEST_ENVIRONMENT_H_

#include <string>
#include <string_view>

#include "shell/common/node_includes.h"

namespace kestrune::test {

// Node's process-wide start-up can happen only once per process, so the
// whole test binary shares one: the first call runs
// NodeBindings::Initialize() as the browser process does (built-in and test
// binding modules registered, NODE_OPTIONS policy, Node initialised); later
// calls do nothing. Needs an entered isolate with a current context, as
// gin::V8Test provides.
void EnsureNodeInitializedForTesting(v8::Isolate* isolate);

// A Node environment for a test, in a fresh Node context of `isolate`, whose
// libuv work goes to `loop`. Make it inside a gin::V8Test (which supplies
// the isolate, its locker and scopes, and the platform); destroy it before
// the isolate and before `loop` is closed, and stop anything that polls it
// first.
class TestNodeEnvironment {
 public:
  TestNodeEnvironment(v8::Isolate* isolate,
                      uv_loop_t* loop,
                      node::MultiIsolatePlatform* platform);
  TestNodeEnvironment(const TestNodeEnvironment&) = delete;
  TestNodeEnvironment& operator=(const TestNodeEnvironment&) = delete;
  ~TestNodeEnvironment();

  node::Environment* env() const { return env_; }
  v8::Local<v8::Context> context() const;

  // Runs `source` as a script in the environment's context (`process`,
  // `require` and Node's globals in scope) and returns the completion value
  // as text, or "<exception: ...>" when it threw.
  std::string Run(std::string_view source);

 private:
  v8::Isolate* const isolate_;
  v8::Global<v8::Context> context_;
  node::IsolateData* isolate_data_ = nullptr;
  node::Environment* env_ = nullptr;
};

}  // namespace kestrune::test

#endif  // SHELL_COMMON_TEST_SUPPORT_NODE_TEST_ENVIRONMENT_H_

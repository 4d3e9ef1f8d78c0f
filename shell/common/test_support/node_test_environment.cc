/*
 * Builds a Node environment on a caller's isolate and runs test scripts in it. Construction goes
 * from the process-wide start-up to a new context, the isolate data, the environment and its first
 * script, each step relying on the ones before; destruction frees the environment before the
 * isolate data it uses. Scripts share one context, so globals set by one Run() are visible to the
 * next.
 */
#include "shell/common/test_support/node_test_environment.h"

#include "base/check.h"
#include "shell/common/node_bindings.h"

namespace kestrune::test {

void EnsureNodeInitializedForTesting(v8::Isolate* isolate) {
  // The static's initialiser runs on the first call only, so the isolate passed to later calls
  // goes unused.
  static bool initialized = [isolate] {
    v8::HandleScope handle_scope(isolate);
    NodeBindings::Create(NodeBindings::ProcessKind::kBrowser)
        ->Initialize(isolate->GetCurrentContext());
    return true;
  }();
  CHECK(initialized);
}

TestNodeEnvironment::TestNodeEnvironment(v8::Isolate* isolate,
                                         uv_loop_t* loop,
                                         node::MultiIsolatePlatform* platform)
    : isolate_(isolate) {
  EnsureNodeInitializedForTesting(isolate);
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = node::NewContext(isolate);
  CHECK(!context.IsEmpty());
  // The global handle keeps the context alive after this constructor's handle scope closes.
  context_.Reset(isolate, context);
  v8::Context::Scope context_scope(context);
  isolate_data_ = node::CreateIsolateData(isolate, loop, platform);
  const auto flags = static_cast<node::EnvironmentFlags::Flags>(
      node::EnvironmentFlags::kNoRegisterESMLoader |
      node::EnvironmentFlags::kNoCreateInspector |
      node::EnvironmentFlags::kNoGlobalSearchPaths);
  env_ =
      node::CreateEnvironment(isolate_data_, context, {"kestrune"}, {}, flags);
  CHECK(env_);
  // `require` stays reachable for the test's scripts.
  CHECK(
      !node::LoadEnvironment(env_, "globalThis.require = require;").IsEmpty());
}

TestNodeEnvironment::~TestNodeEnvironment() {
  node::FreeEnvironment(env_);
  node::FreeIsolateData(isolate_data_);
  context_.Reset();
}

// The handle belongs to the caller's handle scope, so one must be open.
v8::Local<v8::Context> TestNodeEnvironment::context() const {
  return context_.Get(isolate_);
}

std::string TestNodeEnvironment::Run(std::string_view source) {
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Context> context = this->context();
  v8::Context::Scope context_scope(context);
  v8::TryCatch try_catch(isolate_);
  v8::Local<v8::String> code;
  v8::Local<v8::Script> script;
  v8::Local<v8::Value> result;
  // The chain stops at the first failure, so a syntax error and a thrown exception both end in the
  // exception text below.
  if (v8::String::NewFromUtf8(isolate_, source.data(),
                              v8::NewStringType::kNormal,
                              static_cast<int>(source.size()))
          .ToLocal(&code) &&
      v8::Script::Compile(context, code).ToLocal(&script) &&
      script->Run(context).ToLocal(&result)) {
    // Some results cannot be converted, such as a symbol, and give "<not text>". Passing the
    // length keeps text after an embedded NUL.
    v8::String::Utf8Value text(isolate_, result);
    return *text ? std::string(*text, text.length()) : "<not text>";
  }
  v8::String::Utf8Value text(isolate_, try_catch.Exception());
  return std::string("<exception: ") + (*text ? *text : "?") + ">";
}

}  // namespace kestrune::test

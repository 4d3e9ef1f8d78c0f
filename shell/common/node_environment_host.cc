/*
 * Drives one Node environment from creation to release. The constructor makes the parts that need
 * no V8, Start() builds the isolate and the environment on them, StartLoop() begins polling, and
 * Stop() and DestroyEnvironment() undo it. They share the loop that node_bindings_ hands out,
 * which the JavaScript environment and the process methods are built with too. env_ and stopped_
 * record how far things got, so Node is stopped once, whichever of the two teardown calls comes
 * first.
 */
#include "shell/common/node_environment_host.h"

#include <stdio.h>

#include <utility>

#include "base/logging.h"
#include "shell/common/api/kestrune_bindings.h"
#include "shell/common/javascript_environment.h"

namespace kestrune {

namespace {

// What the kind's script is called in the message about a missing thread.
const char* ScriptDescription(NodeBindings::ProcessKind kind) {
  switch (kind) {
    case NodeBindings::ProcessKind::kBrowser:
      return "main script";
    case NodeBindings::ProcessKind::kRenderer:
      return "page's scripts";
    case NodeBindings::ProcessKind::kUtility:
      return "utility script";
    case NodeBindings::ProcessKind::kWorker:
      return "worker's script";
  }
  return "script";
}

}  // namespace

// setup is a OnceCallback, which can be moved but not copied, so the options are move-only and
// Start() uses them up.
NodeEnvironmentHost::StartOptions::StartOptions() = default;
NodeEnvironmentHost::StartOptions::StartOptions(StartOptions&&) = default;
NodeEnvironmentHost::StartOptions& NodeEnvironmentHost::StartOptions::operator=(
    StartOptions&&) = default;
NodeEnvironmentHost::StartOptions::~StartOptions() = default;

// Members are initialised in the order the header declares them; node_bindings_ must stay ahead of
// kestrune_bindings_, whose argument is read from it.
NodeEnvironmentHost::NodeEnvironmentHost(NodeBindings::ProcessKind kind)
    : kind_(kind),
      node_bindings_(NodeBindings::Create(kind)),
      kestrune_bindings_(
          std::make_unique<KestruneBindings>(node_bindings_->uv_loop())) {}

NodeEnvironmentHost::~NodeEnvironmentHost() {
  DestroyEnvironment();
  // Null when Start() was never called. UV_RUN_NOWAIT makes one pass without blocking for I/O, so
  // open handles do not hold up the destructor.
  if (js_env_) {
    js_env_.reset();
    // Lets the platform finish releasing what it kept for the isolate.
    uv_run(node_bindings_->uv_loop(), UV_RUN_NOWAIT);
  }
  kestrune_bindings_.reset();
  node_bindings_.reset();
}

bool NodeEnvironmentHost::Start(StartOptions options) {
  DCHECK(!js_env_) << "a host brings its environment up once";
  js_env_ = std::make_unique<JavascriptEnvironment>(node_bindings_->uv_loop());
  v8::Isolate* isolate = js_env_->isolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = js_env_->context();

  node_bindings_->Initialize(context);
  // An args that is set but empty still takes the first branch; exec_args is ignored when args is
  // unset.
  env_ = options.args
             ? node_bindings_->CreateEnvironment(context, js_env_->platform(),
                                                 std::move(*options.args),
                                                 options.exec_args)
             : node_bindings_->CreateEnvironment(context, js_env_->platform());
  node::Environment* env = env_.get();

  v8::Local<v8::Value> process;
  if (!context->Global()
           ->Get(context, v8::String::NewFromUtf8Literal(isolate, "process"))
           .ToLocal(&process) ||
      !process->IsObject()) {
    LOG(ERROR) << "The " << NodeBindings::KindString(kind_)
               << " process's Node environment has no process object";
    return false;
  }
  kestrune_bindings_->InstallOnProcess(isolate, process.As<v8::Object>());
  if (options.setup)
    std::move(options.setup).Run(env, context, process.As<v8::Object>());

  js_env_->CreateMicrotasksRunner();
  node_bindings_->set_polled_environment(env, context);
  // Runs node_init and the kind's bundle.
  node_bindings_->LoadEnvironment(env);
  return true;
}

bool NodeEnvironmentHost::StartLoop() {
  if (!node_bindings_->StartEmbedThread()) {
    fprintf(stderr,
            "Cannot start a thread the %s needs; the limit on processes and "
            "threads (ulimit -u) may be too low.\n",
            ScriptDescription(kind_));
    return false;
  }
  node_bindings_->StartPolling();
  return true;
}

void NodeEnvironmentHost::Stop() {
  if (!env_ || stopped_)
    return;
  // Set before the clean-up, so a call that re-enters while objects are being released returns at
  // once.
  stopped_ = true;
  // Native objects go first, while Node can still see them go.
  js_env_->DestroyMicrotasksRunner();
  node::Stop(env_.get(), node::StopFlags::kDoNotTerminateIsolate);
}

void NodeEnvironmentHost::DestroyEnvironment() {
  if (!env_)
    return;
  if (!stopped_)
    js_env_->DestroyMicrotasksRunner();
  node::Environment* env = env_.get();
  // Done while env is still valid: no pass of the loop may enter an environment that is about to
  // be freed.
  node_bindings_->set_polled_environment(nullptr, v8::Local<v8::Context>());
  kestrune_bindings_->RemoveEnvironment(env);
  v8::HandleScope handle_scope(js_env_->isolate());
  if (!stopped_) {
    stopped_ = true;
    node::Stop(env, node::StopFlags::kDoNotTerminateIsolate);
  }
  // A null env_ makes later calls to Stop() and DestroyEnvironment() return early, the
  // destructor's among them.
  env_.reset();
}

}  // namespace kestrune

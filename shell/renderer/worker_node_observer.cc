/*
 * Gives a worker thread its own Node environment and takes it down with the worker's context. The
 * observer sits in a thread-local slot, so its methods must run on the thread that created it.
 * WorkerScriptReadyForEvaluation builds the environment and starts polling its loop;
 * ContextWillDestroy undoes this and finally empties the slot, which deletes the observer.
 */
#include "shell/renderer/worker_node_observer.h"

#include <utility>

#include "base/check.h"
#include "blink/public/web/blink.h"
#include "shell/common/api/kestrune_bindings.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/node_includes.h"

namespace kestrune {

namespace {

// Owns the thread's observer: deleted when replaced or when the thread
// ends.
thread_local std::unique_ptr<WorkerNodeObserver> g_observer;

}  // namespace

WorkerNodeObserver* WorkerNodeObserver::GetCurrent() {
  return g_observer.get();
}

WorkerNodeObserver* WorkerNodeObserver::Create() {
  g_observer.reset(new WorkerNodeObserver());
  return g_observer.get();
}

// The extensions are built on the loop of node_bindings_, so that member has to be declared, and
// thereby initialized, first.
WorkerNodeObserver::WorkerNodeObserver()
    : node_bindings_(NodeBindings::Create(NodeBindings::ProcessKind::kWorker)),
      kestrune_bindings_(
          std::make_unique<KestruneBindings>(node_bindings_->uv_loop())) {}

// Teardown runs against the order of dependence: environments first, then the extensions that were
// given the loop, then the bindings that supplied it.
WorkerNodeObserver::~WorkerNodeObserver() {
  environments_.clear();
  kestrune_bindings_.reset();
  node_bindings_.reset();
}

void WorkerNodeObserver::WorkerScriptReadyForEvaluation(
    v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(context);
  v8::MicrotasksScope microtasks(isolate,
                                 v8::MicrotasksScope::kDoNotRunMicrotasks);
  node_bindings_->StartEmbedThread();
  CHECK(node::InitializeContext(context).FromMaybe(false))
      << "cannot prepare a worker's context for Node";
  NodeBindings::EnvironmentHandle env =
      node_bindings_->CreateEnvironment(context, blink::MainThreadPlatform());
  v8::Local<v8::Value> process;
  CHECK(context->Global()
            ->Get(context, v8::String::NewFromUtf8Literal(isolate, "process"))
            .ToLocal(&process) &&
        process->IsObject());
  // Taken before LoadEnvironment runs any script, while the global still holds the original
  // object.
  process_.Reset(isolate, process.As<v8::Object>());
  kestrune_bindings_->InstallOnProcess(isolate, process.As<v8::Object>());
  node_bindings_->LoadEnvironment(env.get());
  node_bindings_->set_polled_environment(env.get(), context);
  node_bindings_->StartPolling();
  // The move empties env, so each env.get() has to come before it.
  environments_.insert(std::move(env));
}

void WorkerNodeObserver::ContextWillDestroy(v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  node::Environment* env = node::GetCurrentEnvironment(context);
  if (env) {
    v8::HandleScope handle_scope(isolate);
    v8::Context::Scope context_scope(context);
    // Listeners for "exit" need a living environment, so the event precedes all teardown.
    if (!process_.IsEmpty())
      gin_helper::EmitEvent(isolate, process_.Get(isolate), "exit");
    process_.Reset();
    // Polling must let go of the environment before it is freed below.
    if (node_bindings_->polled_environment() == env)
      node_bindings_->set_polled_environment(nullptr, v8::Local<v8::Context>());
    const v8::MicrotasksPolicy policy = isolate->GetMicrotasksPolicy();
    // Under the explicit policy, V8 does not run microtasks by itself when calls made during the
    // freeing return.
    isolate->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
    for (auto it = environments_.begin(); it != environments_.end();) {
      if (it->get() == env)
        it = environments_.erase(it);
      else
        ++it;
    }
    isolate->SetMicrotasksPolicy(policy);
    kestrune_bindings_->RemoveEnvironment(env);
  }
  // This deletes the object itself, so no member may be used afterwards. It also happens when the
  // context had no environment.
  if (g_observer.get() == this)
    g_observer.reset();
}

}  // namespace kestrune

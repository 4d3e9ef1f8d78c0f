/*
 * Gives pages that load a preload a Node environment, and workers one when a switch asks for it.
 * DidCreateScriptContext builds the environment, stores it in environments_ and runs its code
 * while the document is frozen; WillReleaseScriptContext takes it down again. Between the two,
 * GetEnvironment finds a frame's environment for the document-start and document-end events. The
 * environments share one event loop owned by node_bindings_, and a single one of them is polled at
 * a time.
 */
#include "shell/renderer/kestrune_renderer_client.h"

#include <utility>

#include "base/check.h"
#include "base/command_line.h"
#include "base/functional/bind.h"
#include "blink/public/web/blink.h"
#include "blink/public/web/web_local_frame.h"
#include "content/public/renderer/render_frame.h"
#include "content/public/renderer/render_thread.h"
#include "shell/common/api/kestrune_bindings.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/node_includes.h"
#include "shell/renderer/frame_setup_observer.h"
#include "shell/renderer/worker_node_observer.h"

namespace kestrune {

namespace {

// Lets the frame's document go on once the bundle has run; a frame gone by
// then is found gone through its routing id.
void UnfreezeDocument(int routing_id) {
  content::RenderFrame* render_frame =
      content::RenderFrame::FromRoutingID(routing_id);
  if (render_frame && render_frame->GetWebFrame())
    render_frame->GetWebFrame()->SetDefersLoading(blink::LoaderFreezeMode::kNone);
}

}  // namespace

NodeRendererClient::NodeRendererClient()
    : node_bindings_(NodeBindings::Create(NodeBindings::ProcessKind::kRenderer)),
      kestrune_bindings_(
          std::make_unique<KestruneBindings>(node_bindings_->uv_loop())) {}

// The order matters: environments go while the bindings and the loop they run on still exist, and
// kestrune_bindings_, which was built on the loop of node_bindings_, goes before it.
NodeRendererClient::~NodeRendererClient() {
  injected_frames_.clear();
  environments_.clear();
  kestrune_bindings_.reset();
  node_bindings_.reset();
}

void NodeRendererClient::RenderFrameCreated(content::RenderFrame* render_frame) {
  // First, so that it sees the frame's contexts before the base's objects.
  new FrameSetupObserver(render_frame, this);
  BaseRendererClient::RenderFrameCreated(render_frame);
}

void NodeRendererClient::RunScriptsAtDocumentStart(
    content::RenderFrame* render_frame) {
  // The base class runs its scripts first, so listeners on process hear the event after them.
  BaseRendererClient::RunScriptsAtDocumentStart(render_frame);
  EmitProcessEvent(render_frame, "document-start");
}

void NodeRendererClient::RunScriptsAtDocumentEnd(
    content::RenderFrame* render_frame) {
  BaseRendererClient::RunScriptsAtDocumentEnd(render_frame);
  EmitProcessEvent(render_frame, "document-end");
}

namespace {

bool NodeIntegrationInWorker() {
  return base::CommandLine::ForCurrentProcess()->HasSwitch(
      "node-integration-in-worker");
}

}  // namespace

void NodeRendererClient::WorkerScriptReadyForEvaluationOnWorkerThread(
    v8::Local<v8::Context> context) {
  BaseRendererClient::WorkerScriptReadyForEvaluationOnWorkerThread(context);
  // An observer that already exists is left alone, so a second ready call does not build Node
  // twice.
  if (!NodeIntegrationInWorker() || WorkerNodeObserver::GetCurrent())
    return;
  WorkerNodeObserver::Create()->WorkerScriptReadyForEvaluation(context);
}

void NodeRendererClient::WillDestroyWorkerContextOnWorkerThread(
    v8::Local<v8::Context> context) {
  BaseRendererClient::WillDestroyWorkerContextOnWorkerThread(context);
  if (!NodeIntegrationInWorker())
    return;
  if (WorkerNodeObserver* observer = WorkerNodeObserver::GetCurrent())
    observer->ContextWillDestroy(context);
}

void NodeRendererClient::EmitProcessEvent(content::RenderFrame* render_frame,
                                          const char* name) {
  // A non-null result also means that the frame has a context and the map an entry, so neither is
  // checked again and at() finds its key.
  node::Environment* env = GetEnvironment(render_frame);
  if (!env)
    return;
  v8::Isolate* isolate = blink::MainThreadIsolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context =
      GetContext(render_frame->GetWebFrame(), isolate);
  v8::Context::Scope context_scope(context);
  gin_helper::EmitEvent(isolate, environments_.at(env).process.Get(isolate),
                        name);
}

void NodeRendererClient::DidCreateScriptContext(
    v8::Local<v8::Context> context,
    content::RenderFrame* render_frame) {
  if (!ShouldLoadPreload(context, render_frame))
    return;
  // Recorded before the environment exists, because both GetEnvironment and
  // WillReleaseScriptContext turn away frames not in this set.
  injected_frames_.insert(render_frame);

  // Done once for this client, with the first context that gets a preload; later contexts share
  // the loop and the embed thread.
  if (!node_integration_initialized_) {
    node_integration_initialized_ = true;
    node_bindings_->Initialize(context);
    node_bindings_->StartEmbedThread();
  }

  // An empty result, left by a thrown exception, counts as false here, so either kind of failure
  // ends the process.
  CHECK(node::InitializeContext(context).FromMaybe(false))
      << "cannot prepare a page's context for Node";

  // Nothing of the body is parsed while the application's code loads.
  render_frame->GetWebFrame()->SetDefersLoading(blink::LoaderFreezeMode::kStrict);

  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(context);
  NodeBindings::EnvironmentHandle handle = node_bindings_->CreateEnvironment(
      context, blink::MainThreadPlatform(),
      base::BindRepeating(&UnfreezeDocument, render_frame->GetRoutingID()));
  node::Environment* env = handle.get();
  // Node's set-up of the isolate put its own handler in place.
  content::RenderThread::SetOutOfMemoryHandler(isolate);

  v8::Local<v8::Value> process_value;
  // Creating the environment must have put a process object on the global; everything below hangs
  // on it.
  CHECK(context->Global()
            ->Get(context, v8::String::NewFromUtf8Literal(isolate, "process"))
            .ToLocal(&process_value) &&
        process_value->IsObject());
  v8::Local<v8::Object> process = process_value.As<v8::Object>();
  // Stored before LoadEnvironment, so code that runs there can already be matched to its
  // environment. The Global keeps process reachable after this handle scope closes.
  environments_[env] = {std::move(handle), v8::Global<v8::Object>(isolate, process)};

  // The additions to process must be in place before LoadEnvironment runs the code that uses them.
  kestrune_bindings_->InstallOnProcess(isolate, process);
  BindProcess(isolate, process, render_frame);

  node_bindings_->LoadEnvironment(env);

  // The first environment drives the shared loop until it goes.
  if (!node_bindings_->polled_environment()) {
    node_bindings_->set_polled_environment(env, context);
    node_bindings_->StartPolling();
  }
}

void NodeRendererClient::WillReleaseScriptContext(
    v8::Local<v8::Context> context,
    content::RenderFrame* render_frame) {
  // Erasing doubles as the test: a frame that was never injected, or was already released, stops
  // here.
  if (injected_frames_.erase(render_frame) == 0)
    return;
  node::Environment* env = node::GetCurrentEnvironment(context);
  auto it = env ? environments_.find(env) : environments_.end();
  if (it == environments_.end())
    return;

  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(context);
  // Sent while the environment is still alive, since listeners need it to run.
  gin_helper::EmitEvent(isolate, it->second.process.Get(isolate), "exit");

  // The loop must let go of this environment before it is destroyed below.
  if (node_bindings_->polled_environment() == env)
    node_bindings_->set_polled_environment(nullptr, v8::Local<v8::Context>());

  // Node's clean-up must not run the page's microtasks halfway through.
  const v8::MicrotasksPolicy policy = isolate->GetMicrotasksPolicy();
  isolate->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
  // Destroys the handle that holds the environment, so env must not be read through from here on.
  environments_.erase(it);
  isolate->SetMicrotasksPolicy(policy);

  kestrune_bindings_->RemoveEnvironment(env);
}

node::Environment* NodeRendererClient::GetEnvironment(
    content::RenderFrame* render_frame) const {
  // Needed as well as the map lookup at the end: it stops a frame that was not injected, or is
  // being released, before its context is looked up.
  if (!injected_frames_.contains(render_frame))
    return nullptr;
  v8::Isolate* isolate = blink::MainThreadIsolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context =
      GetContext(render_frame->GetWebFrame(), isolate);
  if (context.IsEmpty())
    return nullptr;
  node::Environment* env = node::GetCurrentEnvironment(context);
  // A context without a Node environment gives null, which is not in the map, so the caller gets
  // null for it too.
  return environments_.contains(env) ? env : nullptr;
}

}  // namespace kestrune

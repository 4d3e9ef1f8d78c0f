/*
 * Gives script contexts in a renderer without Node a small environment of their own. When a
 * context passes the preload check, its frame goes into injected_frames_, a binding object is
 * filled and the sandbox bundle is run with it. Later events reach the context through a function
 * looked up under a private key on its global, so they have no effect until such a function is
 * there. injected_frames_ gates the document events and the exit event, and the exit step takes
 * the frame out again.
 */
#include "shell/renderer/kestrune_sandboxed_renderer_client.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/process/process.h"
#include "base/process/process_handle.h"
#include "base/process/process_metrics.h"
#include "base/time/time.h"
#include "blink/public/web/blink.h"
#include "blink/public/web/web_local_frame.h"
#include "content/public/renderer/render_frame.h"
#include "gin/converter.h"
#include "shell/common/api/kestrune_bindings.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/microtasks_scope.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/common/node_util.h"
#include "shell/renderer/frame_setup_observer.h"
#include "shell/renderer/page_callback_scope.h"

namespace kestrune {

namespace {

constexpr char kBindingCacheKey[] = "native-binding-cache";
constexpr char kEmitProcessEventKey[] = "emit-process-event";

// Private::ForApi looks the key up by name in the isolate, so the same name gives the same key at
// each call. A key from Private::New would never find a value stored earlier.
v8::Local<v8::Private> HiddenKey(v8::Isolate* isolate, const char* name) {
  return v8::Private::ForApi(isolate, gin::StringToV8(isolate, name));
}

// binding.get(name): the exports of a native binding module, initialised
// at most once per context.
void GetBinding(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::String> name;
  // ToString can run script and throw; the exception is then left pending for the caller. A call
  // without arguments returns undefined.
  if (info.Length() < 1 || !info[0]->ToString(context).ToLocal(&name))
    return;
  v8::Local<v8::Object> global = context->Global();
  v8::Local<v8::Private> cache_key = HiddenKey(isolate, kBindingCacheKey);
  v8::Local<v8::Value> cache_value;
  if (!global->GetPrivate(context, cache_key).ToLocal(&cache_value))
    return;
  // The first call in a context reads undefined here and creates the cache. It hangs on that
  // context's global, so exports are not shared between contexts.
  if (!cache_value->IsObject()) {
    cache_value = v8::Object::New(isolate);
    if (global->SetPrivate(context, cache_key, cache_value).IsNothing())
      return;
  }
  v8::Local<v8::Object> cache = cache_value.As<v8::Object>();
  v8::Local<v8::Value> exports_value;
  // Only own properties count, because the cache is an ordinary object that inherits from
  // Object.prototype. With a plain Get, the name "toString" would return the inherited function
  // instead of going on to the module lookup.
  if (cache->HasOwnProperty(context, name).FromMaybe(false)) {
    if (cache->Get(context, name).ToLocal(&exports_value))
      info.GetReturnValue().Set(exports_value);
    return;
  }
  const std::string module_name = *v8::String::Utf8Value(isolate, name);
  const node::node_module* module =
      NodeBindings::GetLinkedModule(module_name);
  if (!module || !module->nm_context_register_func) {
    char message[1024];
    // snprintf cuts the message to fit: the fixed text takes 17 of the 1023 usable bytes, so at
    // most 1006 bytes of the name appear.
    snprintf(message, sizeof(message), "No such binding: %s",
             module_name.c_str());
    isolate->ThrowException(
        v8::Exception::Error(gin::StringToV8(isolate, message)));
    return;
  }
  v8::Local<v8::Object> exports = v8::Object::New(isolate);
  // Registration fills the exports object in place. It is cached afterwards, so a second get of
  // the same name returns this object and does not register again.
  module->nm_context_register_func(exports, v8::Null(isolate), context,
                                   module->nm_priv);
  if (cache->Set(context, name, exports).IsNothing())
    return;
  info.GetReturnValue().Set(exports);
}

// binding.createPreloadScript(source): runs the source as a classic script
// of the current context; its completion value, or its exception.
void CreatePreloadScript(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::String> source;
  if (info.Length() < 1 || !info[0]->ToString(context).ToLocal(&source))
    return;
  v8::Local<v8::Script> script;
  v8::Local<v8::Value> result;
  // There is no TryCatch here, so a syntax error or a throw goes on to the calling script. A
  // source such as "(function (a) {})" completes with the function itself, which the caller can
  // then call with its own arguments.
  if (!v8::Script::Compile(context, source).ToLocal(&script) ||
      !script->Run(context).ToLocal(&result)) {
    return;
  }
  info.GetReturnValue().Set(result);
}

void Uptime(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // Both are wall-clock times, so a change of the system clock shifts the result. 2.5 seconds
  // after creation gives 2.5.
  const base::TimeDelta uptime =
      base::Time::Now() - base::Process::Current().CreationTime();
  info.GetReturnValue().Set(uptime.InSecondsF());
}

void SetFunction(v8::Local<v8::Context> context,
                 v8::Local<v8::Object> target,
                 const char* name,
                 v8::FunctionCallback callback) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Function> function;
  if (v8::Function::New(context, callback).ToLocal(&function))
    target->Set(context, gin::StringToV8(isolate, name), function).Check();
}

// Callers must have a handle scope open and the context entered. A context whose global holds no
// function under the key is skipped without an error.
void InvokeEmitProcessEvent(v8::Local<v8::Context> context, const char* name) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Object> global = context->Global();
  v8::Local<v8::Value> emit;
  if (!global->GetPrivate(context, HiddenKey(isolate, kEmitProcessEventKey))
           .ToLocal(&emit) ||
      !emit->IsFunction()) {
    return;
  }
  v8::Local<v8::Value> argv[] = {gin::StringToV8(isolate, name)};
  // The bundle reports its own failures; nothing of them belongs here.
  v8::TryCatch try_catch(isolate);
  std::ignore = emit.As<v8::Function>()->Call(context, global, 1, argv);
}

}  // namespace

SandboxedRendererClient::SandboxedRendererClient()
    : metrics_(base::ProcessMetrics::CreateCurrentProcessMetrics()) {}

SandboxedRendererClient::~SandboxedRendererClient() = default;

void SandboxedRendererClient::RenderThreadStarted() {
  BaseRendererClient::RenderThreadStarted();
  // No Node start-up registers them in this process. Done once the
  // process is a renderer for sure, before its first frame.
  NodeBindings::RegisterBuiltinBindings();
}

void SandboxedRendererClient::RenderFrameCreated(
    content::RenderFrame* render_frame) {
  // First, so that it sees the frame's contexts before the base's objects.
  new FrameSetupObserver(render_frame, this);
  BaseRendererClient::RenderFrameCreated(render_frame);
}

void SandboxedRendererClient::RunScriptsAtDocumentStart(
    content::RenderFrame* render_frame) {
  BaseRendererClient::RunScriptsAtDocumentStart(render_frame);
  // The base call comes first, so the frame's extension observer has its turn before the listeners
  // hear of the event.
  EmitProcessEvent(render_frame, "document-start");
}

void SandboxedRendererClient::RunScriptsAtDocumentEnd(
    content::RenderFrame* render_frame) {
  BaseRendererClient::RunScriptsAtDocumentEnd(render_frame);
  EmitProcessEvent(render_frame, "document-end");
}

void SandboxedRendererClient::InitializeBindings(
    v8::Local<v8::Object> binding,
    v8::Local<v8::Context> context,
    content::RenderFrame* render_frame) {
  v8::Isolate* isolate = context->GetIsolate();
  SetFunction(context, binding, "get", &GetBinding);
  SetFunction(context, binding, "createPreloadScript", &CreatePreloadScript);

  v8::Local<v8::Object> process = v8::Object::New(isolate);
  binding->Set(context, gin::StringToV8(isolate, "process"), process).Check();
  gin_helper::Dictionary dict(isolate, process);
  // metrics_ is lent as a raw pointer; the client keeps ownership and uses the same object for
  // each context it sets up.
  KestruneBindings::InstallCommonProcessMethods(dict, metrics_.get());
  BindProcess(isolate, process, render_frame);
  SetFunction(context, process, "uptime", &Uptime);
  dict.Set("argv", base::CommandLine::ForCurrentProcess()->argv());
  dict.SetReadOnly("pid", static_cast<int>(base::GetCurrentProcId()));
  dict.SetReadOnly("sandboxed", true);
  dict.SetReadOnly("type", "renderer");
}

void SandboxedRendererClient::DidCreateScriptContext(
    v8::Local<v8::Context> context,
    content::RenderFrame* render_frame) {
  if (!ShouldLoadPreload(context, render_frame))
    return;
  // The set holds frames, not contexts. Releasing the context erases the entry, and a later
  // context that passes the check adds it again.
  injected_frames_.insert(render_frame);

  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Object> binding = v8::Object::New(isolate);
  InitializeBindings(binding, context, render_frame);

  // Names and values pair up by position, so the bundle sees the object as its parameter
  // "binding".
  std::vector<v8::Local<v8::String>> parameters = {
      gin::StringToV8(isolate, "binding")};
  std::vector<v8::Local<v8::Value>> arguments = {binding};
  std::ignore = util::CompileAndCall(context, "kestrune/js2c/sandbox_bundle",
                                     &parameters, &arguments, nullptr);

  // Sent after the bundle has returned, as the function under the private key has to be in place
  // by then. The bundle's result is ignored; if it failed before that point, this call does
  // nothing.
  InvokeEmitProcessEvent(context, "loaded");
}

void SandboxedRendererClient::WillReleaseScriptContext(
    v8::Local<v8::Context> context,
    content::RenderFrame* render_frame) {
  // erase returns 0 for a frame that got no binding and for a second release, so "exit" is sent at
  // most once for each recorded entry.
  if (injected_frames_.erase(render_frame) == 0)
    return;
  v8::Isolate* isolate = context->GetIsolate();
  // If this scope is the outermost, microtasks queued by the exit listeners run as it closes,
  // before the method returns, and not at some later checkpoint.
  gin_helper::MicrotasksScope microtasks(isolate, context->GetMicrotaskQueue(),
                                         true,
                                         v8::MicrotasksScope::kRunMicrotasks);
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(context);
  InvokeEmitProcessEvent(context, "exit");
}

void SandboxedRendererClient::EmitProcessEvent(
    content::RenderFrame* render_frame,
    const char* name) {
  if (!injected_frames_.contains(render_frame))
    return;
  v8::Isolate* isolate = blink::MainThreadIsolate();
  v8::HandleScope handle_scope(isolate);
  // No context is passed in, so it is looked up: the isolated world's with context isolation on,
  // else the main world's.
  v8::Local<v8::Context> context =
      GetContext(render_frame->GetWebFrame(), isolate);
  if (context.IsEmpty())
    return;
  // Declared first so that it runs what the listeners deferred once the
  // microtasks scope has closed: after "document-end" no page script may
  // come to run it.
  PageCallbackScope callback_scope(isolate, context, context->Global());
  gin_helper::MicrotasksScope microtasks(isolate, context->GetMicrotaskQueue(),
                                         true,
                                         v8::MicrotasksScope::kRunMicrotasks);
  v8::Context::Scope context_scope(context);
  InvokeEmitProcessEvent(context, name);
}

}  // namespace kestrune

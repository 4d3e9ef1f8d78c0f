/*
 * Connects the embedder's frame objects to the engine's frames and runs script in them. Each
 * WebLocalFrame enters itself in a process-wide map on construction and leaves it on destruction;
 * lookups from a context, an opener or a parent go through that map and give null for a frame
 * without a wrapper. A second map keeps isolated world settings by world id, which are handed to a
 * frame just before script runs in that world. The main thread's isolate and platform are plain
 * globals that stay null until set.
 */
#include "blink/public/web/web_local_frame.h"

#include <map>

#include "base/no_destructor.h"
#include "blink/public/web/blink.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/script/modulator.h"

namespace blink {

namespace {

// Neither pointer is guarded by a lock or an atomic, so set both before another thread could read
// them.
v8::Isolate* g_main_thread_isolate = nullptr;
node::MultiIsolatePlatform* g_main_thread_platform = nullptr;

std::map<int, IsolatedWorldInfo>& WorldInfos() {
  static base::NoDestructor<std::map<int, IsolatedWorldInfo>> infos;
  return *infos;
}

// The wrapper of each frame, for FrameForContext.
std::map<LocalFrame*, WebLocalFrame*>& WebFrames() {
  static base::NoDestructor<std::map<LocalFrame*, WebLocalFrame*>> frames;
  return *frames;
}

}  // namespace

v8::Isolate* MainThreadIsolate() {
  return g_main_thread_isolate;
}

void SetMainThreadIsolate(v8::Isolate* isolate) {
  g_main_thread_isolate = isolate;
}

node::MultiIsolatePlatform* MainThreadPlatform() {
  return g_main_thread_platform;
}

void SetMainThreadPlatform(node::MultiIsolatePlatform* platform) {
  g_main_thread_platform = platform;
}

void SetIsolatedWorldInfo(int world_id, const IsolatedWorldInfo& info) {
  WorldInfos()[world_id] = info;
}

// The pointer goes into the map itself. Map nodes don't move, so it stays valid when other worlds
// are added, but setting the same world again changes what it points to.
const IsolatedWorldInfo* GetIsolatedWorldInfo(int world_id) {
  auto it = WorldInfos().find(world_id);
  return it == WorldInfos().end() ? nullptr : &it->second;
}

v8::MaybeLocal<v8::Promise> HostImportModuleDynamically(
    v8::Local<v8::Context> context, v8::Local<v8::Data> host_defined_options,
    v8::Local<v8::Value> resource_name, v8::Local<v8::String> specifier,
    v8::Local<v8::FixedArray> import_assertions) {
  return Modulator::HostImportModuleDynamically(
      context, host_defined_options, resource_name, specifier,
      import_assertions);
}

void HostInitializeImportMetaObject(v8::Local<v8::Context> context,
                                    v8::Local<v8::Module> module,
                                    v8::Local<v8::Object> meta) {
  Modulator::HostInitializeImportMetaObject(context, module, meta);
}

// The map holds one wrapper per frame: a second one for the same frame would replace the first,
// and destroying either would remove the entry.
WebLocalFrame::WebLocalFrame(LocalFrame* frame) : frame_(frame) {
  WebFrames()[frame_] = this;
}

WebLocalFrame::~WebLocalFrame() {
  WebFrames().erase(frame_);
}

// static
std::vector<WebLocalFrame*> WebLocalFrame::AllFrames() {
  std::vector<WebLocalFrame*> frames;
  for (const auto& [frame, web_frame] : WebFrames()) frames.push_back(web_frame);
  return frames;
}

// static
WebLocalFrame* WebLocalFrame::FrameForContext(v8::Local<v8::Context> context) {
  LocalFrame* frame = LocalFrame::FromContext(context);
  if (!frame)
    return nullptr;
  auto it = WebFrames().find(frame);
  return it == WebFrames().end() ? nullptr : it->second;
}

GURL WebLocalFrame::GetDocumentURL() const {
  return frame_->url();
}

url::Origin WebLocalFrame::GetSecurityOrigin() const {
  return frame_->origin();
}

bool WebLocalFrame::IsOnInitialEmptyDocument() const {
  return initial_empty_;
}

// A local opener takes precedence: if it exists but has no wrapper, the result is null and opener_
// is not consulted.
WebLocalFrame* WebLocalFrame::Opener() const {
  if (LocalFrame* opener = frame_->LocalOpener()) {
    auto it = WebFrames().find(opener);
    return it == WebFrames().end() ? nullptr : it->second;
  }
  return opener_;
}

WebLocalFrame* WebLocalFrame::Parent() const {
  LocalFrame* parent = frame_->Parent();
  if (!parent)
    return nullptr;
  auto it = WebFrames().find(parent);
  return it == WebFrames().end() ? nullptr : it->second;
}

// Climbs through Parent, so it never returns null; a frame without a parent is its own top.
WebLocalFrame* WebLocalFrame::Top() {
  WebLocalFrame* frame = this;
  while (WebLocalFrame* parent = frame->Parent())
    frame = parent;
  return frame;
}

v8::Local<v8::Context> WebLocalFrame::MainWorldScriptContext() const {
  ScriptState* state = frame_->GetScriptState(0);
  return state ? state->context() : v8::Local<v8::Context>();
}

// A state whose context is no longer valid counts as absent, so callers must check for an empty
// handle before entering it.
v8::Local<v8::Context> WebLocalFrame::GetScriptContextFromWorldId(
    v8::Isolate* isolate,
    int world_id) const {
  ScriptState* state = frame_->ExistingScriptState(world_id);
  return state && state->ContextIsValid() ? state->context()
                                          : v8::Local<v8::Context>();
}

void WebLocalFrame::ExecuteScript(const std::string& source) {
  v8::HandleScope scope(frame_->isolate());
  frame_->ExecuteScript(0, source);
}

void WebLocalFrame::ExecuteScriptInIsolatedWorld(
    int world_id,
    const std::string& source,
    BackForwardCacheAware back_forward_cache) {
  // The name is handed over before the script runs, so the world already carries it by then. An id
  // with no stored info runs without one.
  if (const IsolatedWorldInfo* info = GetIsolatedWorldInfo(world_id))
    frame_->SetIsolatedWorldInfo(world_id, info->human_readable_name);
  v8::HandleScope scope(frame_->isolate());
  frame_->ExecuteScript(world_id, source);
}

void WebLocalFrame::RequestExecuteV8Function(v8::Local<v8::Context> context,
                                             v8::Local<v8::Function> function,
                                             v8::Local<v8::Value> receiver,
                                             int argc,
                                             v8::Local<v8::Value> argv[]) {
  v8::Isolate* isolate = frame_->isolate();
  v8::HandleScope scope(isolate);
  // Must be read before the context scope below: once that is entered, InContext is true and the
  // checkpoint at the end would never run.
  const bool outermost = !isolate->InContext();
  v8::Context::Scope context_scope(context);
  v8::TryCatch try_catch(isolate);
  // The TryCatch keeps the exception from going further, so it has to be reported by hand. A
  // terminated execution is left out, as it is not an error thrown by the page.
  if (function->Call(context, receiver, argc, argv).IsEmpty() &&
      try_catch.HasCaught() && !try_catch.HasTerminated()) {
    frame_->ReportException(context, try_catch.Exception(), try_catch.Message());
  }
  // When script is already on the stack, pending promise reactions wait for the outer caller;
  // running them here would put them in the middle of that script.
  if (outermost)
    isolate->PerformMicrotaskCheckpoint();
}

void WebLocalFrame::SetDefersLoading(LoaderFreezeMode mode) {
  Document* document = frame_->GetDocument();
  // Only kStrict defers loading; any other mode passes false and lets it go on. A frame without a
  // document or loader is left alone.
  if (DocumentLoader* loader = document ? DocumentLoader::From(*document) : nullptr)
    loader->SetDefersLoading(mode == LoaderFreezeMode::kStrict);
}

}  // namespace blink

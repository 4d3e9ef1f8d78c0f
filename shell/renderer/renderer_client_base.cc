/*
 * Does the set-up that derived renderer clients share. URL schemes named on the command line are
 * registered in two stages, some in the constructor and others once the render thread has started.
 * Each new frame then gets its helper observers, and the document and worker stages are passed on
 * to the extension code. A derived client can ask ShouldLoadPreload whether a context gets its
 * environment, fill the process object with BindProcess and find the context again with
 * GetContext. For the main world, SetupMainWorldOverrides hands webview functions to a bundle.
 */
#include "shell/renderer/kestrune_autofill_agent.h"
#include "shell/renderer/spellcheck_provider.h"
#include "shell/renderer/renderer_client_base.h"

#include <inttypes.h>

#include <vector>

#include "base/command_line.h"
#include "base/logging.h"
#include "base/strings/stringprintf.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "blink/public/web/web_custom_element.h"
#include "blink/public/web/web_local_frame.h"
#include "blink/public/web/web_node_handles.h"
#include "blink/public/web/web_security_policy.h"
#include "content/public/common/content_switches.h"
#include "content/public/common/scheme_registry.h"
#include "content/public/renderer/render_frame.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/kestrune_switches.h"
#include "shell/common/node_util.h"
#include "shell/common/scheme_switches.h"
#include "shell/renderer/api/context_bridge/object_cache.h"
#include "shell/renderer/api/kestrune_api_context_bridge.h"
#include "shell/renderer/printing/print_render_frame_helper.h"
#include "shell/renderer/renderer_ipc_service.h"
#include "shell/renderer/extensions/extension_frame_observer.h"
#include "shell/renderer/extensions/extension_worker_bindings.h"
#include "shell/common/world_ids.h"
#include "url/gurl.h"
#include "url/url_util.h"
#include "v8.h"

namespace kestrune {

namespace {

constexpr char kExtensionScheme[] = "chrome-extension";
constexpr char kDevToolsScheme[] = "devtools";

BaseRendererClient* g_renderer_client = nullptr;

// The switch is parsed again at each call. The service worker list is read twice, in the
// constructor for content's registry and in RenderThreadStarted for the engine's policy.
std::vector<std::string> Schemes(const char* switch_name) {
  return SchemesFromSwitch(*base::CommandLine::ForCurrentProcess(),
                           switch_name);
}

v8::Local<v8::String> V8String(v8::Isolate* isolate, const char* text) {
  return v8::String::NewFromUtf8(isolate, text).ToLocalChecked();
}

v8::Local<v8::Private> HiddenKey(v8::Isolate* isolate, const char* name) {
  return v8::Private::ForApi(isolate, V8String(isolate, name));
}

// The isolated world's hidden record of the webview element's internals.
constexpr char kGuestViewInternalKey[] = "guestViewInternal";
// Marks the element of a webview's content frame.
constexpr char kIsWebViewKey[] = "isWebView";

// Marks an iframe element as a webview's slot. The mark is a private property, out of reach of
// ordinary property access from script, and is what IsWebViewFrame looks for from inside the
// frame.
void SetIsWebView(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (info.Length() < 1 || !info[0]->IsObject())
    return;
  v8::Isolate* isolate = info.GetIsolate();
  // Only an <iframe> can show a guest.
  if (!blink::WebElement::FromV8Value(isolate, info[0]).MarkAsWebViewSlot())
    return;
  std::ignore = info[0].As<v8::Object>()->SetPrivate(
      isolate->GetCurrentContext(), HiddenKey(isolate, kIsWebViewKey),
      v8::True(isolate));
}

// (object, registration function): runs the function in the object's
// context, where the embedder's own element names may be defined.
void AllowGuestViewElementDefinition(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (info.Length() < 2 || !info[0]->IsObject() || !info[1]->IsFunction())
    return;
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context;
  // This is the context the object was created in, not the caller's, so the object passed decides
  // where the function runs.
  if (!info[0].As<v8::Object>()->GetCreationContext().ToLocal(&context))
    return;
  v8::Context::Scope context_scope(context);
  blink::WebCustomElement::EmbedderNamesAllowedScope allowed;
  blink::WebLocalFrame* frame = blink::WebLocalFrame::FrameForContext(context);
  if (!frame)
    return;
  frame->RequestExecuteV8Function(context, info[1].As<v8::Function>(),
                                  v8::Null(isolate), 0, nullptr);
}

}  // namespace

// static
BaseRendererClient* BaseRendererClient::Get() {
  return g_renderer_client;
}

BaseRendererClient::BaseRendererClient() {
  content::SchemeRegistry& registry = content::GetSchemeRegistry();
  for (const std::string& scheme : Schemes(switches::kServiceWorkerSchemes))
    registry.AddScheme(content::SchemeList::kServiceWorker, scheme);
  for (const std::string& scheme : Schemes(switches::kStandardSchemes))
    url::AddStandardScheme(scheme, url::SCHEME_WITH_HOST);
  for (const std::string& scheme : Schemes(switches::kCORSSchemes))
    url::AddCorsEnabledScheme(scheme);
  for (const std::string& scheme : Schemes(switches::kStreamingSchemes))
    blink::WebSecurityPolicy::RegisterURLSchemeAsStreamingMedia(scheme);
  for (const std::string& scheme : Schemes(switches::kSecureSchemes))
    url::AddSecureScheme(scheme);
  // BindProcess uses this as the first part of context ids. The leading :: picks the global
  // switches namespace, not one inside kestrune.
  renderer_client_id_ =
      base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
          ::switches::kRendererClientId);
  g_renderer_client = this;
}

BaseRendererClient::~BaseRendererClient() {
  // If a newer client has taken the slot meanwhile, it stays registered.
  if (g_renderer_client == this)
    g_renderer_client = nullptr;
}

void BaseRendererClient::RenderThreadStarted() {
  blink::WebSecurityPolicy::RegisterURLSchemeAsSupportingFetchAPI(
      kExtensionScheme);
  blink::WebSecurityPolicy::RegisterURLSchemeAsFirstPartyWhenTopLevel(
      kExtensionScheme);
  blink::WebSecurityPolicy::RegisterURLSchemeAsBypassingContentSecurityPolicy(
      kExtensionScheme);

  // Custom element names need a hyphen, which these two lack, so they are admitted by name here,
  // before a page can ask for them. AllowGuestViewElementDefinition opens the scope in which they
  // may be defined.
  blink::WebCustomElement::AddEmbedderCustomElementName("webview");
  blink::WebCustomElement::AddEmbedderCustomElementName("browserplugin");

  for (const std::string& scheme : Schemes(switches::kFetchSchemes))
    blink::WebSecurityPolicy::RegisterURLSchemeAsSupportingFetchAPI(scheme);
  for (const std::string& scheme : Schemes(switches::kServiceWorkerSchemes))
    blink::WebSecurityPolicy::RegisterURLSchemeAsAllowingServiceWorkers(scheme);
  for (const std::string& scheme : Schemes(switches::kBypassCSPSchemes)) {
    blink::WebSecurityPolicy::RegisterURLSchemeAsBypassingContentSecurityPolicy(
        scheme);
  }
  for (const std::string& scheme : Schemes(switches::kCodeCacheSchemes))
    blink::WebSecurityPolicy::RegisterURLSchemeAsCodeCacheWithHashing(scheme);

  blink::WebSecurityPolicy::RegisterURLSchemeAsAllowingServiceWorkers("file");
  blink::WebSecurityPolicy::RegisterURLSchemeAsSupportingFetchAPI("file");
  // The DevTools front end loads its own files.
  blink::WebSecurityPolicy::RegisterURLSchemeAsSupportingFetchAPI(
      kDevToolsScheme);
}

void BaseRendererClient::RenderFrameCreated(
    content::RenderFrame* render_frame) {
  // Owned by the frame; it must exist before the frame's document element,
  // from when on it binds.
  new RendererIpcService(render_frame, this);
  // The pointer is not kept: as a frame observer the helper deletes itself when the frame goes.
  new PrintRenderFrameHelper(render_frame);
  new ExtensionFrameObserver(render_frame);
  // The preference is read once, at creation, so a frame made with it off gets no provider from
  // this method later.
  if (render_frame->GetBlinkPreferences().spellcheck)
    SpellCheckProvider::Create(render_frame);
  new DataListAutofillAgent(render_frame);
}

void BaseRendererClient::RunScriptsAtDocumentStart(
    content::RenderFrame* render_frame) {
  if (ExtensionFrameObserver* observer = ExtensionFrameObserver::Get(render_frame))
    observer->RunScriptsAtDocumentStart();
}

void BaseRendererClient::RunScriptsAtDocumentEnd(
    content::RenderFrame* render_frame) {
  if (ExtensionFrameObserver* observer = ExtensionFrameObserver::Get(render_frame))
    observer->RunScriptsAtDocumentEnd();
}

void BaseRendererClient::RunScriptsAtDocumentIdle(
    content::RenderFrame* render_frame) {
  if (ExtensionFrameObserver* observer = ExtensionFrameObserver::Get(render_frame))
    observer->RunScriptsAtDocumentIdle();
}

void BaseRendererClient::WorkerScriptReadyForEvaluationOnWorkerThread(
    v8::Local<v8::Context> context) {
  // Runs on the worker's thread, so it leaves this object's members alone: BindProcess, for one,
  // changes next_context_id_ without a lock.
  ExtensionWorkerBindings::WorkerScriptReady(context);
}

void BaseRendererClient::WillDestroyWorkerContextOnWorkerThread(
    v8::Local<v8::Context> context) {
  ExtensionWorkerBindings::WorkerContextWillGo(context);
}

void BaseRendererClient::DidClearWindowObject(
    content::RenderFrame* render_frame) {
  // Running even an empty script makes the engine create the main world's context. Without it, a
  // page with no script of its own might get no context, and so no preload.
  render_frame->GetWebFrame()->ExecuteScript("void 0");
}

// static
v8::Local<v8::Context> BaseRendererClient::GetContext(
    blink::WebLocalFrame* frame,
    v8::Isolate* isolate) {
  content::RenderFrame* render_frame =
      content::RenderFrame::FromWebFrame(frame);
  // Without a render frame the preference cannot be read, and the main world is used. The result
  // can be empty, so callers have to check it.
  if (render_frame && render_frame->GetBlinkPreferences().context_isolation)
    return frame->GetScriptContextFromWorldId(isolate, kIsolatedWorldId);
  return frame->MainWorldScriptContext();
}

bool BaseRendererClient::ShouldLoadPreload(
    v8::Local<v8::Context> context,
    content::RenderFrame* render_frame) const {
  const GURL url = render_frame->GetWebFrame()->GetDocumentURL();
  // Main frames pass, as do DevTools and extension pages in a subframe; other subframes need the
  // preference. An https subframe with it off is refused here.
  if (!url.SchemeIs(kDevToolsScheme) && !render_frame->IsMainFrame() &&
      !url.SchemeIs(kExtensionScheme) &&
      !render_frame->GetBlinkPreferences().node_integration_in_sub_frames) {
    return false;
  }
  // A frame held by a marked webview element is refused even when the preference is on.
  return !IsWebViewFrame(context, render_frame);
}

bool BaseRendererClient::IsWebViewFrame(
    v8::Local<v8::Context> context,
    content::RenderFrame* render_frame) const {
  if (render_frame->IsMainFrame())
    return false;
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope handle_scope(isolate);
  // The context argument only supplies the isolate; the element is looked up through the frame's
  // context from GetContext.
  v8::Local<v8::Context> frame_context =
      GetContext(render_frame->GetWebFrame(), isolate);
  if (frame_context.IsEmpty())
    return false;
  v8::Context::Scope context_scope(frame_context);
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Value> element;
  // frameElement is null when the parent is of another origin; null is not an object, so the
  // answer is no. A getter that throws is caught by try_catch and counts the same.
  if (!frame_context->Global()
           ->Get(frame_context, V8String(isolate, "frameElement"))
           .ToLocal(&element) ||
      !element->IsObject()) {
    return false;
  }
  v8::Local<v8::Value> marked;
  if (!element.As<v8::Object>()
           ->GetPrivate(frame_context, HiddenKey(isolate, kIsWebViewKey))
           .ToLocal(&marked)) {
    return false;
  }
  // An element that was never marked reads as undefined, which gives false.
  return marked->IsTrue();
}

void BaseRendererClient::BindProcess(v8::Isolate* isolate,
                                     v8::Local<v8::Object> process,
                                     content::RenderFrame* render_frame) {
  // The counter is raised before use: with client id 5 and the counter at 2, the id is "5-3". The
  // client id keeps different renderer processes apart, the counter the contexts within one.
  const std::string context_id = base::StringPrintf(
      "%s-%" PRId64, renderer_client_id_.c_str(), ++next_context_id_);
  gin_helper::Dictionary dict(isolate, process);
  dict.SetReadOnly("isMainFrame", render_frame->IsMainFrame());
  dict.SetReadOnly("contextIsolated",
                   render_frame->GetBlinkPreferences().context_isolation);
  dict.SetReadOnly("contextId", context_id);
}

void BaseRendererClient::SetupMainWorldOverrides(
    v8::Local<v8::Context> context,
    content::RenderFrame* render_frame) {
  if (!render_frame->GetBlinkPreferences().webview_tag)
    return;
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(context);

  v8::Local<v8::Object> isolated_api = v8::Object::New(isolate);
  auto set_function = [&](const char* name, v8::FunctionCallback callback) {
    v8::Local<v8::Function> function;
    if (v8::Function::New(context, callback).ToLocal(&function))
      std::ignore = isolated_api->Set(context, V8String(isolate, name), function);
  };
  set_function("allowGuestViewElementDefinition",
               &AllowGuestViewElementDefinition);
  set_function("setIsWebView", &SetIsWebView);

  v8::Local<v8::Context> isolated_context =
      render_frame->GetWebFrame()->GetScriptContextFromWorldId(
          isolate, kIsolatedWorldId);
  // When the isolated world has no context in this frame, the bundle gets only the two functions
  // set above.
  if (!isolated_context.IsEmpty()) {
    v8::Local<v8::Value> guest_view_internal;
    // A missing private property reads as undefined rather than failing, so both outcomes are
    // tested.
    if (isolated_context->Global()
            ->GetPrivate(isolated_context,
                         HiddenKey(isolate, kGuestViewInternalKey))
            .ToLocal(&guest_view_internal) &&
        !guest_view_internal->IsUndefined()) {
      // A failed copy leaves it off; the bundle runs without it.
      api::context_bridge::ObjectCache object_cache;
      v8::TryCatch try_catch(isolate);
      v8::Local<v8::Value> copy;
      // The isolated world's object is not handed over directly, since the main world could reach
      // that world's prototypes through it; the bridge builds a counterpart in the main world's
      // context.
      if (api::PassValueToOtherContext(
              isolated_context, context, guest_view_internal,
              isolated_context->Global(), &object_cache, false, 0,
              api::BridgeErrorTarget::kDestination)
              .ToLocal(&copy)) {
        std::ignore = isolated_api->Set(
            context, V8String(isolate, "guestViewInternal"), copy);
      }
    }
  }

  // Names and values pair up by position, so the bundle sees the object as isolatedApi.
  std::vector<v8::Local<v8::String>> parameters = {
      V8String(isolate, "isolatedApi")};
  std::vector<v8::Local<v8::Value>> arguments = {isolated_api};
  std::ignore = util::CompileAndCall(context, "kestrune/js2c/isolated_bundle",
                                     &parameters, &arguments, nullptr);
}

}  // namespace kestrune

// process._linkedBinding("kestrune_renderer_web_frame"): `mainFrame`, the
// WebFrameRenderer of the frame of the script context that loaded it.
// Through it page and preload scripts (and the main process's page
// operations, over "RENDERER_WEB_FRAME_METHOD") zoom the page, put style
// sheets and text into it, run script in its worlds and walk its frame
// tree. The object outlives its frame: from then on what needs the frame
// throws (the execute methods reject) "Render frame was torn down...".

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "base/no_destructor.h"
#include "base/functional/bind.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "blink/public/web/blink.h"
#include "blink/public/web/web_custom_element.h"
#include "blink/public/web/web_local_frame.h"
#include "blink/public/web/web_node_handles.h"
#include "shell/common/node_util.h"
#include "content/public/renderer/render_frame.h"
#include "content/public/renderer/render_frame_observer.h"
#include "gin/arguments.h"
#include "gin/converter.h"
#include "gin/handle.h"
#include "gin/object_template_builder.h"
#include "gin/wrappable.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "shell/renderer/api/kestrune_api_spell_check_client.h"
#include "shell/renderer/spellcheck_provider.h"
#include "shell/common/api/api.mojom.h"
#include "shell/common/gin_converters/blink_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/renderer/api/context_bridge/object_cache.h"
#include "shell/renderer/api/kestrune_api_context_bridge.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace kestrune::api {

namespace {

// Given when the engine hands back no results at all; an empty first result gives kFailedMessage
// instead.
constexpr char kRemovedMessage[] =
    "WebFrame was removed before script could run. This normally means the "
    "underlying frame was destroyed";
constexpr char kFailedMessage[] =
    "Script failed to execute, this normally means an error was thrown. "
    "Check the renderer console for the error.";
constexpr char kUnknownMessage[] =
    "An unknown exception occurred while getting the result of the script";

v8::Local<v8::String> V8String(v8::Isolate* isolate, std::string_view text) {
  return gin::StringToV8(isolate, text);
}

// The render frame of the object's creation context, or null.
content::RenderFrame* FrameOfObject(v8::Local<v8::Object> object) {
  // The object's creation context decides, not the current one, so a window object passed in from
  // elsewhere leads to its own frame.
  v8::Local<v8::Context> context;
  if (!object->GetCreationContext().ToLocal(&context))
    return nullptr;
  blink::WebLocalFrame* frame = blink::WebLocalFrame::FrameForContext(context);
  return frame ? content::RenderFrame::FromWebFrame(frame) : nullptr;
}

// For "insertCSS" this gives "Render frame was torn down before webFrame.insertCSS could be
// executed".
std::string TornDownMessage(const char* method) {
  return std::string("Render frame was torn down before webFrame.") + method +
         " could be executed";
}

// Makes `client` check the frames of `target`'s page in this process (a
// main frame's provider serves its whole page; a sub-frame's is only its
// spelling panel's client). Without a client the frames go back to the
// built-in checker.
void InstallOnPage(JsSpellCheckClient* client, content::RenderFrame* target) {
  blink::WebLocalFrame* target_frame = target->GetWebFrame();
  for (blink::WebLocalFrame* frame : blink::WebLocalFrame::AllFrames()) {
    // When the target is a sub-frame no frame has it as its top, so the loop changes nothing and
    // only the panel client below is set.
    if (frame->Top() != target_frame) continue;
    content::RenderFrame* render_frame = content::RenderFrame::FromWebFrame(frame);
    // Taking a page's script checker away must not leave its frames
    // unchecked: the built-in checker comes back where there was one.
    blink::WebTextCheckClient* fallback =
        render_frame ? SpellCheckProvider::Of(render_frame) : nullptr;
    frame->SetTextCheckClient(client ? client : fallback);
  }
  // Also done with a null client, so that the frame does not keep a pointer to one about to be
  // freed.
  target_frame->SetSpellCheckPanelHostClient(client);
}

// The script spell checker a page installed, kept with its frame until
// the frame goes or one of its script contexts is released.
class SpellCheckClientOwner : public content::RenderFrameObserver {
 public:
  static void Install(content::RenderFrame* frame,
                      v8::Isolate* isolate,
                      const std::string& language,
                      v8::Local<v8::Object> provider) {
    // There is one owner per frame, so a second call replaces the first checker. The page is
    // pointed away from the old client before its owner is deleted, because deleting the owner
    // frees the client.
    auto& owners = Owners();
    if (auto it = owners.find(frame); it != owners.end()) {
      InstallOnPage(nullptr, frame);
      // The destructor erases the map entry, so `it` is invalid from here on.
      delete it->second;
    }
    auto client = std::make_unique<JsSpellCheckClient>(language, isolate, provider);
    InstallOnPage(client.get(), frame);
    // The map only finds the owner and does not own it. The object deletes itself with its frame
    // or script context, or is deleted above by the next Install.
    owners[frame] = new SpellCheckClientOwner(frame, std::move(client));
  }

  void OnDestruct() override { delete this; }
  // Neither the context nor the world id is compared, so releasing one script context of this
  // frame, whichever it is, removes the checker. The frames must be switched back first, since the
  // delete frees the client they point to.
  void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                int32_t world_id) override {
    InstallOnPage(nullptr, frame_);
    delete this;
  }

 private:
  SpellCheckClientOwner(content::RenderFrame* frame,
                        std::unique_ptr<JsSpellCheckClient> client)
      : content::RenderFrameObserver(frame),
        frame_(frame),
        client_(std::move(client)) {}
  // Keeps the map free of deleted owners, whichever of the three paths did the deleting.
  ~SpellCheckClientOwner() override { Owners().erase(frame_); }

  static std::map<content::RenderFrame*, SpellCheckClientOwner*>& Owners() {
    // NoDestructor keeps the map from being torn down at process exit, when an owner's destructor
    // could still need it.
    static base::NoDestructor<std::map<content::RenderFrame*, SpellCheckClientOwner*>>
        owners;
    return *owners;
  }

  content::RenderFrame* const frame_;
  std::unique_ptr<JsSpellCheckClient> client_;
};

// Settles one execute call once the engine ran its scripts.
class ScriptResultHandler {
 public:
  ScriptResultHandler(gin_helper::Promise<v8::Local<v8::Value>> promise,
                      v8::Isolate* isolate,
                      v8::Local<v8::Function> callback)
      : promise_(std::move(promise)), isolate_(isolate) {
    // The callback is optional: an empty handle leaves callback_ empty, and then only the promise
    // is settled.
    if (!callback.IsEmpty())
      callback_.Reset(isolate, callback);
  }

  // Only the first result counts: when three scripts ran, the caller gets the value of the first.
  // Every path ends in one Succeed or one Fail, so the promise is settled once.
  void Completed(const std::vector<v8::Local<v8::Value>>& results) {
    v8::HandleScope handle_scope(isolate_);
    if (results.empty()) {
      Fail(kRemovedMessage);
      return;
    }
    v8::Local<v8::Value> value = results.front();
    if (value.IsEmpty()) {
      Fail(kFailedMessage);
      return;
    }
    v8::Local<v8::Context> promise_context = promise_.GetContext();
    v8::Local<v8::Context> value_context;
    // Primitives belong to no context and are passed on as they are, such as a number from an
    // isolated world. An object is passed on only if it was made in the promise's own context; one
    // from another context has to be copied, so that the worlds do not share live objects.
    bool same_world = true;
    if (value->IsObject()) {
      if (value.As<v8::Object>()->GetCreationContext().ToLocal(&value_context))
        same_world = value_context == promise_context;
      else
        same_world = false;
    }
    if (same_world) {
      Succeed(value);
      return;
    }
    // A window of another process has no creation context: nothing to
    // copy it from.
    if (value_context.IsEmpty()) {
      Fail(kUnknownMessage);
      return;
    }
    v8::Context::Scope context_scope(promise_context);
    context_bridge::ObjectCache object_cache;
    // Catches what the copy throws, so that it becomes the text of the rejection instead of an
    // exception in whatever code is running.
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::Value> copy;
    if (PassValueToOtherContext(value_context, promise_context, value,
                                value_context->Global(), &object_cache, false,
                                0, BridgeErrorTarget::kSource)
            .ToLocal(&copy) &&
        !try_catch.HasCaught()) {
      Succeed(copy);
      return;
    }
    // The general text stays when the copy fails without an exception or the exception has no
    // message.
    std::string message = kUnknownMessage;
    if (try_catch.HasCaught() && !try_catch.Message().IsEmpty()) {
      message = *v8::String::Utf8Value(isolate_, try_catch.Message()->Get());
    }
    // Cleared before Fail, which calls the script callback and settles the promise and should not
    // do so with the copy's exception still held.
    try_catch.Reset();
    Fail(message);
  }

 private:
  // The order is result, then error, unlike Node's error-first callbacks: success calls it with
  // (value, undefined), failure with (undefined, Error).
  void CallCallback(v8::Local<v8::Value> result, v8::Local<v8::Value> error) {
    if (callback_.IsEmpty())
      return;
    v8::Local<v8::Function> callback = callback_.Get(isolate_);
    // Released before the call, so that the callback cannot run a second time, not even if it
    // leads back here.
    callback_.Reset();
    v8::Local<v8::Context> context;
    if (!callback->GetCreationContext().ToLocal(&context))
      return;
    v8::Context::Scope context_scope(context);
    v8::Local<v8::Value> argv[] = {result, error};
    // An exception in the callback ends here, so Succeed and Fail still go on to settle the
    // promise.
    v8::TryCatch try_catch(isolate_);
    std::ignore = callback->Call(context, callback, 2, argv);
  }

  // The callback runs before the promise is resolved, and both get the same value.
  void Succeed(v8::Local<v8::Value> value) {
    CallCallback(value, v8::Undefined(isolate_));
    promise_.Resolve(value);
  }

  void Fail(const std::string& message) {
    {
      // V8 builds an Error in the current context, so the promise's context is entered to give the
      // callback an Error of the caller's world. The inner block leaves it again before the
      // rejection.
      v8::Local<v8::Context> context = promise_.GetContext();
      v8::Context::Scope context_scope(context);
      CallCallback(v8::Undefined(isolate_),
                   v8::Exception::Error(V8String(isolate_, message)));
    }
    promise_.RejectWithErrorMessage(message);
  }

  gin_helper::Promise<v8::Local<v8::Value>> promise_;
  v8::Isolate* const isolate_;
  v8::Global<v8::Function> callback_;
};

// Reads the optional trailing arguments of the execute methods: each only
// when the next argument has its type.
template <typename T, typename Is>
bool TakeOptional(gin::Arguments* args, Is is, T* out) {
  // A mismatch consumes nothing. For executeJavaScript(code, callback) the boolean read finds a
  // function, leaves the default false, and the function is still next for the callback read.
  v8::Local<v8::Value> next = args->PeekNext();
  if (next.IsEmpty() || !is(next))
    return false;
  return args->GetNext(out);
}
// These test the type without converting. In executeJavaScript(code, 1, callback) the 1 is no
// boolean and is never consumed, so the callback behind it is not found either.
const auto kIsBoolean = [](v8::Local<v8::Value> v) { return v->IsBoolean(); };
const auto kIsString = [](v8::Local<v8::Value> v) { return v->IsString(); };
const auto kIsFunction = [](v8::Local<v8::Value> v) { return v->IsFunction(); };

// Its frame is found again by routing id on each use rather than observed:
// a page makes one per script context, and observers of a frame that
// navigates often would pile up until collected, each told of every later
// frame event.
class WebFrameRenderer : public gin::Wrappable<WebFrameRenderer> {
 public:
  // gin tells wrapped types apart by the address of this object, so the class needs one of its
  // own.
  static gin::WrapperInfo kWrapperInfo;

  // A new object on `frame` (null for none, as in a worker).
  static v8::Local<v8::Value> Create(v8::Isolate* isolate,
                                     content::RenderFrame* frame) {
    // From here the script wrapper owns the object: gin deletes it after the wrapper is collected,
    // so native code must not keep the pointer.
    gin::Handle<WebFrameRenderer> handle =
        gin::CreateHandle(isolate, new WebFrameRenderer(frame));
    if (handle.IsEmpty())
      return v8::Null(isolate);
    return handle.ToV8();
  }

  // Only frames of this process are wrapped.
  static v8::Local<v8::Value> WrapFrame(v8::Isolate* isolate,
                                        blink::WebLocalFrame* frame) {
    // Both a null frame and one without a render frame become script null, which lets the tree
    // getters pass on whatever blink gives them.
    content::RenderFrame* render_frame =
        frame ? content::RenderFrame::FromWebFrame(frame) : nullptr;
    if (!render_frame)
      return v8::Null(isolate);
    // Each call makes a new object, so reading `parent` twice gives two objects that are not equal
    // by ===; their routingId is what can be compared.
    return Create(isolate, render_frame);
  }

  WebFrameRenderer(const WebFrameRenderer&) = delete;
  WebFrameRenderer& operator=(const WebFrameRenderer&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override {
    // The entries bound to static functions use no frame of their own object, so they work after
    // its frame is gone. The tree properties are getters, so each read asks the frame anew.
    return gin::Wrappable<WebFrameRenderer>::GetObjectTemplateBuilder(isolate)
        .SetMethod("getWebFrameId", &GetWebFrameId)
        .SetMethod("setName", &WebFrameRenderer::SetName)
        .SetMethod("setZoomLevel", &WebFrameRenderer::SetZoomLevel)
        .SetMethod("getZoomLevel", &WebFrameRenderer::GetZoomLevel)
        .SetMethod("setZoomFactor", &WebFrameRenderer::SetZoomFactor)
        .SetMethod("getZoomFactor", &WebFrameRenderer::GetZoomFactor)
        .SetMethod("getWebPreference", &WebFrameRenderer::GetWebPreference)
        .SetMethod("isWordMisspelled", &WebFrameRenderer::IsWordMisspelled)
        .SetMethod("getWordSuggestions", &WebFrameRenderer::GetWordSuggestions)
        .SetMethod("setVisualZoomLevelLimits",
                   &WebFrameRenderer::SetVisualZoomLevelLimits)
        .SetMethod("allowGuestViewElementDefinition",
                   &AllowGuestViewElementDefinition)
        .SetMethod("insertText", &WebFrameRenderer::InsertText)
        .SetMethod("insertCSS", &WebFrameRenderer::InsertCSS)
        .SetMethod("removeInsertedCSS", &WebFrameRenderer::RemoveInsertedCSS)
        .SetMethod("_isEvalAllowed", &WebFrameRenderer::IsEvalAllowed)
        .SetMethod("executeJavaScript", &WebFrameRenderer::ExecuteJavaScript)
        .SetMethod("executeJavaScriptInIsolatedWorld",
                   &WebFrameRenderer::ExecuteJavaScriptInIsolatedWorld)
        .SetMethod("setIsolatedWorldInfo",
                   &WebFrameRenderer::SetIsolatedWorldInfo)
        .SetMethod("getResourceUsage", &GetResourceUsage)
        .SetMethod("clearCache", &ClearCache)
        .SetMethod("setSpellCheckProvider",
                   &WebFrameRenderer::SetSpellCheckProvider)
        .SetMethod("findFrameByRoutingId", &FindFrameByRoutingId)
        .SetMethod("getFrameForSelector", &WebFrameRenderer::GetFrameForSelector)
        .SetMethod("findFrameByName", &WebFrameRenderer::FindFrameByName)
        .SetProperty("opener", &WebFrameRenderer::Opener)
        .SetProperty("parent", &WebFrameRenderer::Parent)
        .SetProperty("top", &WebFrameRenderer::Top)
        .SetProperty("firstChild", &WebFrameRenderer::FirstChild)
        .SetProperty("nextSibling", &WebFrameRenderer::NextSibling)
        .SetProperty("routingId", &WebFrameRenderer::RoutingId);
  }
  const char* GetTypeName() override { return "WebFrameRenderer"; }

 private:
  // -1 stands for no frame; render_frame() takes a negative id as none without looking it up.
  explicit WebFrameRenderer(content::RenderFrame* frame)
      : routing_id_(frame ? frame->GetRoutingID() : -1) {}
  ~WebFrameRenderer() override = default;

  // The frame, or null once it is gone (the object may live on).
  content::RenderFrame* render_frame() const {
    return routing_id_ < 0 ? nullptr
                           : content::RenderFrame::FromRoutingID(routing_id_);
  }

  // The observed frame, or null after throwing the torn-down error.
  content::RenderFrame* RequireRenderFrame(v8::Isolate* isolate,
                                           const char* method) const {
    // A null return means that an exception is already pending, so a caller must return at once;
    // the value it returns then is not seen by script.
    if (!render_frame()) {
      gin_helper::ErrorThrower(isolate).ThrowError(TornDownMessage(method));
      return nullptr;
    }
    return render_frame();
  }

  static int GetWebFrameId(v8::Local<v8::Object> window) {
    // Gives -1, the same value as for no frame, when the window has no local frame in this
    // process.
    content::RenderFrame* frame = FrameOfObject(window);
    return frame ? frame->GetRoutingID() : -1;
  }

  void SetName(v8::Isolate* isolate, const std::string& name) {
    if (content::RenderFrame* frame = RequireRenderFrame(isolate, "setName"))
      frame->GetWebFrame()->SetName(name);
  }

  void SetZoomLevel(v8::Isolate* isolate, double level) {
    content::RenderFrame* frame = RequireRenderFrame(isolate, "setZoomLevel");
    if (!frame)
      return;
    // The remote lives for this one call. The message goes to the browser process and no reply is
    // awaited, so the method can return before the new zoom is in effect.
    mojo::AssociatedRemote<mojom::KestruneWebContentsUtility> utility;
    frame->GetRemoteAssociatedInterfaces()->GetInterface(&utility);
    utility->SetTemporaryZoomLevel(level);
  }

  double GetZoomLevel(v8::Isolate* isolate) {
    content::RenderFrame* frame = RequireRenderFrame(isolate, "getZoomLevel");
    if (!frame)
      return 0;
    mojo::AssociatedRemote<mojom::KestruneWebContentsUtility> utility;
    frame->GetRemoteAssociatedInterfaces()->GetInterface(&utility);
    double result = 0;
    // A synchronous call: this thread waits for the browser's reply. If the call fails, the answer
    // is level 0, which GetZoomFactor turns into 1.
    if (!utility->DoGetZoomLevel(&result))
      return 0;
    return result;
  }

  void SetZoomFactor(v8::Isolate* isolate, double factor) {
    // Written as a negated >= so that NaN is refused too: every ordered comparison with NaN is
    // false, and a plain < test would let it through.
    if (!(factor >= std::numeric_limits<double>::epsilon())) {
      gin_helper::ErrorThrower(isolate).ThrowError(
          "'zoomFactor' must be a double greater than 0.0");
      return;
    }
    // One level is a factor of 1.2, so 1 gives level 0, 1.44 gives 2 and 0.5 about -3.8. With the
    // frame gone the error names setZoomLevel, because that method does the check.
    SetZoomLevel(isolate, std::log(factor) / std::log(1.2));
  }

  double GetZoomFactor(v8::Isolate* isolate) {
    // The inverse of SetZoomFactor: level 2 gives 1.44. If GetZoomLevel throws, the 1 computed
    // from its 0 is hidden by the exception.
    return std::pow(1.2, GetZoomLevel(isolate));
  }

  v8::Local<v8::Value> GetWebPreference(v8::Isolate* isolate,
                                        const std::string& name) {
    content::RenderFrame* frame =
        RequireRenderFrame(isolate, "getWebPreference");
    if (!frame)
      return v8::Undefined(isolate);
    const blink::web_pref::WebPreferences& prefs = frame->GetBlinkPreferences();
    if (name == "isWebView") {
      // A window opened by a page is never the guest of a <webview>.
      return v8::Boolean::New(
          isolate, !frame->GetWebFrame()->Opener() && prefs.is_webview);
    }
    if (name == "hiddenPage")
      return v8::Boolean::New(isolate, prefs.hidden_page);
    if (name == "nodeIntegration")
      return v8::Boolean::New(isolate, prefs.node_integration);
    if (name == "webviewTag")
      return v8::Boolean::New(isolate, prefs.webview_tag);
    // A name not handled above gives null, which script can tell from a preference that is false.
    return v8::Null(isolate);
  }

  // The built-in checker of the page's session answers (a page's own
  // checker is not asked); with spell checking off every word passes.
  bool IsWordMisspelled(v8::Isolate* isolate, const std::string& word) {
    content::RenderFrame* frame = RequireRenderFrame(isolate, "isWordMisspelled");
    SpellCheckProvider* provider = frame ? SpellCheckProvider::Of(frame) : nullptr;
    // The null second argument asks for the verdict alone. With no frame the false returned here
    // goes with the exception already thrown.
    return provider && provider->IsWordMisspelled(base::UTF8ToUTF16(word), nullptr);
  }

  std::vector<std::u16string> GetWordSuggestions(v8::Isolate* isolate,
                                                 const std::string& word) {
    content::RenderFrame* frame = RequireRenderFrame(isolate, "getWordSuggestions");
    SpellCheckProvider* provider = frame ? SpellCheckProvider::Of(frame) : nullptr;
    std::vector<std::u16string> suggestions;
    // The same call as in IsWordMisspelled, but here the list is wanted and the verdict dropped.
    // Without a provider the list stays empty.
    if (provider) provider->IsWordMisspelled(base::UTF8ToUTF16(word), &suggestions);
    return suggestions;
  }

  void SetVisualZoomLevelLimits(v8::Isolate* isolate,
                                double minimum,
                                double maximum) {
    content::RenderFrame* frame =
        RequireRenderFrame(isolate, "setVisualZoomLevelLimits");
    if (frame)
      frame->GetWebFrame()->SetDefaultPageScaleLimits(minimum, maximum);
  }

  static void AllowGuestViewElementDefinition(v8::Isolate* isolate,
                                              v8::Local<v8::Object> context_object,
                                              v8::Local<v8::Function> reg) {
    v8::HandleScope handle_scope(isolate);
    v8::Local<v8::Context> context;
    // The function runs in the context that made context_object, which need not be the caller's,
    // so the element is defined in that object's world.
    if (!context_object->GetCreationContext().ToLocal(&context))
      return;
    v8::Context::Scope context_scope(context);
    // Has to be in scope for the request below: it is what lets `reg` define element names that
    // are otherwise reserved for the embedder.
    blink::WebCustomElement::EmbedderNamesAllowedScope allowed;
    blink::WebLocalFrame* frame = blink::WebLocalFrame::FrameForContext(context);
    if (frame)
      frame->RequestExecuteV8Function(context, reg, v8::Null(isolate), 0,
                                      nullptr);
  }

  void InsertText(v8::Isolate* isolate, const std::string& text) {
    if (content::RenderFrame* frame = RequireRenderFrame(isolate, "insertText"))
      frame->GetWebFrame()->CommitText(text);
  }

  std::string InsertCSS(gin::Arguments* args) {
    v8::Isolate* isolate = args->isolate();
    std::string css;
    if (!args->GetNext(&css)) {
      args->ThrowError();
      return std::string();
    }
    blink::StyleSheetOrigin origin = blink::StyleSheetOrigin::kAuthor;
    // The options are only peeked at: a missing or non-object argument is no error and leaves the
    // author origin.
    v8::Local<v8::Value> options = args->PeekNext();
    if (!options.IsEmpty() && options->IsObject()) {
      gin_helper::Dictionary dict(isolate, options.As<v8::Object>());
      std::string css_origin;
      // Only the exact string "user" changes the origin; any other value is quietly taken as
      // author.
      if (dict.Get("cssOrigin", &css_origin) && css_origin == "user")
        origin = blink::StyleSheetOrigin::kUser;
    }
    content::RenderFrame* frame = RequireRenderFrame(isolate, "insertCSS");
    if (!frame)
      return std::string();
    // The string returned is the key of the new sheet, the kind of value removeInsertedCSS takes.
    return frame->GetWebFrame()->InsertStyleSheet(css, origin);
  }

  void RemoveInsertedCSS(v8::Isolate* isolate, const std::string& key) {
    content::RenderFrame* frame = RequireRenderFrame(isolate, "removeInsertedCSS");
    if (frame)
      frame->GetWebFrame()->RemoveInsertedStyleSheet(
          key, blink::StyleSheetOrigin::kAuthor);
  }

  // The engine enforces no content security policy: eval always runs.
  bool IsEvalAllowed(v8::Isolate* isolate) {
    // Script sees true or an exception, never false: the false of a gone frame comes with the
    // torn-down error.
    return RequireRenderFrame(isolate, "isEvalAllowed") != nullptr;
  }

  v8::Local<v8::Promise> ExecuteJavaScript(gin::Arguments* args) {
    v8::Isolate* isolate = args->isolate();
    gin_helper::Promise<v8::Local<v8::Value>> promise(isolate);
    // Taken before the promise is moved into the handler, since the method still has to return it
    // afterwards.
    v8::Local<v8::Promise> handle = promise.GetHandle();
    std::string code;
    if (!args->GetNext(&code)) {
      // A wrong argument throws at once, while a missing frame rejects the promise, so a caller
      // has to be ready for both.
      args->ThrowError();
      return handle;
    }
    if (!render_frame()) {
      promise.RejectWithErrorMessage(TornDownMessage("executeJavaScript"));
      return handle;
    }
    bool user_gesture = false;
    TakeOptional(args, kIsBoolean, &user_gesture);
    v8::Local<v8::Function> callback;
    TakeOptional(args, kIsFunction, &callback);

    auto handler = std::make_unique<ScriptResultHandler>(std::move(promise),
                                                         isolate, callback);
    // World 0 is the page's main world. With synchronous timing the script may run within this
    // call, so the callback can be called before the caller has its promise.
    render_frame()->GetWebFrame()->RequestExecuteScript(
        0, {{code, GURL()}}, user_gesture,
        blink::EvaluationTiming::kSynchronous,
        base::BindOnce(
            [](std::unique_ptr<ScriptResultHandler> handler,
               const std::vector<v8::Local<v8::Value>>& results) {
              handler->Completed(results);
            },
            std::move(handler)));
    return handle;
  }

  v8::Local<v8::Promise> ExecuteJavaScriptInIsolatedWorld(gin::Arguments* args) {
    v8::Isolate* isolate = args->isolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    gin_helper::Promise<v8::Local<v8::Value>> promise(isolate);
    v8::Local<v8::Promise> handle = promise.GetHandle();
    int world_id = 0;
    v8::Local<v8::Value> scripts_value;
    // The array test comes last because scripts_value is only set once both reads have succeeded.
    if (!args->GetNext(&world_id) || !args->GetNext(&scripts_value) ||
        !scripts_value->IsArray()) {
      args->ThrowError();
      return handle;
    }
    if (!render_frame()) {
      promise.RejectWithErrorMessage(
          TornDownMessage("executeJavaScriptInIsolatedWorld"));
      return handle;
    }
    // The optional arguments have a fixed order: boolean, string, function. With just a callback
    // after the scripts, the first two reads consume nothing, which leaves no user gesture and
    // synchronous timing.
    bool user_gesture = false;
    TakeOptional(args, kIsBoolean, &user_gesture);
    std::string execution_type;
    TakeOptional(args, kIsString, &execution_type);
    v8::Local<v8::Function> callback;
    TakeOptional(args, kIsFunction, &callback);

    // Both asynchronous kinds are posted; the document's load event does
    // not wait for them (the engine has no way to hold it back).
    const blink::EvaluationTiming timing =
        execution_type == "asynchronous" ||
                execution_type == "asynchronousBlockingOnload"
            ? blink::EvaluationTiming::kAsynchronous
            : blink::EvaluationTiming::kSynchronous;

    std::vector<blink::WebScriptSource> sources;
    v8::Local<v8::Array> scripts = scripts_value.As<v8::Array>();
    // All entries are read before anything is run, so one bad entry stops the whole call: if the
    // second of three has no string `code`, the first does not run either.
    for (uint32_t i = 0; i < scripts->Length(); ++i) {
      v8::Local<v8::Value> item;
      v8::Local<v8::Value> code;
      v8::Local<v8::Value> url;
      if (!scripts->Get(context, i).ToLocal(&item) || !item->IsObject() ||
          !item.As<v8::Object>()->Get(context, V8String(isolate, "code"))
               .ToLocal(&code) ||
          !code->IsString()) {
        if (!callback.IsEmpty()) {
          v8::Local<v8::Value> argv[] = {
              v8::Undefined(isolate),
              v8::Exception::Error(V8String(isolate, "Invalid 'code'"))};
          // Keeps an exception thrown by the callback from leaving this method, so the promise
          // below is still rejected.
          v8::TryCatch try_catch(isolate);
          std::ignore = callback->Call(context, callback, 2, argv);
        }
        promise.RejectWithErrorMessage("Invalid 'code'");
        return handle;
      }
      blink::WebScriptSource source;
      source.code = *v8::String::Utf8Value(isolate, code);
      // The url is optional: when it is absent or not a string the source keeps an empty URL and
      // the script still runs.
      if (item.As<v8::Object>()->Get(context, V8String(isolate, "url"))
              .ToLocal(&url) &&
          url->IsString()) {
        source.url = GURL(*v8::String::Utf8Value(isolate, url));
      }
      sources.push_back(std::move(source));
    }

    // From here on the call settles as in ExecuteJavaScript, so an object made in the isolated
    // world is copied into the promise's context before the caller gets it.
    auto handler = std::make_unique<ScriptResultHandler>(std::move(promise),
                                                         isolate, callback);
    render_frame()->GetWebFrame()->RequestExecuteScript(
        world_id, std::move(sources), user_gesture, timing,
        base::BindOnce(
            [](std::unique_ptr<ScriptResultHandler> handler,
               const std::vector<v8::Local<v8::Value>>& results) {
              handler->Completed(results);
            },
            std::move(handler)));
    return handle;
  }

  void SetIsolatedWorldInfo(v8::Isolate* isolate,
                            int world_id,
                            v8::Local<v8::Object> info) {
    content::RenderFrame* frame =
        RequireRenderFrame(isolate, "setIsolatedWorldInfo");
    if (!frame)
      return;
    gin_helper::Dictionary dict(isolate, info);
    std::string origin, csp, name;
    // Keys that are absent leave their strings empty, which the check below reads as not given.
    dict.Get("securityOrigin", &origin);
    dict.Get("csp", &csp);
    dict.Get("name", &name);
    // The csp goes no further than this check; world_info takes only the origin and the name.
    if (!csp.empty() && origin.empty()) {
      gin_helper::ErrorThrower(isolate).ThrowError(
          "If csp is specified, securityOrigin should also be specified");
      return;
    }
    blink::IsolatedWorldInfo world_info;
    // Without a securityOrigin the URL is invalid, and Origin::Create makes an opaque origin from
    // it, one that matches no page.
    world_info.security_origin = url::Origin::Create(GURL(origin));
    world_info.human_readable_name = name;
    // The info is stored by world id alone, not per frame. The frame is needed above only to
    // refuse the call once it is gone.
    blink::SetIsolatedWorldInfo(world_id, world_info);
  }

  static v8::Local<v8::Value> GetResourceUsage(v8::Isolate* isolate) {
    // The call names no frame, so the numbers are not limited to the page of the object it was
    // called on.
    return ConvertWebCacheResourceTypeStatsToJS(
        isolate, blink::WebLocalFrame::GetResourceTypeStats());
  }

  // The engine keeps no resource cache beyond what documents hold: what
  // can be freed is the script heap's garbage.
  static void ClearCache(v8::Isolate* isolate) {
    isolate->IdleNotificationDeadline(0.5);
    // Makes V8 do a full garbage collection, which holds up this thread until it is done.
    isolate->LowMemoryNotification();
  }

  void SetSpellCheckProvider(v8::Isolate* isolate,
                             const std::string& language,
                             v8::Local<v8::Object> provider) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    bool has = false;
    {
      // Has can run page script, such as a proxy trap, and that may throw. The exception is passed
      // on so that the caller sees it and not the message about a missing spellCheck.
      v8::TryCatch try_catch(isolate);
      has = provider->Has(context, V8String(isolate, "spellCheck")).FromMaybe(false);
      if (try_catch.HasCaught()) {
        try_catch.ReThrow();
        return;
      }
    }
    // Only presence is tested, and inherited properties count. A spellCheck that is no function
    // passes here, and the client then cancels each request.
    if (!has) {
      gin_helper::ErrorThrower(isolate).ThrowError(
          "\"spellCheck\" has to be defined");
      return;
    }
    content::RenderFrame* frame =
        RequireRenderFrame(isolate, "setSpellCheckProvider");
    if (frame)
      SpellCheckClientOwner::Install(frame, isolate, language, provider);
  }

  static v8::Local<v8::Value> FindFrameByRoutingId(v8::Isolate* isolate,
                                                   int routing_id) {
    // Looks up the id given, not the object's own, so it can reach any frame of this process; an
    // unknown id gives null.
    content::RenderFrame* frame = content::RenderFrame::FromRoutingID(routing_id);
    return frame ? Create(isolate, frame) : v8::Null(isolate).As<v8::Value>();
  }

  v8::Local<v8::Value> GetFrameForSelector(v8::Isolate* isolate,
                                           const std::string& selector) {
    content::RenderFrame* frame =
        RequireRenderFrame(isolate, "getFrameForSelector");
    if (!frame)
      return v8::Undefined(isolate);
    // A selector that leads to no frame gives null through WrapFrame; undefined is returned only
    // together with the torn-down error.
    return WrapFrame(isolate,
                     frame->GetWebFrame()->FrameOwnedBySelector(selector));
  }

  v8::Local<v8::Value> FindFrameByName(v8::Isolate* isolate,
                                       const std::string& name) {
    content::RenderFrame* frame = RequireRenderFrame(isolate, "findFrameByName");
    if (!frame)
      return v8::Undefined(isolate);
    return WrapFrame(isolate, frame->GetWebFrame()->FindFrameByName(name));
  }

  v8::Local<v8::Value> Opener(v8::Isolate* isolate) {
    // Opener, Parent, Top, FirstChild and NextSibling share one pattern: null means there is no
    // such frame to wrap, as for the parent of a main frame, while a gone frame throws.
    content::RenderFrame* frame = RequireRenderFrame(isolate, "opener");
    return frame ? WrapFrame(isolate, frame->GetWebFrame()->Opener())
                 : v8::Undefined(isolate).As<v8::Value>();
  }
  v8::Local<v8::Value> Parent(v8::Isolate* isolate) {
    content::RenderFrame* frame = RequireRenderFrame(isolate, "parent");
    return frame ? WrapFrame(isolate, frame->GetWebFrame()->Parent())
                 : v8::Undefined(isolate).As<v8::Value>();
  }
  v8::Local<v8::Value> Top(v8::Isolate* isolate) {
    content::RenderFrame* frame = RequireRenderFrame(isolate, "top");
    return frame ? WrapFrame(isolate, frame->GetWebFrame()->Top())
                 : v8::Undefined(isolate).As<v8::Value>();
  }
  v8::Local<v8::Value> FirstChild(v8::Isolate* isolate) {
    content::RenderFrame* frame = RequireRenderFrame(isolate, "firstChild");
    return frame ? WrapFrame(isolate, frame->GetWebFrame()->FirstChild())
                 : v8::Undefined(isolate).As<v8::Value>();
  }
  v8::Local<v8::Value> NextSibling(v8::Isolate* isolate) {
    content::RenderFrame* frame = RequireRenderFrame(isolate, "nextSibling");
    return frame ? WrapFrame(isolate, frame->GetWebFrame()->NextSibling())
                 : v8::Undefined(isolate).As<v8::Value>();
  }
  v8::Local<v8::Value> RoutingId(v8::Isolate* isolate) {
    // Throws once the frame is gone although routing_id_ is still at hand, so script never gets
    // the id of a dead frame.
    content::RenderFrame* frame = RequireRenderFrame(isolate, "routingId");
    if (!frame)
      return v8::Undefined(isolate);
    return v8::Integer::New(isolate, frame->GetRoutingID());
  }

  // Never changes: the object stands for the one frame it was made with, or for none.
  const int routing_id_;
};

gin::WrapperInfo WebFrameRenderer::kWrapperInfo = {gin::kEmbedderNativeGin};

// (iframe): the frame of a webview; its element's place is reported to
// the browser, which shows the guest there.
void SetIsWebView(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // A wrong argument is ignored without an error, and so is an element that refuses the mark
  // below.
  if (info.Length() < 1 || !info[0]->IsObject())
    return;
  v8::Isolate* isolate = info.GetIsolate();
  if (!blink::WebElement::FromV8Value(isolate, info[0]).MarkAsWebViewSlot())
    return;
  // A private property cannot be seen or listed by page script. ForApi gives the same key for the
  // same name everywhere in the isolate, so other native code can read the mark by that name.
  std::ignore = info[0].As<v8::Object>()->SetPrivate(
      isolate->GetCurrentContext(),
      v8::Private::ForApi(isolate, V8String(isolate, "isWebView")),
      v8::True(isolate));
}

// (hooks): defines the <webview> element in the caller's world with the
// element's code of the isolated bundle, as for a context-isolated page:
// the element's code is only compiled for the pages that use it.
void SetupWebView(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (info.Length() < 1 || !info[0]->IsObject())
    return;
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Parameters and arguments are matched by position: the bundle's code sees the caller's hooks
  // object under the name isolatedApi.
  std::vector<v8::Local<v8::String>> parameters = {
      V8String(isolate, "isolatedApi")};
  std::vector<v8::Local<v8::Value>> arguments = {info[0]};
  std::ignore = util::CompileAndCall(context, "kestrune/js2c/isolated_bundle",
                                     &parameters, &arguments, nullptr);
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  // The frame is that of the context that made `exports`. Where there is none the object is still
  // created, with id -1, and its frame methods report the torn-down error.
  std::ignore = exports->Set(
      context, V8String(isolate, "mainFrame"),
      WebFrameRenderer::Create(isolate, FrameOfObject(exports)));
  v8::Local<v8::Function> set_is_web_view;
  // If a function cannot be made its property is simply left out, and the rest of the binding is
  // still set up.
  if (v8::Function::New(context, &SetIsWebView).ToLocal(&set_is_web_view)) {
    std::ignore = exports->Set(context, V8String(isolate, "setIsWebView"),
                               set_is_web_view);
  }
  v8::Local<v8::Function> setup_web_view;
  if (v8::Function::New(context, &SetupWebView).ToLocal(&setup_web_view)) {
    std::ignore = exports->Set(context, V8String(isolate, "setupWebView"),
                               setup_web_view);
  }
}

}  // namespace

}  // namespace kestrune::api

// The first argument is the name that script passes to process._linkedBinding. As a context-aware
// module it is initialized with the context that loads it, so each gets a mainFrame of its own.
KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_renderer_web_frame,
                                     kestrune::api::Initialize)

/*
 * Connects one frame to the extension system, carrying calls, messages, ports, events and injected
 * code between the browser process and the extension scripts in that frame. A document start, the
 * frame's setup is fetched from the browser; script worlds then receive native functions, and
 * content scripts run in three phases from the same setup. Script calls go out through host() with
 * a callback that is run when the answer comes, while browser calls come in through the mojom
 * methods and reach the handlers a world has set. A frame hosting an extension's worker forwards
 * traffic to it, queued until the worker attaches. Committing a new document drops the setup and
 * bindings.
 */
#include "shell/renderer/extensions/extension_frame_observer.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/json/string_escape.h"
#include "base/logging.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/web/blink.h"
#include "blink/public/web/web_local_frame.h"
#include "content/public/renderer/render_frame.h"
#include "shell/common/node_util.h"
#include "shell/renderer/extensions/extension_worker_bindings.h"
#include "shell/renderer/page_callback_scope.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace kestrune {

namespace {

// Extension worlds start above the framework's own (0 and 999).
constexpr int kFirstExtensionWorldId = 1 << 20;

// Holds raw pointers without owning them: the constructor adds an entry and OnDestruct removes it
// just before the object deletes itself. The map is allocated once and never destroyed, so no
// destructor runs for it at process exit.
std::map<content::RenderFrame*, ExtensionFrameObserver*>& Observers() {
  static auto* observers = new std::map<content::RenderFrame*, ExtensionFrameObserver*>();
  return *observers;
}

// Maps an extension id to the one frame hosting its worker. A later host for the same id
// overwrites the entry, which is why StopHostingWorker checks that the entry is still its own
// before erasing it.
std::map<std::string, ExtensionFrameObserver*>& WorkerHosts() {
  static auto* hosts = new std::map<std::string, ExtensionFrameObserver*>();
  return *hosts;
}

// Ids are shared by all frames of this process and never given back, so an extension keeps the
// same world id in whichever frame it runs.
int WorldIdForExtension(const std::string& extension_id) {
  static auto* ids = new std::map<std::string, int>();
  auto found = ids->find(extension_id);
  if (found != ids->end()) return found->second;
  // The size is read before the insertion below, so ids run without gaps: the first extension gets
  // 1048576 (1 << 20), the second 1048577. Erasing entries from this map would let an id be handed
  // out twice.
  const int id = kFirstExtensionWorldId + static_cast<int>(ids->size());
  (*ids)[extension_id] = id;
  return id;
}

// The length is passed explicitly, so text holding NUL characters is kept whole. ToLocalChecked
// ends the process if V8 cannot make the string, so the text must stay within V8's string length
// limit.
v8::Local<v8::String> V8Str(v8::Isolate* isolate, const std::string& text) {
  return v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal,
                                 static_cast<int>(text.size()))
      .ToLocalChecked();
}

// Anything that is not a string gives an empty result rather than being converted, so a script
// passing 5 where text is expected is read as "".
std::string ToStdString(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (value.IsEmpty() || !value->IsString()) return std::string();
  v8::String::Utf8Value utf8(isolate, value);
  return *utf8 ? std::string(*utf8, utf8.length()) : std::string();
}

// JSON of `value` ("" for undefined or what JSON cannot hold).
std::string ToJson(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
  if (value.IsEmpty() || value->IsUndefined() || value->IsFunction())
    return std::string();
  // Stringify can throw, for example on a cyclic object or from a toJSON method. The TryCatch
  // keeps that exception here, and the caller sees an empty string.
  v8::TryCatch try_catch(context->GetIsolate());
  v8::Local<v8::String> json;
  if (!v8::JSON::Stringify(context, value).ToLocal(&json)) return std::string();
  return ToStdString(context->GetIsolate(), json);
}

// The functions InstallBindings creates for one world carry the same External, so this pointer
// tells a native function which extension and world called it.
ExtensionFrameObserver::WorldBindings* BindingsOf(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  return static_cast<ExtensionFrameObserver::WorldBindings*>(
      info.Data().As<v8::External>()->Value());
}

// Calls `function` with `args` in its own context, as the engine calls page
// code (microtasks and errors handled).
void CallInContext(blink::WebLocalFrame* frame, v8::Isolate* isolate,
                   const v8::Global<v8::Function>& global,
                   std::vector<v8::Local<v8::Value>> args) {
  // A world that has not called setHandlers yet has an empty handle here, and the event meant for
  // it is dropped.
  if (global.IsEmpty()) return;
  v8::Local<v8::Function> function = global.Get(isolate);
  v8::Local<v8::Context> context;
  // The function runs in the context that created it, so a callback from an isolated world sees
  // that world's globals and not the page's.
  if (!function->GetCreationContext().ToLocal(&context)) return;
  v8::Context::Scope context_scope(context);
  // What the callback resolves runs now, not at the next unrelated event.
  PageCallbackScope callback_scope(isolate, context, context->Global());
  frame->RequestExecuteV8Function(context, function, v8::Undefined(isolate),
                                  static_cast<int>(args.size()), args.data());
}

// State kept while the browser works on a request. It is owned by the reply callback it is bound
// into, so it is freed when the reply has run or when that callback is dropped. The observer is
// held weakly because the frame may go away before the answer arrives.
struct PendingCall {
  base::WeakPtr<ExtensionFrameObserver> observer;
  v8::Global<v8::Function> callback;
  v8::Isolate* isolate;
};

// The call waiting on `callback`.
std::unique_ptr<PendingCall> NewPendingCall(ExtensionFrameObserver::WorldBindings* bindings,
                                            v8::Isolate* isolate,
                                            v8::Local<v8::Value> callback) {
  auto pending = std::make_unique<PendingCall>();
  pending->observer = bindings->observer;
  // The cast is unchecked in release builds, so callers test IsFunction() on the argument first.
  pending->callback.Reset(isolate, callback.As<v8::Function>());
  pending->isolate = isolate;
  return pending;
}

// Hands the browser's answer (whether it came, its JSON, an error) to the
// waiting callback, unless its frame is gone.
void AnswerPendingCall(std::unique_ptr<PendingCall> pending, bool ok,
                       const std::string& json, const std::string& error) {
  if (!pending->observer || !pending->observer->render_frame()) return;
  v8::Isolate* isolate = pending->isolate;
  // Replies arrive from the message loop with no script on the stack, so no handle scope is open
  // yet and the locals made below need this one.
  v8::HandleScope handle_scope(isolate);
  CallInContext(pending->observer->render_frame()->GetWebFrame(), isolate, pending->callback,
                {v8::Boolean::New(isolate, ok), V8Str(isolate, json), V8Str(isolate, error)});
}

// extensionHost.call(name, argsJson, hasCallback, callback)
void NativeCall(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  ExtensionFrameObserver::WorldBindings* bindings = BindingsOf(info);
  // Scripts can keep these functions after the frame's observer is gone, so the weak pointer is
  // tested before each use. A call with too few arguments or without a callback returns undefined
  // and sends nothing.
  if (!bindings->observer || info.Length() < 4 || !info[3]->IsFunction()) return;
  std::unique_ptr<PendingCall> pending = NewPendingCall(bindings, isolate, info[3]);
  // The extension id and the content script flag come from the bindings, not from the script's
  // arguments, so a script cannot name another extension as the caller.
  bindings->observer->host()->CallFunction(
      bindings->extension_id, bindings->content_script,
      ToStdString(isolate, info[0]), ToStdString(isolate, info[1]),
      false, info[2]->BooleanValue(isolate),
      base::BindOnce(&AnswerPendingCall, std::move(pending)));
}

// extensionHost.getBackgroundPage(url): the window of the extension's
// background page at `url` when it runs in this renderer (its extension
// pages share it), else null. Only the extension's own pages ask, and only
// for a page of their own extension.
void NativeGetBackgroundPage(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // Null is set first so that each early return below, and a search that finds nothing, answers
  // null.
  info.GetReturnValue().SetNull();
  ExtensionFrameObserver::WorldBindings* bindings = BindingsOf(info);
  if (!bindings->observer || bindings->content_script || info.Length() < 1 ||
      !info[0]->IsString())
    return;
  const GURL url(ToStdString(isolate, info[0]));
  if (!url.SchemeIs("chrome-extension") || url.host() != bindings->extension_id)
    return;
  const url::Origin origin = url::Origin::Create(url);
  for (blink::WebLocalFrame* frame : blink::WebLocalFrame::AllFrames()) {
    // Child frames and frames still on their initial empty document are passed over. The whole URL
    // is compared, so a page whose address differs just by a query or fragment does not match.
    if (frame->Parent() || frame->IsOnInitialEmptyDocument() ||
        frame->GetDocumentURL() != url ||
        !frame->GetSecurityOrigin().IsSameOriginWith(origin))
      continue;
    v8::Local<v8::Context> context = frame->MainWorldScriptContext();
    // The first matching frame ends the search even when it has no main world context, in which
    // case the result stays null.
    if (!context.IsEmpty()) info.GetReturnValue().Set(context->Global());
    return;
  }
}

// extensionHost.sendMessage(tabId, frameId, messageJson, callback)
void NativeSendMessage(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  ExtensionFrameObserver::WorldBindings* bindings = BindingsOf(info);
  if (!bindings->observer || info.Length() < 4 || !info[3]->IsFunction()) return;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  std::unique_ptr<PendingCall> pending = NewPendingCall(bindings, isolate, info[3]);
  bindings->observer->host()->SendMessage(
      bindings->extension_id, bindings->content_script,
      info[0]->Int32Value(context).FromMaybe(-1),
      info[1]->Int32Value(context).FromMaybe(-1), ToStdString(isolate, info[2]),
      base::BindOnce(&AnswerPendingCall, std::move(pending)));
}

// extensionHost.openPort(tabId, frameId, name, callback(portId))
void NativeOpenPort(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  ExtensionFrameObserver::WorldBindings* bindings = BindingsOf(info);
  // The argument layout matches sendMessage, with the port's name in the place of the message, but
  // the callback gets a single number instead of the three values AnswerPendingCall passes.
  if (!bindings->observer || info.Length() < 4 || !info[3]->IsFunction()) return;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  std::unique_ptr<PendingCall> pending = NewPendingCall(bindings, isolate, info[3]);
  bindings->observer->host()->OpenPort(
      bindings->extension_id, bindings->content_script,
      info[0]->Int32Value(context).FromMaybe(-1),
      info[1]->Int32Value(context).FromMaybe(-1), ToStdString(isolate, info[2]),
      base::BindOnce(
          [](std::unique_ptr<PendingCall> pending, int world_id, int32_t port_id) {
            if (!pending->observer || !pending->observer->render_frame()) return;
            // The world is noted before the script learns the id, because ToPortWorld drops events
            // for ports it has no world for. An id of 0 means no port was opened: nothing is
            // noted, but the callback still runs with 0 so the script finds out.
            if (port_id) pending->observer->SetPortWorld(port_id, world_id);
            v8::Isolate* isolate = pending->isolate;
            v8::HandleScope handle_scope(isolate);
            CallInContext(pending->observer->render_frame()->GetWebFrame(), isolate,
                          pending->callback, {v8::Integer::New(isolate, port_id)});
          },
          std::move(pending), bindings->world_id));
}

// extensionHost.postPortMessage(portId, json) / closePort(portId)
void NativePostPortMessage(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  ExtensionFrameObserver::WorldBindings* bindings = BindingsOf(info);
  if (!bindings->observer || info.Length() < 2) return;
  // A port id whose conversion throws becomes 0, the value that stands for "no port" in openPort's
  // answer.
  bindings->observer->host()->PostPortMessage(
      info[0]->Int32Value(isolate->GetCurrentContext()).FromMaybe(0),
      ToStdString(isolate, info[1]));
}

void NativeClosePort(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  ExtensionFrameObserver::WorldBindings* bindings = BindingsOf(info);
  if (!bindings->observer || info.Length() < 1) return;
  bindings->observer->host()->ClosePort(
      info[0]->Int32Value(isolate->GetCurrentContext()).FromMaybe(0));
}

// extensionHost.setHandlers(onMessage, onEvent)
void NativeSetHandlers(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  ExtensionFrameObserver::WorldBindings* bindings = BindingsOf(info);
  // Both arguments must be functions, otherwise the handlers already set stay as they are. A later
  // valid call replaces both. The observer is not needed, since this touches the bindings record
  // alone.
  if (info.Length() < 2 || !info[0]->IsFunction() || !info[1]->IsFunction()) return;
  bindings->message_handler.Reset(isolate, info[0].As<v8::Function>());
  bindings->event_handler.Reset(isolate, info[1].As<v8::Function>());
}

// The answer function handed to a message's listeners: answers once.
struct PendingAnswer {
  mojom::ExtensionFrame::DeliverMessageCallback callback;
  // Weak: once the answer function is collected no one can call it, and
  // the record goes (an unanswered message is answered as not handled).
  v8::Global<v8::Function> function;
};

// Runs when the garbage collector finds the answer function unreachable. V8 requires the handle to
// be reset in this callback. The browser's callback is still set just when nobody answered, so an
// answered message is merely freed here.
void ForgetAnswer(const v8::WeakCallbackInfo<PendingAnswer>& info) {
  PendingAnswer* answer = info.GetParameter();
  answer->function.Reset();
  if (answer->callback) std::move(answer->callback).Run(false, "null");
  delete answer;
}

void NativeRespond(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* answer =
      static_cast<PendingAnswer*>(info.Data().As<v8::External>()->Value());
  // Running a once-callback by move leaves it null, so a second call from any listener stops here
  // and the first answer stands.
  if (!answer->callback) return;
  v8::Isolate* isolate = info.GetIsolate();
  const bool responded = info.Length() > 0 && info[0]->BooleanValue(isolate);
  std::string json = info.Length() > 1 ? ToStdString(isolate, info[1]) : "";
  // An answer with no JSON text, such as respond(true) or respond(true, undefined), is sent as
  // "null" so that the receiver gets valid JSON.
  std::move(answer->callback).Run(responded, json.empty() ? "null" : json);
}

// The false argument leaves out the surrounding quotes; ToPortWorld adds them itself. For example,
// {"a":1} comes back as {\"a\":1}.
std::string EscapeJson(const std::string& text) {
  std::string out;
  base::EscapeJSONString(text, false, &out);
  return out;
}

// A script's promise the injection waits for: its value (or its
// rejection) is the frame's result.
struct PendingPromise {
  mojom::ExtensionFrame::ExecuteCodeCallback callback;
  std::vector<std::string> results;
};

void SettlePromise(const v8::FunctionCallbackInfo<v8::Value>& info, bool fulfilled) {
  v8::Local<v8::Array> data = info.Data().As<v8::Array>();
  v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
  v8::Local<v8::Value> holder;
  // Slot 0 holds the record's pointer until one handler has run and null afterwards, so a later
  // call finds no External and returns without touching freed memory.
  if (!data->Get(context, 0).ToLocal(&holder) || !holder->IsExternal()) return;
  auto* pending = static_cast<PendingPromise*>(holder.As<v8::External>()->Value());
  // Both handlers share the record; the first to run answers and frees it.
  std::ignore = data->Set(context, 0, v8::Null(info.GetIsolate()));
  v8::Local<v8::Value> value =
      info.Length() > 0 ? info[0] : v8::Undefined(info.GetIsolate()).As<v8::Value>();
  if (fulfilled) {
    // Only the last source's result is swapped. With results ["1", "{}"] and a promise fulfilled
    // with 5, the browser receives ["1", "5"].
    pending->results.back() = ToJson(context, value);
    std::move(pending->callback).Run(pending->results, "");
  } else {
    // The rejection's own text is used when it is an object with a string "message", as Error
    // objects are. Rejecting with a plain string such as "boom" reports this general text instead.
    std::string message = "Error: the script's promise was rejected.";
    if (value->IsObject()) {
      v8::Local<v8::Value> text;
      if (value.As<v8::Object>()->Get(context, V8Str(info.GetIsolate(), "message")).ToLocal(&text) &&
          text->IsString())
        message = ToStdString(info.GetIsolate(), text);
    }
    std::move(pending->callback).Run({}, message);
  }
  delete pending;
}

void OnPromiseFulfilled(const v8::FunctionCallbackInfo<v8::Value>& info) {
  SettlePromise(info, true);
}

void OnPromiseRejected(const v8::FunctionCallbackInfo<v8::Value>& info) {
  SettlePromise(info, false);
}

}  // namespace

// Unretained holds because registry_ is a member and cannot outlive this object.
ExtensionFrameObserver::ExtensionFrameObserver(content::RenderFrame* render_frame)
    : content::RenderFrameObserver(render_frame) {
  Observers()[render_frame] = this;
  registry_.AddInterface<mojom::ExtensionFrame>(base::BindRepeating(
      &ExtensionFrameObserver::BindTo, base::Unretained(this)));
}

ExtensionFrameObserver::~ExtensionFrameObserver() = default;

// static
ExtensionFrameObserver* ExtensionFrameObserver::Get(
    content::RenderFrame* render_frame) {
  auto found = Observers().find(render_frame);
  return found == Observers().end() ? nullptr : found->second;
}

// static
ExtensionFrameObserver* ExtensionFrameObserver::WorkerHost(
    const std::string& extension_id) {
  auto found = WorkerHosts().find(extension_id);
  return found == WorkerHosts().end() ? nullptr : found->second;
}

void ExtensionFrameObserver::StopHostingWorker() {
  // Has to run while setup_ is still in place, since the extension id used to find the entry comes
  // from there.
  if (!is_worker_host()) return;
  auto found = WorkerHosts().find(setup_->extension_id);
  // Another frame may have taken over as host for this extension; its entry must stay.
  if (found != WorkerHosts().end() && found->second == this) WorkerHosts().erase(found);
  DetachWorker();
}

void ExtensionFrameObserver::AttachWorker(
    blink::WebWorkerBridge bridge, base::WeakPtr<ExtensionWorkerBindings> worker) {
  if (!is_worker_host()) return;
  worker_bridge_ = std::move(bridge);
  worker_ = worker;
  // Set before the queue is flushed, because ToWorker would otherwise put each task straight back.
  // The queue is emptied by the exchange first, and the tasks are posted in the order they were
  // queued.
  worker_attached_ = true;
  for (auto& task : std::exchange(worker_queue_, {})) ToWorker(std::move(task));
}

void ExtensionFrameObserver::DetachWorker() {
  worker_attached_ = false;
  worker_ = nullptr;
  worker_bridge_ = blink::WebWorkerBridge();
  // Messages the worker never answered are answered as not handled.
  for (auto& [id, callback] : std::exchange(worker_answers_, {}))
    std::move(callback).Run(false, "null");
}

void ExtensionFrameObserver::WorkerAnswered(int32_t answer_id, bool responded,
                                            const std::string& json) {
  auto found = worker_answers_.find(answer_id);
  // An unknown id is one that was already answered, or that DetachWorker has settled; it is
  // ignored so that the browser's callback runs once. Erasing before running keeps that true if
  // the callback leads back here.
  if (found == worker_answers_.end()) return;
  DeliverMessageCallback callback = std::move(found->second);
  worker_answers_.erase(found);
  std::move(callback).Run(responded, json);
}

void ExtensionFrameObserver::ToWorker(
    base::OnceCallback<void(ExtensionWorkerBindings*)> task) {
  // A host frame can get messages before its worker has started. They wait here until AttachWorker
  // posts them.
  if (!worker_attached_) {
    worker_queue_.push_back(std::move(task));
    return;
  }
  // The weak pointer is just copied here; it is tested and used inside the task posted to the
  // worker. If the worker object is gone by then, the task is dropped.
  worker_bridge_.PostToWorker(base::BindOnce(
      [](base::WeakPtr<ExtensionWorkerBindings> worker,
         base::OnceCallback<void(ExtensionWorkerBindings*)> task) {
        if (worker) std::move(task).Run(worker.get());
      },
      worker_, std::move(task)));
}

// The object owns itself, so nothing may touch it after this call. The worker is stopped first,
// which settles its unanswered messages, and then the map entry goes so that Get() cannot return a
// dangling pointer.
void ExtensionFrameObserver::OnDestruct() {
  StopHostingWorker();
  Observers().erase(render_frame());
  delete this;
}

void ExtensionFrameObserver::BindTo(
    mojo::PendingAssociatedReceiver<mojom::ExtensionFrame> receiver) {
  // A receiver must be unbound before it can be bound again. A new request from the browser
  // therefore replaces the earlier connection.
  receiver_.reset();
  receiver_.Bind(std::move(receiver));
}

bool ExtensionFrameObserver::OnAssociatedInterfaceRequestForFrame(
    const std::string& interface_name,
    mojo::ScopedInterfaceEndpointHandle* handle) {
  return registry_.TryBindInterface(interface_name, handle);
}

mojom::ExtensionFrameHost* ExtensionFrameObserver::host() {
  // Connected on first use and kept for later calls.
  if (!host_) render_frame()->GetRemoteAssociatedInterfaces()->GetInterface(&host_);
  return host_.get();
}

void ExtensionFrameObserver::DidCommitProvisionalLoad() {
  // Comes before setup_ is reset because it reads the extension id from it. The bindings and style
  // sheet keys belong to the old document; with bindings_ emptied, EnsureContentScriptWorld sets
  // each world up again for the new one.
  StopHostingWorker();
  setup_.reset();
  bindings_.clear();
  inserted_css_.clear();
}

void ExtensionFrameObserver::RunScriptsAtDocumentStart() {
  // Only extension pages and pages content scripts may match ask: other
  // documents (about:, data:, the application's own schemes), and all
  // documents of sessions without extensions, need no round trip.
  if (!render_frame()->MayNeedEmbedderSetup()) return;
  const GURL url = render_frame()->GetWebFrame()->GetDocumentURL();
  if (!(url.SchemeIsHTTPOrHTTPS() || url.SchemeIsFile() || url.SchemeIs("ftp") ||
        url.SchemeIs("chrome-extension")))
    return;
  mojom::ExtensionFrameSetupPtr setup;
  // A synchronous call: the renderer waits for the browser's answer, so that scripts for document
  // start are known before the page's own code runs. If it fails or returns no setup, the later
  // RunScripts calls do nothing.
  if (!host()->GetFrameSetup(&setup) || !setup) return;
  setup_ = std::move(setup);
  if (setup_->service_worker_host) {
    // The page itself gets nothing: its worker, once it runs, gets the API.
    WorkerHosts()[setup_->extension_id] = this;
    ExtensionWorkerBindings::SetWorkerInfo(setup_->extension_id,
                                           setup_->worker_info_json);
  } else if (!setup_->extension_id.empty()) {
    // World 0 is the page's main world. An extension id in the setup marks this document as one of
    // the extension's own pages, so the API goes to the page itself and not to an isolated world.
    InstallBindings(0, setup_->extension_id, false, setup_->extension_info_json);
  }
  // Worlds and style sheets are prepared for scripts of all three phases now, not just those that
  // run at document start. Main world scripts get no bindings here.
  for (const mojom::ExtensionContentScriptPtr& script : setup_->scripts) {
    if (!script->main_world)
      EnsureContentScriptWorld(script->extension_id, script->extension_info_json);
    // Style sheets go in before the document has content.
    for (const mojom::ExtensionScriptSourcePtr& css : script->css)
      render_frame()->GetWebFrame()->InsertStyleSheet(css->code,
                                                      blink::StyleSheetOrigin::kAuthor);
  }
  RunScripts(0);
}

void ExtensionFrameObserver::RunScriptsAtDocumentEnd() { RunScripts(1); }
void ExtensionFrameObserver::RunScriptsAtDocumentIdle() { RunScripts(2); }

// Called with 0 at document start, 1 at document end and 2 at idle, matched against each script's
// run_at. A script entry with style sheets alone has no js and is skipped.
void ExtensionFrameObserver::RunScripts(int run_at) {
  if (!setup_) return;
  for (const mojom::ExtensionContentScriptPtr& script : setup_->scripts) {
    if (script->run_at != run_at || script->js.empty()) continue;
    const int world =
        script->main_world
            ? 0
            : EnsureContentScriptWorld(script->extension_id, script->extension_info_json);
    // The sources of one entry go in a single request and run in their listed order. Their results
    // are not used, hence the empty callback.
    std::vector<blink::WebScriptSource> sources;
    for (const mojom::ExtensionScriptSourcePtr& js : script->js)
      sources.push_back({js->code, GURL(js->url)});
    render_frame()->GetWebFrame()->RequestExecuteScript(
        world, std::move(sources), false, blink::EvaluationTiming::kSynchronous,
        base::BindOnce([](const std::vector<v8::Local<v8::Value>>&) {}));
  }
}

int ExtensionFrameObserver::EnsureContentScriptWorld(
    const std::string& extension_id, const std::string& info_json) {
  const int world_id = WorldIdForExtension(extension_id);
  // An entry means this document's world already has its bindings. Without this check, each
  // further script of the same extension would install a second set and replace the handlers'
  // record.
  if (bindings_.count(world_id)) return world_id;
  blink::WebLocalFrame* frame = render_frame()->GetWebFrame();
  blink::IsolatedWorldInfo info;
  info.security_origin = url::Origin::Create(
      GURL(std::string("chrome-extension://") + extension_id + "/"));
  info.human_readable_name = "Extension " + extension_id;
  // The origin and name have to be registered before the world's context is created, which the
  // trivial script below brings about. InstallBindings then finds that context through the world
  // id.
  blink::SetIsolatedWorldInfo(world_id, info);
  frame->ExecuteScriptInIsolatedWorld(world_id, "void 0",
                                      blink::BackForwardCacheAware::kPossiblyDisallow);
  InstallBindings(world_id, extension_id, true, info_json);
  return world_id;
}

void ExtensionFrameObserver::InstallBindings(int world_id,
                                             const std::string& extension_id,
                                             bool content_script,
                                             const std::string& info_json) {
  blink::WebLocalFrame* frame = render_frame()->GetWebFrame();
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context =
      world_id == 0 ? frame->MainWorldScriptContext()
                    : frame->GetScriptContextFromWorldId(isolate, world_id);
  // Nothing has been recorded at this point, so a later call for the same world can try again.
  if (context.IsEmpty()) return;
  v8::Context::Scope context_scope(context);
  auto* bindings = new WorldBindings();  // see WorldBindings
  bindings->observer = weak_factory_.GetWeakPtr();
  bindings->extension_id = extension_id;
  bindings->content_script = content_script;
  bindings->world_id = world_id;
  bindings->info_json = info_json;
  // Recorded before the bindings script runs at the end, so the world can already be found while
  // that script sets its handlers.
  bindings_[world_id] = bindings;

  v8::Local<v8::External> data = v8::External::New(isolate, bindings);
  v8::Local<v8::Object> host = v8::Object::New(isolate);
  auto set_function = [&](const char* name, v8::FunctionCallback callback) {
    v8::Local<v8::Function> function;
    if (v8::Function::New(context, callback, data).ToLocal(&function))
      std::ignore = host->Set(context, V8Str(isolate, name), function);
  };
  set_function("call", &NativeCall);
  // Content scripts do not get this function at all, and NativeGetBackgroundPage checks the flag
  // again when called.
  if (!content_script) set_function("getBackgroundPage", &NativeGetBackgroundPage);
  set_function("sendMessage", &NativeSendMessage);
  set_function("setHandlers", &NativeSetHandlers);
  set_function("openPort", &NativeOpenPort);
  set_function("postPortMessage", &NativePostPortMessage);
  set_function("closePort", &NativeClosePort);
  std::ignore = host->Set(context, V8Str(isolate, "info"), V8Str(isolate, info_json));
  // The host object is handed to the bindings script as its one parameter and is not placed on the
  // global object here, so page code does not find it by name.
  std::vector<v8::Local<v8::String>> parameters = {V8Str(isolate, "extensionHost")};
  std::vector<v8::Local<v8::Value>> arguments = {host};
  std::ignore = util::CompileAndCall(context, "kestrune/js2c/extension_bindings",
                                     &parameters, &arguments, nullptr);
}

ExtensionFrameObserver::WorldBindings* ExtensionFrameObserver::FindBindings(
    const std::string& extension_id, bool content_script) {
  // An extension can have both a main world entry and a content script entry in one frame, so the
  // id alone does not settle which is meant.
  for (auto& [world_id, bindings] : bindings_) {
    if (bindings->extension_id == extension_id &&
        bindings->content_script == content_script)
      return bindings;
  }
  return nullptr;
}

void ExtensionFrameObserver::DeliverMessage(const std::string& extension_id,
                                            bool to_content_script,
                                            const std::string& message_json,
                                            const std::string& sender_json,
                                            DeliverMessageCallback callback) {
  // Messages for the extension itself go to its worker when this frame hosts it. Those for content
  // scripts are still delivered here, even for the same extension.
  if (is_worker_host() && !to_content_script &&
      extension_id == setup_->extension_id) {
    const int32_t answer_id = next_answer_id_++;
    // The callback stays on this side and the worker is given just the number. WorkerAnswered
    // finds the callback by it, or DetachWorker answers for it.
    worker_answers_[answer_id] = std::move(callback);
    ToWorker(base::BindOnce(
        [](int32_t answer_id, std::string message_json, std::string sender_json,
           ExtensionWorkerBindings* worker) {
          worker->DeliverMessage(answer_id, message_json, sender_json);
        },
        answer_id, message_json, sender_json));
    return;
  }
  WorldBindings* bindings = FindBindings(extension_id, to_content_script);
  if (!bindings || bindings->message_handler.IsEmpty()) {
    // Each path through this method has to run the callback or pass it on, as the sender waits for
    // it. False with "null" means that nobody here handled the message.
    std::move(callback).Run(false, "null");
    return;
  }
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Function> handler = bindings->message_handler.Get(isolate);
  v8::Local<v8::Context> context;
  if (!handler->GetCreationContext().ToLocal(&context)) {
    std::move(callback).Run(false, "null");
    return;
  }
  v8::Context::Scope context_scope(context);
  // Lives as long as the answer function; the callback inside runs at
  // most once.
  auto* answer = new PendingAnswer{std::move(callback), {}};
  v8::Local<v8::Function> respond;
  if (!v8::Function::New(context, &NativeRespond, v8::External::New(isolate, answer))
           .ToLocal(&respond)) {
    // No function exists to own the record yet, so it is answered and freed by hand. Once SetWeak
    // has been called below, ForgetAnswer does the freeing.
    std::move(answer->callback).Run(false, "null");
    delete answer;
    return;
  }
  answer->function.Reset(isolate, respond);
  answer->function.SetWeak(answer, &ForgetAnswer, v8::WeakCallbackType::kParameter);
  v8::Local<v8::Value> args[] = {V8Str(isolate, message_json),
                                 V8Str(isolate, sender_json), respond};
  PageCallbackScope callback_scope(isolate, context, context->Global());
  render_frame()->GetWebFrame()->RequestExecuteV8Function(
      context, handler, v8::Undefined(isolate), 3, args);
}

void ExtensionFrameObserver::DispatchEvent(const std::string& extension_id,
                                           const std::string& event_name,
                                           const std::string& args_json) {
  // There is no return after this, unlike in DeliverMessage: the event goes to the worker and also
  // to each world of the same extension in this frame.
  if (is_worker_host() && extension_id == setup_->extension_id) {
    ToWorker(base::BindOnce(
        [](std::string name, std::string args, ExtensionWorkerBindings* worker) {
          worker->DispatchEvent(name, args);
        },
        event_name, args_json));
  }
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  for (auto& [world_id, bindings] : bindings_) {
    if (bindings->extension_id != extension_id) continue;
    CallInContext(render_frame()->GetWebFrame(), isolate, bindings->event_handler,
                  {V8Str(isolate, event_name), V8Str(isolate, args_json)});
  }
}

void ExtensionFrameObserver::PortOpened(const std::string& extension_id,
                                        bool to_content_script,
                                        int32_t port_id,
                                        const std::string& name,
                                        const std::string& sender_json) {
  WorldBindings* bindings = FindBindings(extension_id, to_content_script);
  // The worker is tested first because a host page has no main world bindings, and the next branch
  // would close its port.
  if (is_worker_host() && !to_content_script && extension_id == setup_->extension_id) {
    port_worlds_[port_id] = kWorkerWorld;
  } else if (!bindings) {
    // Nobody here can receive on this port, so the browser is told to close it instead of leaving
    // the other end waiting.
    host()->ClosePort(port_id);
    return;
  } else {
    port_worlds_[port_id] = bindings->world_id;
  }
  ToPortWorld(port_id, "__port.opened",
              {std::to_string(port_id), name, sender_json});
}

void ExtensionFrameObserver::PortMessage(int32_t port_id,
                                         const std::string& message_json) {
  ToPortWorld(port_id, "__port.message", {std::to_string(port_id), message_json});
}

void ExtensionFrameObserver::PortClosed(int32_t port_id) {
  // Sent before the entry is erased, since ToPortWorld needs it to find the receiving world.
  ToPortWorld(port_id, "__port.closed", {std::to_string(port_id)});
  port_worlds_.erase(port_id);
}

void ExtensionFrameObserver::ToPortWorld(int32_t port_id, const char* name,
                                         std::vector<std::string> args) {
  auto world = port_worlds_.find(port_id);
  // Events for ports that are unknown or already closed are dropped. The worker's marker value has
  // no entry in bindings_, so the check below lets it through separately.
  if (world == port_worlds_.end()) return;
  auto bindings = bindings_.find(world->second);
  if (bindings == bindings_.end() && world->second != kWorkerWorld) return;
  // Builds a JSON array whose first item is the port id. PortOpened for port 7, name chat and
  // sender {"tab":1} gives [7,"chat","{\"tab\":1}"]: the sender stays a string inside the array
  // and is parsed a second time by the receiver.
  std::string json = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) json += ",";
    // Ids go as numbers, texts as JSON strings (the sender and message
    // texts are JSON already and are parsed by the bindings).
    json += i == 0 ? args[i] : "\"" + EscapeJson(args[i]) + "\"";
  }
  json += "]";
  if (world->second == kWorkerWorld) {
    ToWorker(base::BindOnce(
        [](std::string name, std::string args, ExtensionWorkerBindings* worker) {
          worker->DispatchEvent(name, args);
        },
        std::string(name), json));
    return;
  }
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  // Port events use the ordinary event handler. Their "__port." names are what sets them apart
  // from extension events.
  CallInContext(render_frame()->GetWebFrame(), isolate,
                bindings->second->event_handler,
                {V8Str(isolate, name), V8Str(isolate, json)});
}

void ExtensionFrameObserver::ExecuteCode(
    const std::string& extension_id,
    const std::string& extension_info_json,
    bool main_world,
    bool is_css,
    bool remove_css,
    bool user_css,
    std::vector<mojom::ExtensionScriptSourcePtr> sources,
    bool wait_for_promise,
    ExecuteCodeCallback callback) {
  blink::WebLocalFrame* frame = render_frame()->GetWebFrame();
  if (is_css) {
    const blink::StyleSheetOrigin origin =
        user_css ? blink::StyleSheetOrigin::kUser : blink::StyleSheetOrigin::kAuthor;
    for (const mojom::ExtensionScriptSourcePtr& source : sources) {
      // Removal finds a sheet by extension, URL and exact code, so the request must repeat what
      // was inserted. A removal that matches nothing is ignored, and the answer is the same empty
      // success.
      const auto key = std::make_pair(extension_id, source->url + "\n" + source->code);
      if (remove_css) {
        auto found = inserted_css_.find(key);
        if (found != inserted_css_.end()) {
          frame->RemoveInsertedStyleSheet(found->second, origin);
          inserted_css_.erase(found);
        }
      } else {
        inserted_css_[key] = frame->InsertStyleSheet(source->code, origin);
      }
    }
    std::move(callback).Run({}, "");
    return;
  }
  int world = 0;
  if (!main_world) world = EnsureContentScriptWorld(extension_id, extension_info_json);
  std::vector<blink::WebScriptSource> web_sources;
  for (const mojom::ExtensionScriptSourcePtr& source : sources)
    web_sources.push_back({source->code, GURL(source->url)});
  // The script may remove its own frame while it runs, so the completion callback holds the
  // observer weakly and tests it before use.
  base::WeakPtr<ExtensionFrameObserver> self = weak_factory_.GetWeakPtr();
  frame->RequestExecuteScript(
      world, std::move(web_sources), false, blink::EvaluationTiming::kSynchronous,
      base::BindOnce(
          [](base::WeakPtr<ExtensionFrameObserver> self, int world,
             bool wait_for_promise, ExecuteCodeCallback callback,
             const std::vector<v8::Local<v8::Value>>& values) {
            if (!self || !self->render_frame()) {
              std::move(callback).Run({}, "The frame was removed.");
              return;
            }
            v8::Isolate* isolate = v8::Isolate::GetCurrent();
            v8::Local<v8::Context> context =
                world == 0 ? self->render_frame()->GetWebFrame()->MainWorldScriptContext()
                           : self->render_frame()->GetWebFrame()->GetScriptContextFromWorldId(
                                 isolate, world);
            std::vector<std::string> results;
            // No values at all means the scripts could not run to completion in the frame; an
            // empty handle among them marks a source that threw. Setting the flag for an empty
            // list also keeps values.back() below from being reached.
            bool threw = values.empty();
            for (const v8::Local<v8::Value>& value : values) {
              if (value.IsEmpty()) threw = true;
              results.push_back(context.IsEmpty() ? std::string()
                                                  : ToJson(context, value));
            }
            // Only the last source's promise is waited for. Promises from earlier sources are
            // reported as the JSON of the promise object.
            if (!threw && wait_for_promise && !context.IsEmpty() &&
                values.back()->IsPromise()) {
              v8::Context::Scope context_scope(context);
              // The promise may settle in the microtasks run as this ends.
              PageCallbackScope callback_scope(isolate, context, context->Global());
              // The results are copied, not moved, so the record is complete if the handlers
              // cannot be attached. The callback moves into it, so from here on it must be
              // answered through the record.
              auto* pending = new PendingPromise{std::move(callback), results};
              v8::Local<v8::Array> data = v8::Array::New(isolate, 1);
              std::ignore = data->Set(context, 0, v8::External::New(isolate, pending));
              v8::Local<v8::Function> on_fulfilled;
              v8::Local<v8::Function> on_rejected;
              if (v8::Function::New(context, &OnPromiseFulfilled, data).ToLocal(&on_fulfilled) &&
                  v8::Function::New(context, &OnPromiseRejected, data).ToLocal(&on_rejected) &&
                  !values.back().As<v8::Promise>()->Then(context, on_fulfilled, on_rejected).IsEmpty()) {
                // SettlePromise now owns the record and will answer. If a function or the Then
                // call failed, the lines below answer at once with the results as they are and
                // free the record.
                return;
              }
              std::move(pending->callback).Run(pending->results, "");
              delete pending;
              return;
            }
            // The script's own exception is the answer's error.
            std::string error;
            if (threw && values.empty()) {
              error = "The frame was removed.";
            } else if (threw) {
              // Results are still sent along with the error. The source that threw has an empty
              // string in its place, so positions keep matching the sources.
              error = self->render_frame()->GetWebFrame()->LastScriptException();
              if (error.empty()) error = "Uncaught exception";
            }
            std::move(callback).Run(results, error);
          },
          self, world, wait_for_promise, std::move(callback)));
}

}  // namespace kestrune

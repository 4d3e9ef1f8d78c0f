/*
 * Gives an extension's service worker its `extensionHost` object and carries traffic between the
 * worker's thread and the frame on the page thread that hosts it. A call that wants an answer
 * stores its callback under an id, posts plain C++ values to the page, and the browser's reply
 * comes back as a task that finds the callback by that id. Messages and events travel the other
 * way, starting once the worker's script has called setHandlers and the frame has attached the
 * worker. The bindings live from WorkerScriptReady to WorkerContextWillGo, one set per worker
 * thread, and tasks headed for the worker refer to them weakly. SetWorkerInfo must have run for
 * the extension before its worker's script is ready, or the worker gets no bindings.
 */
#include "shell/renderer/extensions/extension_worker_bindings.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "shell/common/node_util.h"
#include "shell/renderer/extensions/extension_frame_observer.h"
#include "url/gurl.h"

namespace kestrune {

namespace {

// Owned by hand: WorkerScriptReady makes it, WorkerContextWillGo clears and deletes it. Being
// thread-local, it needs no lock, and two workers on different threads don't see each other's
// bindings.
thread_local ExtensionWorkerBindings* g_worker_bindings = nullptr;

// What host pages of this renderer set up for their workers, by extension.
std::mutex& InfoLock() {
  // Allocated and not freed, so no destructor runs at process exit while a worker thread might
  // still take the lock.
  static auto* lock = new std::mutex();
  return *lock;
}
// Take InfoLock() before touching the map: it is shared by every thread that sets or reads an
// extension's info.
std::map<std::string, std::string>& WorkerInfos() {
  static auto* infos = new std::map<std::string, std::string>();
  return *infos;
}

// The length is passed explicitly, so text with embedded zero bytes arrives whole. ToLocalChecked
// ends the process if V8 can't make the string, for example because it is too long.
v8::Local<v8::String> V8Str(v8::Isolate* isolate, const std::string& text) {
  return v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal,
                                 static_cast<int>(text.size()))
      .ToLocalChecked();
}

// Does not coerce: the number 5 gives an empty string, not "5". Script must therefore pass real
// strings, with JSON already serialized.
std::string ToStdString(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (value.IsEmpty() || !value->IsString()) return std::string();
  v8::String::Utf8Value utf8(isolate, value);
  return *utf8 ? std::string(*utf8, utf8.length()) : std::string();
}

// Follows JavaScript's number conversion, so "7" gives 7, 3.7 gives 3 and undefined gives 0. The
// fallback applies only when the conversion throws, as it does for a Symbol.
int32_t ToInt(v8::Isolate* isolate, v8::Local<v8::Value> value, int32_t fallback) {
  return value->Int32Value(isolate->GetCurrentContext()).FromMaybe(fallback);
}

// Valid only for functions created with the External that WorkerScriptReady makes. NativeRespond
// carries an array as its data and has to unpack the pointer itself.
ExtensionWorkerBindings* BindingsOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
  return static_cast<ExtensionWorkerBindings*>(info.Data().As<v8::External>()->Value());
}

// Runs `task` with the extension's host frame on the page thread; without
// one (the page went), `missing` runs instead.
void WithHost(const blink::WebWorkerBridge& bridge, const std::string& extension_id,
              base::OnceCallback<void(ExtensionFrameObserver*)> task,
              base::OnceClosure missing) {
  // The closures are bound by value, so the caller's bindings may be deleted before the task runs
  // on the page thread.
  bridge.PostToPage(base::BindOnce(
      [](std::string extension_id,
         base::OnceCallback<void(ExtensionFrameObserver*)> task,
         base::OnceClosure missing) {
        // The host is looked up when the task runs, not when it is posted, because the frame can
        // go in between. One of the two closures runs at most; an empty `missing` means that
        // nobody waits for an answer and the work is dropped.
        if (ExtensionFrameObserver* host =
                ExtensionFrameObserver::WorkerHost(extension_id))
          std::move(task).Run(host);
        else if (missing)
          std::move(missing).Run();
      },
      extension_id, std::move(task), std::move(missing)));
}

// Hands `args` to the worker's callback `id` (any thread).
void AnswerWorker(blink::WebWorkerBridge bridge,
                  base::WeakPtr<ExtensionWorkerBindings> worker, int32_t id,
                  base::Value::List args) {
  // The weak pointer is only passed along here and tested inside the posted task, on the worker's
  // side. If the bindings are gone by then, the answer is dropped.
  bridge.PostToWorker(base::BindOnce(
      [](base::WeakPtr<ExtensionWorkerBindings> worker, int32_t id,
         base::Value::List args) {
        if (worker) worker->Answer(id, std::move(args));
      },
      worker, id, std::move(args)));
}

// The order is what the script callback receives as its parameters: success flag, JSON text, error
// text. Answer() turns them into script values one by one.
base::Value::List Args(bool ok, const std::string& json, const std::string& error) {
  base::Value::List args;
  args.Append(ok);
  args.Append(json);
  args.Append(error);
  return args;
}

// extensionHost.call(name, argsJson, hasCallback, callback)
void NativeCall(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  ExtensionWorkerBindings* bindings = BindingsOf(info);
  // The callback is required even when the third argument, hasCallback, is false; that flag is
  // only passed on to the browser. Bad arguments return undefined without an exception.
  if (info.Length() < 4 || !info[3]->IsFunction()) return;
  // Registered before anything is posted, so the id is known by the time an answer can arrive,
  // from the browser or from the path without a host.
  const int32_t id = bindings->AddCallback(isolate, info[3].As<v8::Function>());
  const blink::WebWorkerBridge bridge = bindings->bridge();
  auto worker = bindings->GetWeakPtr();
  const std::string extension_id = bindings->extension_id();
  // Arguments are turned into C++ strings and booleans here, on the worker's thread, because V8
  // handles belong to this isolate and can't be used on the page thread. Without a host frame the
  // script callback gets (false, "[]", "Extension context invalidated.").
  WithHost(
      bridge, extension_id,
      base::BindOnce(
          [](blink::WebWorkerBridge bridge, base::WeakPtr<ExtensionWorkerBindings> worker,
             int32_t id, std::string extension_id, std::string name,
             std::string args_json, bool has_callback, ExtensionFrameObserver* host) {
            // The browser's reply arrives on the page thread, so it must go back through
            // AnswerWorker and not call into the bindings directly.
            host->host()->CallFunction(
                extension_id, false, name, args_json, false, has_callback,
                base::BindOnce(
                    [](blink::WebWorkerBridge bridge,
                       base::WeakPtr<ExtensionWorkerBindings> worker, int32_t id,
                       bool ok, const std::string& json, const std::string& error) {
                      AnswerWorker(bridge, worker, id, Args(ok, json, error));
                    },
                    bridge, worker, id));
          },
          bridge, worker, id, extension_id, ToStdString(isolate, info[0]),
          ToStdString(isolate, info[1]), info[2]->BooleanValue(isolate)),
      base::BindOnce(&AnswerWorker, bridge, worker, id,
                     Args(false, "[]", "Extension context invalidated.")));
}

// extensionHost.sendMessage(tabId, frameId, messageJson, callback)
void NativeSendMessage(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  ExtensionWorkerBindings* bindings = BindingsOf(info);
  if (info.Length() < 4 || !info[3]->IsFunction()) return;
  const int32_t id = bindings->AddCallback(isolate, info[3].As<v8::Function>());
  const blink::WebWorkerBridge bridge = bindings->bridge();
  auto worker = bindings->GetWeakPtr();
  const std::string extension_id = bindings->extension_id();
  // Same path as NativeCall, but the first value the callback gets tells whether someone
  // responded. With no host it gets (false, "null", "Extension context invalidated."), where
  // "null" is valid JSON for an absent response.
  WithHost(
      bridge, extension_id,
      base::BindOnce(
          [](blink::WebWorkerBridge bridge, base::WeakPtr<ExtensionWorkerBindings> worker,
             int32_t id, std::string extension_id, int32_t tab_id, int32_t frame_id,
             std::string json, ExtensionFrameObserver* host) {
            host->host()->SendMessage(
                extension_id, false, tab_id, frame_id, json,
                base::BindOnce(
                    [](blink::WebWorkerBridge bridge,
                       base::WeakPtr<ExtensionWorkerBindings> worker, int32_t id,
                       bool responded, const std::string& json,
                       const std::string& error) {
                      AnswerWorker(bridge, worker, id, Args(responded, json, error));
                    },
                    bridge, worker, id));
          },
          bridge, worker, id, extension_id, ToInt(isolate, info[0], -1),
          ToInt(isolate, info[1], -1), ToStdString(isolate, info[2])),
      base::BindOnce(&AnswerWorker, bridge, worker, id,
                     Args(false, "null", "Extension context invalidated.")));
}

// extensionHost.openPort(tabId, frameId, name, callback(portId))
void NativeOpenPort(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  ExtensionWorkerBindings* bindings = BindingsOf(info);
  if (info.Length() < 4 || !info[3]->IsFunction()) return;
  const int32_t id = bindings->AddCallback(isolate, info[3].As<v8::Function>());
  const blink::WebWorkerBridge bridge = bindings->bridge();
  auto worker = bindings->GetWeakPtr();
  base::Value::List closed;
  // Port id 0 stands for "no port". Without a host frame the script callback is run with this
  // single 0 and can tell that opening failed.
  closed.Append(0);
  WithHost(
      bridge, bindings->extension_id(),
      base::BindOnce(
          [](blink::WebWorkerBridge bridge, base::WeakPtr<ExtensionWorkerBindings> worker,
             int32_t id, std::string extension_id, int32_t tab_id, int32_t frame_id,
             std::string name, ExtensionFrameObserver* host) {
            host->host()->OpenPort(
                extension_id, false, tab_id, frame_id, name,
                base::BindOnce(
                    [](blink::WebWorkerBridge bridge,
                       base::WeakPtr<ExtensionWorkerBindings> worker, int32_t id,
                       base::WeakPtr<ExtensionFrameObserver> host, int32_t port_id) {
                      // The port is recorded as the worker's before its id is posted to the
                      // worker, so the frame knows where the port's traffic belongs before script
                      // can use the id. The host is held weakly because the frame can go while the
                      // browser opens the port; the worker is still told the id then.
                      if (port_id && host)
                        host->SetPortWorld(port_id, ExtensionFrameObserver::kWorkerWorld);
                      base::Value::List args;
                      args.Append(port_id);
                      AnswerWorker(bridge, worker, id, std::move(args));
                    },
                    bridge, worker, id, host->GetWeakPtr()));
          },
          bridge, worker, id, bindings->extension_id(), ToInt(isolate, info[0], -1),
          ToInt(isolate, info[1], -1), ToStdString(isolate, info[2])),
      base::BindOnce(&AnswerWorker, bridge, worker, id, std::move(closed)));
}

// extensionHost.postPortMessage(portId, json) / closePort(portId)
void NativePostPortMessage(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  ExtensionWorkerBindings* bindings = BindingsOf(info);
  if (info.Length() < 2) return;
  // There is no callback and so no id: without a host frame the message is dropped and script is
  // not told.
  WithHost(bindings->bridge(), bindings->extension_id(),
           base::BindOnce(
               [](int32_t port_id, std::string json, ExtensionFrameObserver* host) {
                 host->host()->PostPortMessage(port_id, json);
               },
               ToInt(isolate, info[0], 0), ToStdString(isolate, info[1])),
           base::OnceClosure());
}

// Works like NativePostPortMessage, with the port id alone. An id whose conversion throws is sent
// as 0, the value that openPort reports for no port.
void NativeClosePort(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  ExtensionWorkerBindings* bindings = BindingsOf(info);
  if (info.Length() < 1) return;
  WithHost(bindings->bridge(), bindings->extension_id(),
           base::BindOnce(
               [](int32_t port_id, ExtensionFrameObserver* host) {
                 host->host()->ClosePort(port_id);
               },
               ToInt(isolate, info[0], 0)),
           base::OnceClosure());
}

// extensionHost.setHandlers(onMessage, onEvent): from here on the host
// frame hands the worker what it holds for it.
void NativeSetHandlers(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  ExtensionWorkerBindings* bindings = BindingsOf(info);
  if (info.Length() < 2 || !info[0]->IsFunction() || !info[1]->IsFunction()) return;
  // The handlers must be stored before the attach task is posted: once attached, the frame may
  // send its queued messages and events at once, and they would find no handler.
  bindings->SetHandlers(isolate, info[0].As<v8::Function>(),
                        info[1].As<v8::Function>());
  WithHost(bindings->bridge(), bindings->extension_id(),
           base::BindOnce(
               [](blink::WebWorkerBridge bridge,
                  base::WeakPtr<ExtensionWorkerBindings> worker,
                  ExtensionFrameObserver* host) { host->AttachWorker(bridge, worker); },
               bindings->bridge(), bindings->GetWeakPtr()),
           base::OnceClosure());
}

// The answer function of one message the worker was handed: answers once.
void NativeRespond(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> data = info.Data().As<v8::Array>();
  v8::Local<v8::Value> holder;
  v8::Local<v8::Value> id;
  // Slot 0 holds the bindings pointer on the first call and null afterwards, so a second call
  // stops at the IsExternal check.
  if (!data->Get(context, 0).ToLocal(&holder) || !holder->IsExternal() ||
      !data->Get(context, 1).ToLocal(&id))
    return;
  // Cleared before the answer is posted, which is what limits each message to one answer.
  std::ignore = data->Set(context, 0, v8::Null(isolate));
  auto* bindings = static_cast<ExtensionWorkerBindings*>(holder.As<v8::External>()->Value());
  // respond() with no arguments reports (false, "null"), and respond(true, "[1]") reports (true,
  // "[1]"). A second argument that is not a string reads as empty and is also sent as "null".
  const bool responded = info.Length() > 0 && info[0]->BooleanValue(isolate);
  std::string json = info.Length() > 1 ? ToStdString(isolate, info[1]) : "";
  WithHost(bindings->bridge(), bindings->extension_id(),
           base::BindOnce(
               [](int32_t answer_id, bool responded, std::string json,
                  ExtensionFrameObserver* host) {
                 host->WorkerAnswered(answer_id, responded, json);
               },
               ToInt(isolate, id, 0), responded, json.empty() ? "null" : json),
           base::OnceClosure());
}

}  // namespace

// static
void ExtensionWorkerBindings::SetWorkerInfo(const std::string& extension_id,
                                            const std::string& info_json) {
  std::lock_guard<std::mutex> guard(InfoLock());
  // A later call for the same extension replaces the text. A worker that is already running keeps
  // the text it was given at its start.
  WorkerInfos()[extension_id] = info_json;
}

// static
void ExtensionWorkerBindings::WorkerScriptReady(v8::Local<v8::Context> context) {
  blink::WebWorkerBridge bridge;
  // Ordinary web workers and service workers of websites stop here and get no bindings.
  if (!blink::WebWorkerBridge::ForCurrentWorker(&bridge) ||
      !bridge.is_service_worker() || !bridge.script_url().SchemeIs("chrome-extension"))
    return;
  // In a chrome-extension URL the host part is the extension's id, so the id comes from the
  // worker's own script URL and not from anything its script says.
  const std::string extension_id = bridge.script_url().host();
  std::string info_json;
  {
    // The lock covers only the lookup and the copy. It is released before script is compiled and
    // run below, so other threads don't wait for that.
    std::lock_guard<std::mutex> guard(InfoLock());
    auto found = WorkerInfos().find(extension_id);
    // Only the extension's own host page runs its worker with the API.
    if (found == WorkerInfos().end()) return;
    info_json = found->second;
  }
  v8::Isolate* isolate = context->GetIsolate();
  // Keeps to one set of bindings per thread if an earlier one is still there. Deleting null is
  // harmless, which covers the usual first start.
  delete g_worker_bindings;
  g_worker_bindings =
      new ExtensionWorkerBindings(bridge, extension_id, isolate, context);
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(context);
  // One External carries the bindings pointer for every function made below; BindingsOf reads it
  // back.
  v8::Local<v8::External> data = v8::External::New(isolate, g_worker_bindings);
  v8::Local<v8::Object> host = v8::Object::New(isolate);
  auto set_function = [&](const char* name, v8::FunctionCallback callback) {
    v8::Local<v8::Function> function;
    if (v8::Function::New(context, callback, data).ToLocal(&function))
      std::ignore = host->Set(context, V8Str(isolate, name), function);
  };
  set_function("call", &NativeCall);
  set_function("sendMessage", &NativeSendMessage);
  set_function("setHandlers", &NativeSetHandlers);
  set_function("openPort", &NativeOpenPort);
  set_function("postPortMessage", &NativePostPortMessage);
  set_function("closePort", &NativeClosePort);
  // The info goes in as JSON text and is not parsed here.
  std::ignore = host->Set(context, V8Str(isolate, "info"), V8Str(isolate, info_json));
  // The bindings script is compiled as a function with this one parameter, so it receives the host
  // object as an argument and the object is not set on the worker's global, where the extension's
  // own code could reach it by name.
  std::vector<v8::Local<v8::String>> parameters = {V8Str(isolate, "extensionHost")};
  std::vector<v8::Local<v8::Value>> arguments = {host};
  std::ignore = util::CompileAndCall(context, "kestrune/js2c/extension_bindings",
                                     &parameters, &arguments, nullptr);
}

// static
void ExtensionWorkerBindings::WorkerContextWillGo(v8::Local<v8::Context> context) {
  if (!g_worker_bindings) return;
  ExtensionWorkerBindings* bindings = g_worker_bindings;
  // Cleared first, so a repeated call for this thread returns at the check above and can't delete
  // twice.
  g_worker_bindings = nullptr;
  // The frame is told on the page thread to detach. The task holds its own copy of the extension
  // id and no pointer to the bindings, so deleting them right after posting is fine.
  WithHost(bindings->bridge(), bindings->extension_id(),
           base::BindOnce([](ExtensionFrameObserver* host) { host->DetachWorker(); }),
           base::OnceClosure());
  // Callbacks still waiting for an answer are dropped without being run.
  delete bindings;
}

ExtensionWorkerBindings::ExtensionWorkerBindings(blink::WebWorkerBridge bridge,
                                                 std::string extension_id,
                                                 v8::Isolate* isolate,
                                                 v8::Local<v8::Context> context)
    : bridge_(std::move(bridge)),
      extension_id_(std::move(extension_id)),
      isolate_(isolate),
      context_(isolate, context) {}

ExtensionWorkerBindings::~ExtensionWorkerBindings() = default;

int32_t ExtensionWorkerBindings::AddCallback(v8::Isolate* isolate,
                                             v8::Local<v8::Function> callback) {
  // Ids count up and are not handed out again after an answer, so replies may come in any order:
  // if calls 5 and 6 are pending and 6 is answered first, 5 still finds its own callback.
  const int32_t id = next_callback_id_++;
  callbacks_[id].Reset(isolate, callback);
  return id;
}

void ExtensionWorkerBindings::SetHandlers(v8::Isolate* isolate,
                                          v8::Local<v8::Function> on_message,
                                          v8::Local<v8::Function> on_event) {
  // Calling setHandlers again replaces both handlers; the earlier functions are no longer held
  // here.
  message_handler_.Reset(isolate, on_message);
  event_handler_.Reset(isolate, on_event);
}

// The caller must already have a HandleScope open and the worker's context entered, since the
// function and its arguments are local handles. Answer, DeliverMessage and DispatchEvent all do
// this first.
void ExtensionWorkerBindings::CallInWorker(v8::Local<v8::Function> function,
                                           std::vector<v8::Local<v8::Value>> args) {
  v8::Local<v8::Context> context = context_.Get(isolate_);
  // An exception thrown by the extension's function is caught and dropped here, so it can't spread
  // into the native task that made the call.
  v8::TryCatch try_catch(isolate_);
  std::ignore = function->Call(context, v8::Undefined(isolate_),
                               static_cast<int>(args.size()), args.data());
  // This call comes from a native task, not from running script, so promise continuations that the
  // function queued are run now. Without this, code after an `await` could sit until some later
  // checkpoint.
  isolate_->PerformMicrotaskCheckpoint();
}

void ExtensionWorkerBindings::Answer(int32_t call_id, base::Value::List args) {
  auto found = callbacks_.find(call_id);
  // An id that is unknown or already answered is ignored, so a callback runs at most once.
  if (found == callbacks_.end()) return;
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Function> callback = found->second.Get(isolate_);
  // Removed before the call, because the callback may make new calls that add to this map. The
  // local handle taken above keeps the function alive after its entry is gone.
  callbacks_.erase(found);
  v8::Local<v8::Context> context = context_.Get(isolate_);
  v8::Context::Scope context_scope(context);
  std::vector<v8::Local<v8::Value>> values;
  // Booleans and integers keep their type and strings are passed as they are; any other value
  // becomes an empty string. For example, Args(true, "[1]", "") calls the function with true, the
  // text "[1]" and an empty text, so JSON stays for script to parse.
  for (const base::Value& arg : args) {
    if (arg.is_bool())
      values.push_back(v8::Boolean::New(isolate_, arg.GetBool()));
    else if (arg.is_int())
      values.push_back(v8::Integer::New(isolate_, arg.GetInt()));
    else
      values.push_back(V8Str(isolate_, arg.is_string() ? arg.GetString() : ""));
  }
  CallInWorker(callback, std::move(values));
}

void ExtensionWorkerBindings::DeliverMessage(int32_t answer_id,
                                             const std::string& message_json,
                                             const std::string& sender_json) {
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Context> context = context_.Get(isolate_);
  v8::Context::Scope context_scope(context);
  // A small pair that belongs to this one message: the bindings in slot 0 and the answer id in
  // slot 1. NativeRespond reads both and empties slot 0, so every message needs its own array.
  v8::Local<v8::Array> data = v8::Array::New(isolate_, 2);
  std::ignore = data->Set(context, 0, v8::External::New(isolate_, this));
  std::ignore = data->Set(context, 1, v8::Integer::New(isolate_, answer_id));
  v8::Local<v8::Function> respond;
  if (message_handler_.IsEmpty() ||
      !v8::Function::New(context, &NativeRespond, data).ToLocal(&respond)) {
    // The frame keeps a reply callback under answer_id, so when the message can't be handed to
    // script it is answered as not responded, with JSON null, and the sender isn't left waiting.
    WithHost(bridge_, extension_id_,
             base::BindOnce(
                 [](int32_t answer_id, ExtensionFrameObserver* host) {
                   host->WorkerAnswered(answer_id, false, "null");
                 },
                 answer_id),
             base::OnceClosure());
    return;
  }
  // Script gets the message and the sender as JSON text, plus the respond function, which it may
  // keep and call later.
  CallInWorker(message_handler_.Get(isolate_),
               {V8Str(isolate_, message_json), V8Str(isolate_, sender_json), respond});
}

void ExtensionWorkerBindings::DispatchEvent(const std::string& name,
                                            const std::string& args_json) {
  // Unlike a message, an event owes nobody an answer, so without a handler it is simply dropped.
  if (event_handler_.IsEmpty()) return;
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Context> context = context_.Get(isolate_);
  v8::Context::Scope context_scope(context);
  CallInWorker(event_handler_.Get(isolate_),
               {V8Str(isolate_, name), V8Str(isolate_, args_json)});
}

}  // namespace kestrune

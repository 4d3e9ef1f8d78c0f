/*
 * Lets JavaScript drive a page over the DevTools protocol. Attach binds the object to the page's
 * agent host, SendCommand writes a command as JSON under a fresh number and keeps its promise in
 * pending_requests_, and DispatchProtocolMessage settles the promise with that number or emits an
 * event. Commands need a successful Attach first. Detach and a closure by the host meet in
 * AgentHostClosed, which forgets the host before the waiting promises are rejected.
 * WebContents::GetDebugger creates the object on first use.
 */
#include "shell/browser/api/kestrune_api_debugger.h"

#include <string_view>
#include <utility>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "content/public/browser/devtools_agent_host.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "gin/object_template_builder.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/common/gin_converters/value_converter.h"
#include "gin/arguments.h"
#include "shell/common/gin_helper/error_thrower.h"

namespace kestrune::api {

namespace {

// How deep protocol messages may nest, both ways.
constexpr size_t kMaxNesting = 200;

}  // namespace

gin::WrapperInfo Debugger::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
v8::Local<v8::Value> Debugger::Create(v8::Isolate* isolate,
                                      content::WebContents* web_contents) {
  // gin ties the object's life to its JavaScript wrapper and deletes it once the wrapper is
  // collected, so no C++ owner holds this pointer.
  auto* debugger = new Debugger(isolate, web_contents);
  v8::Local<v8::Object> wrapper;
  if (!debugger->GetWrapper(isolate).ToLocal(&wrapper))
    return v8::Local<v8::Value>();
  return wrapper;
}

Debugger::Debugger(v8::Isolate* isolate, content::WebContents* web_contents)
    : content::WebContentsObserver(web_contents) {}

// The host keeps a bare pointer to its client, so it must let go before this object is freed.
Debugger::~Debugger() {
  if (agent_host_)
    agent_host_->DetachClient(this);
}

gin::ObjectTemplateBuilder Debugger::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin_helper::EventEmitterMixin<Debugger>::GetObjectTemplateBuilder(
             isolate)
      .SetMethod("attach", &Debugger::Attach)
      .SetMethod("isAttached", &Debugger::IsAttached)
      .SetMethod("detach", &Debugger::Detach)
      .SetMethod("sendCommand", &Debugger::SendCommand);
}

const char* Debugger::GetTypeName() {
  return "Debugger";
}

void Debugger::Attach(gin::Arguments* args) {
  std::string version;
  v8::Local<v8::Value> first;
  if (args->GetNext(&first) && first->IsString() &&
      !gin::ConvertFromV8(args->isolate(), first, &version))
    version.clear();
  gin_helper::ErrorThrower thrower(args->isolate());
  if (agent_host_) {
    thrower.ThrowTypeError("Debugger is already attached to the target");
    return;
  }
  if (!version.empty() &&
      !content::DevToolsAgentHost::IsSupportedProtocolVersion(version)) {
    thrower.ThrowTypeError("Requested protocol version is not supported");
    return;
  }
  scoped_refptr<content::DevToolsAgentHost> host =
      web_contents() ? content::DevToolsAgentHost::GetOrCreateFor(web_contents())
                     : nullptr;
  // agent_host_ is set only after AttachClient succeeds, so a failed attach leaves the object
  // detached and attach can be tried again.
  if (!host || !host->AttachClient(this)) {
    thrower.ThrowTypeError("No target available");
    return;
  }
  agent_host_ = std::move(host);
}

bool Debugger::IsAttached() {
  return agent_host_ && agent_host_->IsAttached();
}

void Debugger::Detach() {
  if (!agent_host_)
    return;
  agent_host_->DetachClient(this);
  // Called by hand so that a detach asked for from JavaScript ends as a closure by the host does:
  // host forgotten, commands rejected, "detach" emitted.
  AgentHostClosed(agent_host_.get());
}

v8::Local<v8::Promise> Debugger::SendCommand(gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  gin_helper::Promise<base::Value::Dict> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  if (!agent_host_) {
    promise.RejectWithErrorMessage("No target available");
    return handle;
  }
  std::string method;
  v8::Local<v8::Value> method_value;
  if (!args->GetNext(&method_value) || !method_value->IsString() ||
      !gin::ConvertFromV8(isolate, method_value, &method)) {
    promise.RejectWithErrorMessage("Invalid method");
    return handle;
  }
  base::Value::Dict params;
  // Missing or unconvertible params count as empty. GetNext moves on even when the conversion
  // fails, so the session id is still read from the third place.
  if (!args->GetNext(&params))
    params = base::Value::Dict();
  std::string session_id;
  v8::Local<v8::Value> third;
  if (args->GetNext(&third) && third->IsString() &&
      gin::ConvertFromV8(isolate, third, &session_id)) {
    if (session_id.empty()) {
      promise.RejectWithErrorMessage("Empty session id is not allowed");
      return handle;
    }
  }
  base::Value::Dict request;
  // Numbers start at 1 and are not reused: if command 2 is refused below for its depth, the next
  // one is 3.
  const int request_id = ++previous_request_id_;
  request.Set("id", request_id);
  request.Set("method", method);
  if (!params.empty())
    request.Set("params", std::move(params));
  if (!session_id.empty())
    request.Set("sessionId", session_id);
  std::optional<std::string> json = base::WriteJson(request, kMaxNesting);
  if (!json) {
    // Mends a command that would otherwise wait forever: one that cannot be
    // written is refused at once instead of being left pending.
    promise.RejectWithErrorMessage("Command parameters are nested too deeply");
    return handle;
  }
  // Stored before dispatch, since the host may answer while DispatchProtocolMessage is still
  // running and the reply is looked up in this map.
  pending_requests_.emplace(request_id, std::move(promise));
  agent_host_->DispatchProtocolMessage(this, base::as_byte_span(*json));
  return handle;
}

void Debugger::DispatchProtocolMessage(content::DevToolsAgentHost* agent_host,
                                       base::span<const uint8_t> message) {
  v8::Isolate* isolate = v8::Isolate::TryGetCurrent();
  if (!isolate)
    return;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Object> wrapper;
  v8::Local<v8::Context> context;
  if (!GetWrapper(isolate).ToLocal(&wrapper) ||
      !wrapper->GetCreationContext().ToLocal(&context))
    return;
  v8::Context::Scope context_scope(context);

  // The bytes are not null-terminated, hence the explicit size. Invalid characters are replaced;
  // otherwise one of them would fail the parse and leave the command it answers pending.
  std::optional<base::Value> parsed = base::JSONReader::Read(
      std::string_view(reinterpret_cast<const char*>(message.data()),
                       message.size()),
      base::JSON_REPLACE_INVALID_CHARACTERS, kMaxNesting);
  if (!parsed || !parsed->is_dict())
    return;
  base::Value::Dict& dict = parsed->GetDict();
  std::optional<int> id = dict.FindInt("id");
  // A message with an id is a reply: {"id":3,"result":{}} settles command 3, while
  // {"method":"Page.loadEventFired"} becomes a "message" event with empty params.
  if (!id) {
    const std::string* method = dict.FindString("method");
    if (!method)
      return;
    const std::string* session_id = dict.FindString("sessionId");
    base::Value::Dict* params = dict.FindDict("params");
    Emit("message", *method, params ? std::move(*params) : base::Value::Dict(),
         session_id ? *session_id : std::string());
    return;
  }
  auto it = pending_requests_.find(*id);
  if (it == pending_requests_.end())
    return;
  // Taken out of the map before it is settled, so a second reply with the same id finds nothing
  // and is ignored.
  gin_helper::Promise<base::Value::Dict> promise = std::move(it->second);
  pending_requests_.erase(it);
  if (const base::Value::Dict* error = dict.FindDict("error")) {
    const std::string* text = error->FindString("message");
    promise.RejectWithErrorMessage(text ? *text : std::string());
    return;
  }
  base::Value::Dict* result = dict.FindDict("result");
  promise.Resolve(result ? result->Clone() : base::Value::Dict());
}

void Debugger::AgentHostClosed(content::DevToolsAgentHost* agent_host) {
  // Cleared first: a "detach" listener then sees isAttached() false and may attach again at once.
  agent_host_ = nullptr;
  Closed();
}

void Debugger::Closed() {
  v8::Isolate* isolate = v8::Isolate::TryGetCurrent();
  if (!isolate)
    return;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Object> wrapper;
  v8::Local<v8::Context> context;
  if (!GetWrapper(isolate).ToLocal(&wrapper) ||
      !wrapper->GetCreationContext().ToLocal(&context)) {
    pending_requests_.clear();
    return;
  }
  v8::Context::Scope context_scope(context);
  std::map<int, gin_helper::Promise<base::Value::Dict>> pending;
  // Swapped into a local map so that the loop does not walk pending_requests_ while a rejection
  // leads to code that changes it.
  pending.swap(pending_requests_);
  for (auto& [id, promise] : pending)
    promise.RejectWithErrorMessage("target closed while handling command");
  Emit("detach", std::string("target closed"));
}

void Debugger::RenderFrameHostChanged(content::RenderFrameHost* old_host,
                                      content::RenderFrameHost* new_host) {
  if (!agent_host_ || !new_host || new_host->GetParent())
    return;
  // Reached for a new main frame only, as subframes have a parent. Reconnecting the host to its
  // contents keeps the client attached across the change, with its pending commands.
  agent_host_->DisconnectWebContents();
  agent_host_->ConnectWebContents(
      content::WebContents::FromRenderFrameHost(new_host));
}

v8::Local<v8::Value> WebContents::GetDebugger(v8::Isolate* isolate) {
  // A failed creation gives null and is not stored, so the next call tries again.
  if (debugger_.IsEmpty()) {
    v8::Local<v8::Value> debugger =
        web_contents() ? Debugger::Create(isolate, web_contents())
                       : v8::Local<v8::Value>();
    if (debugger.IsEmpty())
      return v8::Null(isolate);
    debugger_.Reset(isolate, debugger);
  }
  return debugger_.Get(isolate);
}

}  // namespace kestrune::api

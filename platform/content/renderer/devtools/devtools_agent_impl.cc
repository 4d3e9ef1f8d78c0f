/*
 * Serves the DevTools protocol for a main frame, passing JSON commands and answers between the
 * browser's connection and the page. Connect binds both ends and replays saved commands; later
 * commands enter through DispatchProtocolCommand and reach RunCommand, which hands script domains
 * to V8's inspector, DOM work to the session's DOM agent, and answers the rest itself. Answers and
 * events leave through SendMessage, where call id 0 marks an event. The sessions share one
 * inspector and one network listener registration, and must be gone before the inspector is.
 * During a debugger pause a nested run loop keeps commands flowing.
 */
#include "content/renderer/devtools/devtools_agent_impl.h"

#include <set>
#include <string_view>
#include <utility>

#include "base/functional/bind.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/no_destructor.h"
#include "base/run_loop.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "base/uuid.h"
#include "blink/public/web/blink.h"
#include "blink/public/web/web_local_frame.h"
#include "blink/renderer/bindings/core/console.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "content/renderer/devtools/devtools_dom_agent.h"
#include "content/renderer/render_frame_impl.h"
#include "net/base/net_errors.h"
#include "url/origin.h"

namespace content {

namespace {

// Contexts are reported under this group and sessions connect to it. The two must agree, as V8
// shows a session only the contexts of its own group.
constexpr int kContextGroupId = 1;

// The inspector's strings: 8-bit ones are Latin-1, the others UTF-16.
std::string ToUTF8(const v8_inspector::StringView& view) {
  // The view does not own its characters, so both branches copy them into a new string.
  if (!view.is8Bit()) {
    return base::UTF16ToUTF8(std::u16string_view(
        reinterpret_cast<const char16_t*>(view.characters16()),
        view.length()));
  }
  std::string out;
  out.reserve(view.length());
  for (size_t i = 0; i < view.length(); ++i) {
    uint8_t c = view.characters8()[i];
    if (c < 0x80) {
      // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough for the
      // upper half: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. The unsigned type of c
      // matters, since a signed char would be negative here and pass the test above.
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Compares the whole part before the first dot: "Runtime.evaluate" matches, while
// "DOMDebugger.enable" does not match "Debugger". A name without a dot is compared entire, because
// substr clamps the npos length.
bool IsScriptDomain(std::string_view method) {
  std::string_view domain = method.substr(0, method.find('.'));
  return domain == "Runtime" || domain == "Debugger" ||
         domain == "Profiler" || domain == "HeapProfiler" ||
         domain == "Console" || domain == "Schema";
}

// Commands that ask for what the page already is (a domain with nothing
// to report here, a setting at its default): answered, with no effect.
// Each names the parameter that must be absent or hold its default.
struct SettledCommand {
  const char* method;
  // Null means the command is answered with success whatever its parameters are.
  const char* parameter;
};
// RunCommand searches this table last, after the commands with code of their own, so an entry for
// a command handled earlier would have no effect.
constexpr SettledCommand kSettledCommands[] = {
    {"Log.enable", nullptr},
    {"Log.disable", nullptr},
    {"Log.clear", nullptr},
    {"Log.startViolationsReport", nullptr},
    {"Log.stopViolationsReport", nullptr},
    {"Inspector.enable", nullptr},
    {"Inspector.disable", nullptr},
    {"Overlay.enable", nullptr},
    {"Overlay.disable", nullptr},
    {"Overlay.setShowViewportSizeOnResize", nullptr},
    {"ServiceWorker.enable", nullptr},
    {"ServiceWorker.disable", nullptr},
    // A page target has no targets of its own to attach or discover.
    {"Target.setAutoAttach", nullptr},
    {"Target.setDiscoverTargets", nullptr},
    {"Target.setRemoteLocations", nullptr},
    {"Page.setAdBlockingEnabled", "enabled"},
    {"Emulation.setFocusEmulationEnabled", "enabled"},
    {"Emulation.setEmulatedMedia", "media"},
};

// Whether `value` is a parameter's default: absent, false or empty (an
// emulated media list counts when each feature's value is empty too).
bool IsDefaultSetting(const base::Value::Dict& params, const char* name) {
  // For example, {"enabled": false} counts as default and {"enabled": true} does not; {"media":
  // "print"} does not either.
  const base::Value* value = params.Find(name);
  if (!value)
    return true;
  if (value->is_bool() && value->GetBool())
    return false;
  if (value->is_string() && !value->GetString().empty())
    return false;
  // A feature with an empty value switches no emulation on, so {"media": "", "features":
  // [{"value": ""}]} still passes. One filled value is enough to refuse the command.
  if (const base::Value::List* features = params.FindList("features")) {
    for (const base::Value& feature : *features) {
      const std::string* v =
          feature.is_dict() ? feature.GetDict().FindString("value") : nullptr;
      if (v && !v->empty())
        return false;
    }
  }
  return !value->is_dict() && !value->is_list();
}

// Seconds on the monotonic clock, which wall clock changes do not move. Events of one load can
// therefore be subtracted from each other; the date itself goes out separately as wallTime.
double NowSeconds() {
  return (base::TimeTicks::Now() - base::TimeTicks()).InSecondsF();
}

}  // namespace

// An evaluation's answer made DOM.resolveNode's: {object} for {result}.
std::string AsResolvedNode(const std::string& json) {
  std::optional<base::Value> parsed = base::JSONReader::Read(json);
  // Text that does not parse, or an answer without a result (V8's own protocol error), goes back
  // to the client unchanged.
  if (!parsed || !parsed->is_dict())
    return json;
  base::Value::Dict& response = parsed->GetDict();
  base::Value::Dict* result = response.FindDict("result");
  if (!result)
    return json;
  // The outer "result" is the protocol's envelope and the inner one is the evaluation's remote
  // object: {"id":7,"result":{"result":X}} becomes {"id":7,"result":{"object":X}}.
  base::Value::Dict* object = result->FindDict("result");
  if (!object || result->Find("exceptionDetails")) {
    // An evaluation that threw is still a successful answer to V8, so it is turned into a protocol
    // error here. The call id is copied, or the client could not match the error to its request.
    base::Value::Dict answer;
    answer.Set("id", response.FindInt("id").value_or(0));
    base::Value::Dict error;
    error.Set("code", -32000);
    error.Set("message", "Node with given id does not belong to the document");
    answer.Set("error", std::move(error));
    return base::WriteJson(answer).value_or("{}");
  }
  base::Value::Dict fixed;
  fixed.Set("object", std::move(*object));
  response.Set("result", std::move(fixed));
  return base::WriteJson(response).value_or("{}");
}

// The node the console's $0 names.
class InspectedNode : public v8_inspector::V8InspectorSession::Inspectable {
 public:
  // The reference keeps the node alive for as long as V8 holds this object, even when the page has
  // removed the node from its tree.
  explicit InspectedNode(blink::Node* node) : node_(node) {}
  v8::Local<v8::Value> get(v8::Local<v8::Context> context) override {
    // The wrapper is made at each request, for the context that asks, so that no script handle has
    // to be stored here.
    return blink::WrapperStore::ToV8(context, node_.get());
  }

 private:
  scoped_refptr<blink::Node> node_;
};

// The page's node a script value wraps, or null.
blink::Node* NodeOf(v8::Local<v8::Value> value) {
  if (!value->IsObject())
    return nullptr;
  // The type found is the most derived one, such as that of an element, so the parents are walked
  // until "Node" turns up. A plain script object leaves the loop without a match.
  const blink::WrapperTypeInfo* type = blink::WrapperStore::TypeOf(value);
  for (const blink::WrapperTypeInfo* info = type; info; info = info->parent) {
    if (std::string_view(info->interface_name) == "Node") {
      // The conversion takes the wrapper's own type, not the ancestor the loop stopped at. The
      // pointer returned carries no reference of its own.
      return static_cast<blink::Node*>(
          blink::WrapperStore::ToScriptWrappable(value, type));
    }
  }
  return nullptr;
}

std::unique_ptr<v8_inspector::StringBuffer> Utf8Buffer(const std::string& s) {
  return v8_inspector::StringBuffer::create(v8_inspector::StringView(
      reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

// One client's session: its V8 inspector session (the script domains) and
// its view of the document.
class DevToolsAgentImpl::Session : public v8_inspector::V8Inspector::Channel {
 public:
  Session(DevToolsAgentImpl* agent, int id) : agent_(agent), id_(id) {
    // The sink keeps a plain agent pointer. That holds because the agent owns its sessions and
    // clears them in its destructor.
    dom_.SetEventSink([agent, id](const std::string& method,
                                  base::Value::Dict params) {
      agent->SendEvent(id, method, std::move(params));
    });
  }
  ~Session() override = default;

  // Kept apart from the constructor because V8 takes this object as its channel. The state passed
  // is empty: enabled domains are restored by replaying commands in DevToolsAgentImpl::Connect,
  // not from V8's saved state.
  void Connect(v8_inspector::V8Inspector* inspector) {
    v8_session_ =
        inspector->connect(kContextGroupId, this, v8_inspector::StringView());
  }
  v8_inspector::V8InspectorSession* v8_session() { return v8_session_.get(); }
  int id() const { return id_; }
  DevToolsDomAgent& dom() { return dom_; }
  // These two flags decide which sessions receive page and network events; RunCommand sets them.
  // After a change to network_enabled, UpdateNetworkListening must run as well.
  bool page_enabled = false;
  bool network_enabled = false;

  // v8_inspector::V8Inspector::Channel:
  void sendResponse(
      int call_id,
      std::unique_ptr<v8_inspector::StringBuffer> message) override {
    std::string json = ToUTF8(message->string());
    // erase returns 1 when the id was marked, so the mark is used up by the one answer it was set
    // for, and other evaluations pass through as they are.
    if (resolving.erase(call_id))
      json = AsResolvedNode(json);
    agent_->SendMessage(id_, call_id, json);
  }
  // DOM.resolveNode calls answered by an evaluation of V8's: their
  // answers carry the object under the name the command gives it.
  std::set<int> resolving;
  void sendNotification(
      std::unique_ptr<v8_inspector::StringBuffer> message) override {
    agent_->SendMessage(id_, 0, ToUTF8(message->string()));
  }
  void flushProtocolNotifications() override {}

 private:
  DevToolsAgentImpl* const agent_;
  const int id_;
  std::unique_ptr<v8_inspector::V8InspectorSession> v8_session_;
  DevToolsDomAgent dom_;
};

// Every agent, by its frame.
static std::map<RenderFrame*, DevToolsAgentImpl*>& Agents() {
  // NoDestructor keeps the map from being torn down at process exit, so the order of static
  // destruction cannot matter to an agent that still erases itself.
  static base::NoDestructor<std::map<RenderFrame*, DevToolsAgentImpl*>> agents;
  return *agents;
}

// static
void DevToolsAgentImpl::CreateForFrame(RenderFrameImpl* frame) {
  // The pointer is not kept here: the constructor enters the agent in Agents(), and OnDestruct
  // deletes it. Other frames get no agent, so ForFrame returns null for them.
  if (frame->IsMainFrame())
    new DevToolsAgentImpl(frame);
}

// static
DevToolsAgentImpl* DevToolsAgentImpl::ForFrame(RenderFrame* frame) {
  auto it = Agents().find(frame);
  return it == Agents().end() ? nullptr : it->second;
}

DevToolsAgentImpl::DevToolsAgentImpl(RenderFrameImpl* frame)
    : RenderFrameObserver(frame), frame_(frame) {
  Agents()[frame] = this;
}

DevToolsAgentImpl::~DevToolsAgentImpl() {
  // Taken off the listeners before anything is torn down, so that no network event reaches an
  // agent with its sessions half gone.
  devtools_network::RemoveListener(this);
  Agents().erase(frame_);
  // Sessions first: they belong to the inspector.
  sessions_.clear();
  inspector_.reset();
}

void DevToolsAgentImpl::OnDestruct() {
  // The loop lives on the stack of runMessageLoopOnPause, not in the agent, so it outlasts the
  // delete below. Quitting it first lets that call return, where a weak pointer tells it that the
  // agent is gone.
  if (pause_loop_)
    pause_loop_->Quit();
  delete this;
}

bool DevToolsAgentImpl::OnAssociatedInterfaceRequestForFrame(
    const std::string& interface_name,
    mojo::ScopedInterfaceEndpointHandle* handle) {
  // False leaves the handle untouched for another observer to claim.
  if (interface_name != mojom::DevToolsAgentConnector::Name_)
    return false;
  // A new request replaces the earlier binding; a receiver must be unbound before it can be bound
  // again.
  connector_.reset();
  connector_.Bind(mojo::PendingAssociatedReceiver<mojom::DevToolsAgentConnector>(
      std::move(*handle)));
  return true;
}

void DevToolsAgentImpl::Connect(
    const std::string& target_id,
    mojo::PendingReceiver<mojom::DevToolsAgent> agent,
    mojo::PendingAssociatedRemote<mojom::DevToolsAgentHost> host,
    std::vector<mojom::DevToolsSessionStatePtr> sessions) {
  // Stored before any command runs, since FrameId falls back on it when the frame has no token.
  target_id_ = target_id;
  // Whatever an earlier client left is dropped first, so that old sessions can neither answer on
  // the new host nor clash with the ids attached below.
  receiver_.reset();
  host_.reset();
  sessions_.clear();
  receiver_.Bind(std::move(agent));
  // The browser let go of the agent: its sessions end (a paused page goes
  // on).
  receiver_.set_disconnect_handler(base::BindOnce(
      [](DevToolsAgentImpl* self) {
        self->sessions_.clear();
        self->UpdateNetworkListening();
        if (self->pause_loop_)
          self->pause_loop_->Quit();
      },
      base::Unretained(this)));
  // Bound before the replay, because SendMessage silently drops messages while there is no host
  // and the answers to the replayed commands would be lost.
  host_.Bind(std::move(host));
  // Here, inside the channel's dispatch, before the document commits.
  for (const mojom::DevToolsSessionStatePtr& state : sessions) {
    AttachSession(state->session_id);
    // Replayed in the order given, and directly through RunCommand instead of being posted, script
    // domains included. This way breakpoints and enabled domains are in place before the new
    // document's scripts run.
    for (const std::string& command : state->enable_commands) {
      std::optional<base::Value> parsed = base::JSONReader::Read(command);
      const std::string* method =
          parsed && parsed->is_dict() ? parsed->GetDict().FindString("method")
                                      : nullptr;
      std::optional<int> id =
          parsed && parsed->is_dict() ? parsed->GetDict().FindInt("id")
                                      : std::nullopt;
      // A command that lacks a method or an integer id is passed over, and the ones after it still
      // run.
      if (method && id)
        RunCommand(state->session_id, *id, *method, command);
    }
  }
}

// Call id 0 stands for an event; any other value repeats the id of the command being answered.
void DevToolsAgentImpl::SendMessage(int session_id, int call_id,
                                    const std::string& json) {
  if (host_.is_bound())
    host_->DispatchProtocolMessage(session_id, call_id, json);
}

void DevToolsAgentImpl::SendEvent(int session_id, const std::string& method,
                                  base::Value::Dict params) {
  base::Value::Dict message;
  message.Set("method", method);
  message.Set("params", std::move(params));
  std::string json = base::WriteJson(message).value_or("{}");
  // Session 0 means every session. AttachSession refuses ids below 1, so no real session can be
  // mistaken for the broadcast.
  if (session_id) {
    SendMessage(session_id, 0, json);
    return;
  }
  for (auto& [id, session] : sessions_)
    SendMessage(id, 0, json);
}

// Covers an agent whose inspector does not exist yet when a session attaches. The page's context
// may already be there by then, so it is reported at once; later contexts arrive through
// DidCreateScriptContext.
void DevToolsAgentImpl::EnsureInspector() {
  if (inspector_)
    return;
  v8::Isolate* isolate = blink::MainThreadIsolate();
  inspector_ = v8_inspector::V8Inspector::create(isolate, this);
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context =
      frame_->GetWebFrame()->GetScriptContextFromWorldId(isolate, 0);
  if (!context.IsEmpty())
    ReportContext(context, 0);
}

void DevToolsAgentImpl::ReportContext(v8::Local<v8::Context> context,
                                      int32_t world_id) {
  // World 0 is the page's own; isolated worlds, such as those of extensions, are not reported.
  if (!inspector_ || world_id != 0)
    return;
  std::string origin;
  if (blink::Document* document = frame_->local_frame()->GetDocument())
    origin = url::Origin::Create(document->url()).Serialize();
  base::Value::Dict aux_data;
  // The front end reads this JSON to tie the context to its frame and to treat it as the page's
  // default one.
  aux_data.Set("isDefault", true);
  aux_data.Set("type", "default");
  aux_data.Set("frameId", FrameId());
  std::string aux = base::WriteJson(aux_data).value_or("{}");
  v8_inspector::V8ContextInfo info(
      context, kContextGroupId,
      v8_inspector::StringView(reinterpret_cast<const uint8_t*>(""), 0));
  // The views only point into origin and aux, so both strings must stay alive until contextCreated
  // returns.
  info.origin = v8_inspector::StringView(
      reinterpret_cast<const uint8_t*>(origin.data()), origin.size());
  info.auxData = v8_inspector::StringView(
      reinterpret_cast<const uint8_t*>(aux.data()), aux.size());
  inspector_->contextCreated(info);
}

// Makes the inspector itself instead of calling EnsureInspector, which looks up the context and
// reports it too; the same context could then be reported twice.
void DevToolsAgentImpl::DidCreateScriptContext(v8::Local<v8::Context> context,
                                               int32_t world_id) {
  if (world_id != 0)
    return;
  // The inspector knows only the scripts compiled after it learnt of their
  // context: it is there before the page's first script, so that a client
  // attaching later finds every script (and can break in it).
  if (!inspector_)
    inspector_ = v8_inspector::V8Inspector::create(blink::MainThreadIsolate(),
                                                   this);
  // Likewise its console: what the page logged before a client came is
  // shown to the client when it enables the console.
  blink::SetConsoleCallsToInspector(true);
  ReportContext(context, world_id);
}

void DevToolsAgentImpl::WillReleaseScriptContext(
    v8::Local<v8::Context> context, int32_t world_id) {
  // The inspector has to hear of this while the context still exists, so that it can drop what it
  // holds for it.
  if (inspector_ && world_id == 0)
    inspector_->contextDestroyed(context);
}

void DevToolsAgentImpl::DidCommitProvisionalLoad() {
  blink::Document* document = frame_->local_frame()->GetDocument();
  for (auto& [id, session] : sessions_) {
    // Node ids given out for the old document mean nothing in the new one. The reset comes before
    // documentUpdated, so a client that asks for the tree on that event gets fresh ids.
    session->dom().Reset();
    if (session->dom().dom_enabled())
      SendEvent(id, "DOM.documentUpdated", base::Value::Dict());
    if (session->page_enabled && document) {
      base::Value::Dict frame;
      frame.Set("id", FrameId());
      // The frame's id doubles as the loader id here, in the lifecycle event and in the network
      // events, so a client can match them with each other.
      frame.Set("loaderId", FrameId());
      frame.Set("url", document->url().spec());
      frame.Set("securityOrigin",
                url::Origin::Create(document->url()).Serialize());
      frame.Set("mimeType", "text/html");
      base::Value::Dict params;
      params.Set("frame", std::move(frame));
      SendEvent(id, "Page.frameNavigated", std::move(params));
    }
  }
}

void DevToolsAgentImpl::DidFinishDocumentLoad() {
  for (auto& [id, session] : sessions_) {
    if (!session->page_enabled)
      continue;
    base::Value::Dict params;
    params.Set("timestamp", NowSeconds());
    SendEvent(id, "Page.domContentEventFired", std::move(params));
  }
}

void DevToolsAgentImpl::DidFinishLoad() {
  for (auto& [id, session] : sessions_) {
    if (!session->page_enabled)
      continue;
    base::Value::Dict params;
    params.Set("timestamp", NowSeconds());
    SendEvent(id, "Page.loadEventFired", params.Clone());
    base::Value::Dict lifecycle;
    lifecycle.Set("frameId", FrameId());
    lifecycle.Set("loaderId", FrameId());
    lifecycle.Set("name", "load");
    lifecycle.Set("timestamp", NowSeconds());
    SendEvent(id, "Page.lifecycleEvent", std::move(lifecycle));
  }
}

void DevToolsAgentImpl::AttachSession(int32_t session_id) {
  // Attaching an id that is already present changes nothing: the existing session keeps its
  // enabled domains.
  if (session_id <= 0 || sessions_.count(session_id))
    return;
  EnsureInspector();
  blink::SetConsoleCallsToInspector(true);
  auto session = std::make_unique<Session>(this, session_id);
  session->Connect(inspector_.get());
  sessions_[session_id] = std::move(session);
}

void DevToolsAgentImpl::DetachSession(int32_t session_id) {
  sessions_.erase(session_id);
  // The session may have been the last one with the network enabled, so the listener is worked out
  // anew after the erase.
  UpdateNetworkListening();
  // With no client left nobody could send the resume, and the page would stand still for good.
  if (sessions_.empty() && pause_loop_)
    pause_loop_->Quit();
}

void DevToolsAgentImpl::DispatchProtocolCommand(int32_t session_id,
                                                int32_t call_id,
                                                const std::string& method,
                                                const std::string& message) {
  // Script runs outside the pipe's dispatch: it may pause in the debugger,
  // and the pause must still read this pipe (for the resume). The page's
  // own domains answer at once (a new document's events must find them
  // enabled), unless script commands before them still wait: the order
  // stays.
  if (!IsScriptDomain(method) && posted_commands_ == 0) {
    RunCommand(session_id, call_id, method, message);
    return;
  }
  // Counts posted commands that have not started. With Runtime.enable waiting, a DOM.enable that
  // follows is posted too and keeps its place behind it.
  ++posted_commands_;
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](base::WeakPtr<DevToolsAgentImpl> self, int32_t session_id,
             int32_t call_id, std::string method, std::string message) {
            if (!self)
              return;
            // Lowered before the command runs, not after: the command may stay in a debugger pause
            // for long, and page commands sent meanwhile should be answered at once.
            --self->posted_commands_;
            self->RunCommand(session_id, call_id, std::move(method),
                             std::move(message));
          },
          weak_factory_.GetWeakPtr(), session_id, call_id, method, message));
}

// Marks nodes so that V8 labels their remote objects "node"; null leaves any other value to V8's
// own description.
std::unique_ptr<v8_inspector::StringBuffer> DevToolsAgentImpl::valueSubtype(
    v8::Local<v8::Value> value) {
  return NodeOf(value) ? Utf8Buffer("node") : nullptr;
}

std::unique_ptr<v8_inspector::StringBuffer>
DevToolsAgentImpl::descriptionForValueSubtype(v8::Local<v8::Context> context,
                                              v8::Local<v8::Value> value) {
  blink::Node* node = NodeOf(value);
  if (!node)
    return nullptr;
  if (!node->IsElementNode())
    return Utf8Buffer(node->nodeName());
  // As the console names elements: tag#id.class.class
  auto* element = static_cast<blink::Element*>(node);
  std::string description = element->localName();
  if (std::optional<std::string> id = element->getAttribute("id"))
    description += id->empty() ? "" : "#" + *id;
  if (std::optional<std::string> classes = element->getAttribute("class")) {
    std::string word;
    // The added space ends the last word, so it needs no code after the loop. For <div id="a"
    // class="b  c"> the result is div#a.b.c; the doubled space yields an empty word, which is
    // skipped.
    for (char c : *classes + " ") {
      if (c == ' ' || c == '\t' || c == '\n') {
        if (!word.empty())
          description += "." + word;
        word.clear();
      } else {
        word += c;
      }
    }
  }
  return Utf8Buffer(description);
}

void DevToolsAgentImpl::ResolveNode(Session* session, int32_t call_id,
                                    blink::Node* node,
                                    const base::Value::Dict& params) {
  // V8 makes the remote object of a value an evaluation returns: the node
  // waits under a name no page can know, taken away by the evaluation
  // itself, within this task.
  v8::Isolate* isolate = blink::MainThreadIsolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context =
      frame_->GetWebFrame()->GetScriptContextFromWorldId(isolate, 0);
  // V8 is not reached on this path, so the error is written and sent from here, once, under the
  // caller's id.
  if (context.IsEmpty() || !node->isConnected()) {
    base::Value::Dict response;
    response.Set("id", call_id);
    base::Value::Dict error;
    error.Set("code", -32000);
    error.Set("message", "Node with given id does not belong to the document");
    response.Set("error", std::move(error));
    SendMessage(session->id(), call_id,
                base::WriteJson(response).value_or("{}"));
    return;
  }
  std::string key = "__resolved_" + base::Uuid::GenerateRandomV4().AsLowercaseString();
  // A UUID's dashes become underscores, which makes the name a valid identifier.
  for (char& c : key) {
    if (c == '-')
      c = '_';
  }
  {
    v8::Context::Scope context_scope(context);
    v8::Local<v8::Value> wrapper = blink::WrapperStore::ToV8(context, node);
    v8::Local<v8::String> name =
        v8::String::NewFromUtf8(isolate, key.c_str()).ToLocalChecked();
    // DontEnum hides the name from loops over the global object. The property stays configurable,
    // which the delete in the expression relies on.
    context->Global()
        ->DefineOwnProperty(context, name, wrapper,
                            static_cast<v8::PropertyAttribute>(v8::DontEnum))
        .Check();
  }
  base::Value::Dict evaluate_params;
  evaluate_params.Set(
      "expression", "(() => { const n = globalThis['" + key +
                        "']; delete globalThis['" + key + "']; return n; })()");
  // Passed on so that the client can release the object together with the rest of its group.
  if (const std::string* group = params.FindString("objectGroup"))
    evaluate_params.Set("objectGroup", *group);
  // Keeps an exception in the expression from being reported to the console or pausing the
  // debugger.
  evaluate_params.Set("silent", true);
  base::Value::Dict command;
  command.Set("id", call_id);
  command.Set("method", "Runtime.evaluate");
  command.Set("params", std::move(evaluate_params));
  std::string json = base::WriteJson(command).value_or("{}");
  std::u16string text = base::UTF8ToUTF16(json);
  // Marked before the dispatch, since V8 may call sendResponse before the dispatch returns; a
  // later mark would let the answer out in the evaluation's own shape.
  session->resolving.insert(call_id);
  session->v8_session()->dispatchProtocolMessage(v8_inspector::StringView(
      reinterpret_cast<const uint16_t*>(text.data()), text.size()));
}

void DevToolsAgentImpl::RunCommand(int32_t session_id, int32_t call_id,
                                   std::string method, std::string message) {
  // Looked up again by id, because the session may have been detached while the command was
  // waiting in the task queue. Such a command is dropped without an answer.
  auto it = sessions_.find(session_id);
  if (it == sessions_.end())
    return;
  Session* session = it->second.get();
  auto respond = [&](base::Value::Dict result, const std::string& error,
                     int code) {
    base::Value::Dict response;
    response.Set("id", call_id);
    // An empty error string means success, and the code is then ignored.
    if (error.empty()) {
      response.Set("result", std::move(result));
    } else {
      base::Value::Dict error_dict;
      error_dict.Set("code", code);
      error_dict.Set("message", error);
      response.Set("error", std::move(error_dict));
    }
    SendMessage(session_id, call_id,
                base::WriteJson(response).value_or("{}"));
  };
  if (IsScriptDomain(method)) {
    // V8 receives the whole message, id included, and answers through the session's sendResponse,
    // so respond is not used on this path.
    std::u16string text = base::UTF8ToUTF16(message);
    session->v8_session()->dispatchProtocolMessage(v8_inspector::StringView(
        reinterpret_cast<const uint16_t*>(text.data()), text.size()));
    // The page's microtasks run at the end of each task that ran script
    // (an awaited promise settles there); not while the page is paused.
    v8::Isolate* isolate = blink::MainThreadIsolate();
    if (!pause_loop_ && !isolate->IsExecutionTerminating())
      isolate->PerformMicrotaskCheckpoint();
    return;
  }
  base::Value::Dict params;
  // Without a readable params object the command runs with an empty one, as if every parameter had
  // been left out.
  if (std::optional<base::Value> parsed = base::JSONReader::Read(message)) {
    if (parsed->is_dict()) {
      if (base::Value::Dict* p = parsed->GetDict().FindDict("params"))
        params = std::move(*p);
    }
  }
  // Tested ahead of DevToolsDomAgent::Handles because these two also need the V8 session, which
  // the DOM agent does not have.
  if (method == "DOM.setInspectedNode" || method == "DOM.resolveNode") {
    std::string error;
    blink::Node* node = session->dom().NodeFor(params, &error);
    if (!node) {
      respond(base::Value::Dict(), error, -32000);
      return;
    }
    if (method == "DOM.setInspectedNode") {
      session->v8_session()->addInspectedObject(
          std::make_unique<InspectedNode>(node));
      respond(base::Value::Dict(), std::string(), 0);
      return;
    }
    // ResolveNode sees to its own answer, so calling respond here as well would answer the call
    // twice.
    ResolveNode(session, call_id, node, params);
    return;
  }
  if (DevToolsDomAgent::Handles(method)) {
    DevToolsDomAgent::Outcome outcome = session->dom().Run(
        frame_->local_frame(), FrameId(), method, params);
    // Events go out before the answer, so the client already knows the nodes they describe when it
    // reads the result.
    for (auto& [event, event_params] : outcome.events)
      SendEvent(session_id, event, std::move(event_params));
    respond(std::move(outcome.result), outcome.error, outcome.code);
    // Changes the command made reach the tree's observers (the front
    // end's events among them) as at the end of any task.
    v8::Isolate* isolate = blink::MainThreadIsolate();
    if (!pause_loop_ && !isolate->IsExecutionTerminating())
      isolate->PerformMicrotaskCheckpoint();
    return;
  }
  if (method == "Network.enable" || method == "Network.disable") {
    session->network_enabled = method == "Network.enable";
    UpdateNetworkListening();
    respond(base::Value::Dict(), std::string(), 0);
    return;
  }
  if (method == "Page.enable" || method == "Page.disable") {
    session->page_enabled = method == "Page.enable";
    respond(base::Value::Dict(), std::string(), 0);
    return;
  }
  if (method == "Page.getFrameTree" || method == "Page.getResourceTree") {
    blink::Document* document = frame_->local_frame()->GetDocument();
    base::Value::Dict frame;
    frame.Set("id", FrameId());
    frame.Set("loaderId", FrameId());
    frame.Set("url", document ? document->url().spec() : std::string());
    frame.Set("securityOrigin",
              document ? url::Origin::Create(document->url()).Serialize()
                       : std::string());
    frame.Set("mimeType", "text/html");
    base::Value::Dict tree;
    tree.Set("frame", std::move(frame));
    // The resource list is empty; the frame part is the same for both commands.
    if (method == "Page.getResourceTree")
      tree.Set("resources", base::Value::List());
    base::Value::Dict result;
    result.Set("frameTree", std::move(tree));
    respond(std::move(result), std::string(), 0);
    return;
  }
  for (const SettledCommand& settled : kSettledCommands) {
    if (method != settled.method)
      continue;
    // Asking for a setting that is not in effect is refused, so that the client does not believe
    // it took hold.
    if (settled.parameter && !IsDefaultSetting(params, settled.parameter)) {
      respond(base::Value::Dict(), "'" + method + "' is not supported",
              -32000);
      return;
    }
    respond(base::Value::Dict(), std::string(), 0);
    return;
  }
  // -32601 is JSON-RPC's code for an unknown method.
  respond(base::Value::Dict(), "'" + method + "' wasn't found", -32601);
}

// One registration serves all sessions: it is held while at least one has the network enabled, and
// SendNetworkEvent then picks out those sessions.
void DevToolsAgentImpl::UpdateNetworkListening() {
  bool any = false;
  for (auto& [id, session] : sessions_)
    any = any || session->network_enabled;
  if (any)
    devtools_network::AddListener(this);
  else
    devtools_network::RemoveListener(this);
}

void DevToolsAgentImpl::SendNetworkEvent(const std::string& method,
                                         base::Value::Dict params) {
  for (auto& [id, session] : sessions_) {
    // Each session needs its own copy, because SendEvent consumes the parameters.
    if (session->network_enabled)
      SendEvent(id, method, params.Clone());
  }
}

namespace {

// Two headers a: 1 and a: 2 become one entry "1\n2". Keys are compared as written, so names that
// differ in case stay separate entries.
base::Value::Dict HeadersDict(const blink::HeaderList& headers) {
  base::Value::Dict out;
  for (const auto& [name, value] : headers) {
    // Repeated names are joined as one header line would carry them.
    if (std::string* existing = out.FindString(name))
      *existing += "\n" + value;
    else
      out.Set(name, value);
  }
  return out;
}

}  // namespace

void DevToolsAgentImpl::RequestWillBeSent(
    const std::string& request_id, const blink::ResourceRequest& request) {
  base::Value::Dict req;
  req.Set("url", request.url.spec());
  req.Set("method", request.method);
  req.Set("headers", HeadersDict(request.headers));
  // A request without a body carries neither field.
  if (!request.body.empty()) {
    req.Set("postData", request.body);
    req.Set("hasPostData", true);
  }
  base::Value::Dict initiator;
  // The initiator and the resource type are fixed values here, the same for each request.
  initiator.Set("type", "script");
  base::Value::Dict params;
  params.Set("requestId", request_id);
  params.Set("loaderId", FrameId());
  params.Set("frameId", FrameId());
  blink::Document* document = frame_->local_frame()->GetDocument();
  params.Set("documentURL", document ? document->url().spec() : std::string());
  params.Set("request", std::move(req));
  params.Set("timestamp", NowSeconds());
  // The one wall clock time among the network events; with the timestamp beside it a client can
  // turn later timestamps into dates.
  params.Set("wallTime", base::Time::Now().InSecondsFSinceUnixEpoch());
  params.Set("initiator", std::move(initiator));
  params.Set("type", "Other");
  SendNetworkEvent("Network.requestWillBeSent", std::move(params));
}

void DevToolsAgentImpl::ResponseReceived(
    const std::string& request_id, const blink::ResourceResponse& response) {
  base::Value::Dict res;
  res.Set("url", response.url.spec());
  res.Set("status", response.http_status_code);
  res.Set("statusText", response.status_text);
  res.Set("headers", HeadersDict(response.headers));
  res.Set("mimeType", response.mime_type);
  res.Set("charset", response.charset);
  base::Value::Dict params;
  params.Set("requestId", request_id);
  params.Set("loaderId", FrameId());
  params.Set("frameId", FrameId());
  params.Set("timestamp", NowSeconds());
  params.Set("type", "Other");
  params.Set("response", std::move(res));
  SendNetworkEvent("Network.responseReceived", std::move(params));
}

void DevToolsAgentImpl::LoadingFinished(const std::string& request_id,
                                        int net_error, size_t body_bytes) {
  base::Value::Dict params;
  params.Set("requestId", request_id);
  params.Set("timestamp", NowSeconds());
  if (net_error == net::OK) {
    // Sent as a double because base::Value has no integer wider than int, which a large body could
    // overflow.
    params.Set("encodedDataLength", static_cast<double>(body_bytes));
    SendNetworkEvent("Network.loadingFinished", std::move(params));
    return;
  }
  params.Set("type", "Other");
  params.Set("errorText", net::ErrorToString(net_error));
  params.Set("canceled", false);
  SendNetworkEvent("Network.loadingFailed", std::move(params));
}

void DevToolsAgentImpl::InspectElement(int32_t x, int32_t y) {
  blink::Document* document = frame_->local_frame()->GetDocument();
  if (!document)
    return;
  blink::Element* element = document->elementFromPoint(x, y);
  if (!element)
    return;
  for (auto& [id, session] : sessions_) {
    base::Value::Dict params;
    // Built anew for each session, because every session's DOM agent hands out its own ids for the
    // element.
    params.Set("backendNodeId", session->dom().IdFor(element));
    SendEvent(id, "Overlay.inspectNodeRequested", std::move(params));
  }
}

void DevToolsAgentImpl::runMessageLoopOnPause(int context_group_id) {
  // A pause is already being served by the outer call, and a second loop would overwrite the
  // pointer needed to quit it.
  if (pause_loop_)
    return;
  // The renderer keeps serving its pipes (the resume comes on one) while
  // the page's script stands still.
  base::RunLoop loop(base::RunLoop::Type::kNestableTasksAllowed);
  pause_loop_ = &loop;
  // Tasks run by the loop may delete the agent, so members may be touched after Run only while
  // this pointer is still valid.
  base::WeakPtr<DevToolsAgentImpl> self = weak_factory_.GetWeakPtr();
  loop.Run();
  if (self)
    pause_loop_ = nullptr;
}

void DevToolsAgentImpl::quitMessageLoopOnPause() {
  // Only asks the loop to end. The pointer is cleared once Run has returned, so until then the
  // page still counts as paused and RunCommand runs no microtasks.
  if (pause_loop_)
    pause_loop_->Quit();
}

v8::Local<v8::Context> DevToolsAgentImpl::ensureDefaultContextInGroup(
    int context_group_id) {
  // V8 asks for this when a command names no context, as the evaluation sent by ResolveNode does.
  return frame_->GetWebFrame()->MainWorldScriptContext();
}

const std::string& DevToolsAgentImpl::FrameId() const {
  // The browser names the frame when it makes it, before any script runs;
  // the target id is the same, known only once a client connects.
  const std::string& token = frame_->devtools_frame_token();
  return token.empty() ? target_id_ : token;
}

double DevToolsAgentImpl::currentTimeMS() {
  // Wall clock milliseconds for V8's own timestamps, unlike the monotonic seconds of NowSeconds.
  return base::Time::Now().InMillisecondsFSinceUnixEpoch();
}

}  // namespace content

/*
 * Gives script one object per frame-tree node, to query the frame, run code in it and send it
 * messages. FrameMap() leads from a node id to its object, and FrameTracker, attached to the page
 * when From() makes an object, forwards frame events to it. The object outlives single render
 * frame hosts: when the host is swapped, host_id_ and the renderer_ pipe are set anew. Messages go
 * through SendOrQueue(), which holds them in pending_ until a live renderer can be reached.
 * Accessors that need the host check it first and throw once it is gone.
 */
#include "shell/browser/api/kestrune_api_web_frame_main.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <variant>

#include "base/logging.h"
#include "base/no_destructor.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "content/public/browser/web_contents_observer.h"
#include "content/public/browser/web_contents_user_data.h"
#include "gin/arguments.h"
#include "gin/converter.h"
#include "gin/object_template_builder.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "shell/browser/browser.h"
#include "shell/common/api/message_port.h"
#include "shell/common/gin_converters/blink_converter.h"
#include "shell/common/gin_converters/frame_converter.h"
#include "shell/common/gin_converters/value_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/node_bindings.h"
#include "shell/common/v8_value_serializer.h"

namespace kestrune::api {

namespace {

constexpr char kDisposedError[] =
    "Render frame was disposed before WebFrameMain could be accessed";

// The live objects by frame-tree node id; one browser isolate holds them.
std::unordered_map<int, WebFrameMain*>& FrameMap() {
  // Never destroyed, so a WebFrameMain deleted late in shutdown can still look up and erase its
  // entry.
  static base::NoDestructor<std::unordered_map<int, WebFrameMain*>> map;
  return *map;
}

// Tells the frame objects of one page what happens to their frames. It is
// the page's own record, so it hears every frame's end, the main frame's
// included, which comes after the page's destruction notice.
class FrameTracker : public content::WebContentsObserver,
                     public content::WebContentsUserData<FrameTracker> {
 public:
  static void EnsureFor(content::WebContents* web_contents) {
    // A page gets one tracker however many of its frames have objects; a second one would deliver
    // each event twice.
    if (!web_contents || FromWebContents(web_contents))
      return;
    web_contents->SetUserData(
        UserDataKey(), std::unique_ptr<FrameTracker>(new FrameTracker(
                           *web_contents)));
  }

  // content::WebContentsObserver:
  void RenderFrameCreated(content::RenderFrameHost* host) override {
    if (WebFrameMain* frame = WebFrameMain::FromRenderFrameHost(host))
      frame->RenderFrameCreated();
  }
  void RenderFrameHostChanged(content::RenderFrameHost* old_host,
                              content::RenderFrameHost* new_host) override {
    // Both hosts belong to the same node, so the lookup by the new host finds the object that was
    // serving the old one.
    if (WebFrameMain* frame = WebFrameMain::FromRenderFrameHost(new_host))
      frame->UpdateRenderFrameHost(new_host);
  }
  void RenderFrameDeleted(content::RenderFrameHost* host) override {
    if (WebFrameMain* frame = WebFrameMain::FromRenderFrameHost(host))
      frame->MarkRenderFrameDisposed(host);
  }
  void FrameDeleted(int frame_tree_node_id) override {
    // The node itself ends here, not just one of its hosts, so the object is retired for good
    // rather than marked as disposed.
    if (WebFrameMain* frame =
            WebFrameMain::FromFrameTreeNodeId(frame_tree_node_id)) {
      frame->Destroyed();
    }
  }
  void DOMContentLoaded(content::RenderFrameHost* host) override {
    if (WebFrameMain* frame = WebFrameMain::FromRenderFrameHost(host))
      frame->DOMContentLoaded();
  }

 private:
  explicit FrameTracker(content::WebContents& web_contents)
      : content::WebContentsObserver(&web_contents),
        content::WebContentsUserData<FrameTracker>(web_contents) {}
};

// Leaves an exception pending when it returns false, so callers have to return at once.
bool IsAppReady(v8::Isolate* isolate) {
  Browser* browser = Browser::Get();
  if (browser && browser->is_ready())
    return true;
  gin_helper::ErrorThrower(isolate).ThrowError(
      "WebFrameMain is available only after app ready");
  return false;
}

v8::Local<v8::Value> FrameOrUndefined(v8::Isolate* isolate,
                                      WebFrameMain* frame) {
  v8::Local<v8::Object> wrapper;
  if (!frame || !frame->GetWrapper(isolate).ToLocal(&wrapper))
    return v8::Undefined(isolate);
  return wrapper;
}

// The (process id, routing id) pair of a lookup, once the app is ready.
bool GetFrameIds(gin::Arguments* args, int* process_id, int* routing_id) {
  if (!IsAppReady(args->isolate()))
    return false;
  if (!args->GetNext(process_id) || !args->GetNext(routing_id)) {
    args->ThrowTypeError("Expected a process id and a routing id");
    return false;
  }
  return true;
}

// Null comes with a pending exception (app not ready, or bad ids); undefined means that the ids
// name no frame.
v8::Local<v8::Value> FromId(gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  int process_id = 0;
  int routing_id = 0;
  if (!GetFrameIds(args, &process_id, &routing_id))
    return v8::Null(isolate);
  content::RenderFrameHost* host =
      content::RenderFrameHost::FromID(process_id, routing_id);
  if (!host)
    return v8::Undefined(isolate);
  return FrameOrUndefined(isolate, WebFrameMain::From(isolate, host).get());
}

// Never makes an object.
v8::Local<v8::Value> FromIdOrNull(gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  int process_id = 0;
  int routing_id = 0;
  if (!GetFrameIds(args, &process_id, &routing_id))
    return v8::Null(isolate);
  // FromID() may find no host and the lookup accepts null, so an unknown frame and a frame without
  // an object both give undefined.
  return FrameOrUndefined(
      isolate, WebFrameMain::FromRenderFrameHost(
                   content::RenderFrameHost::FromID(process_id, routing_id)));
}

}  // namespace

// One message waiting for the frame's renderer end.
struct WebFrameMain::PendingMessage {
  struct Plain {
    bool internal;
    std::string channel;
    mojo::CloneableMessage arguments;
  };
  struct WithPorts {
    std::string channel;
    mojo::TransferableMessage message;
  };
  // Both kinds share one queue, so plain and port messages reach the renderer in the order they
  // were sent.
  std::variant<Plain, WithPorts> message;
};

gin::WrapperInfo WebFrameMain::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
gin::Handle<WebFrameMain> WebFrameMain::From(v8::Isolate* isolate,
                                             content::RenderFrameHost* frame) {
  if (!frame)
    return gin::Handle<WebFrameMain>();
  WebFrameMain* existing = FromRenderFrameHost(frame);
  // An object of another isolate (tests make several) is not this one's.
  if (existing && existing->isolate_ == isolate)
    return gin::CreateHandle(isolate, existing);
  // Wrappers come from the constructor's instance template.
  GetConstructor(isolate, isolate->GetCurrentContext());
  // The constructor enters the object in FrameMap(), so the next From() for this node returns it
  // instead of making another.
  gin::Handle<WebFrameMain> handle =
      gin::CreateHandle(isolate, new WebFrameMain(isolate, frame));
  // Balanced by Unpin() in Destroyed(): the object stays pinned until its frame node ends.
  if (!handle.IsEmpty())
    handle->Pin(isolate);
  // By node id, which also holds for frames of no page (tests make some).
  FrameTracker::EnsureFor(
      content::WebContents::FromFrameTreeNodeId(frame->GetFrameTreeNodeId()));
  return handle;
}

// static
WebFrameMain* WebFrameMain::FromFrameTreeNodeId(int frame_tree_node_id) {
  auto it = FrameMap().find(frame_tree_node_id);
  return it == FrameMap().end() ? nullptr : it->second;
}

// static
WebFrameMain* WebFrameMain::FromRenderFrameHost(
    content::RenderFrameHost* frame) {
  return frame ? FromFrameTreeNodeId(frame->GetFrameTreeNodeId()) : nullptr;
}

// static
gin::Handle<WebFrameMain> WebFrameMain::New(gin::Arguments* args) {
  return gin::Handle<WebFrameMain>();
}

WebFrameMain::WebFrameMain(v8::Isolate* isolate,
                           content::RenderFrameHost* frame)
    : isolate_(isolate),
      frame_tree_node_id_(frame->GetFrameTreeNodeId()),
      host_id_(frame->GetGlobalId()) {
  // The first object of a node keeps its entry (one of another isolate).
  FrameMap().emplace(frame_tree_node_id_, this);
}

WebFrameMain::~WebFrameMain() {
  // FrameDeleted() may have led to Destroyed() already; the entry check there keeps a second run
  // from removing another object's entry.
  Destroyed();
}

const char* WebFrameMain::GetTypeName() {
  return GetClassName();
}

content::RenderFrameHost* WebFrameMain::render_frame_host() const {
  // Found by id, so that a host that went without notice reads as gone.
  return render_frame_disposed_ ? nullptr
                                : content::RenderFrameHost::FromID(host_id_);
}

// Throws when it returns false. Callers then return a filler such as -1 or an empty string, and
// script sees the exception instead.
bool WebFrameMain::CheckRenderFrame() const {
  if (render_frame_host())
    return true;
  gin_helper::ErrorThrower(isolate_).ThrowError(kDisposedError);
  return false;
}

void WebFrameMain::RenderFrameCreated() {
  MaybeSetupMojoConnection();
}

// The id comes first because the setup finds its host by it. The old pipe must go before the
// setup, which returns early while renderer_ is bound and would leave messages going to the old
// host.
void WebFrameMain::UpdateRenderFrameHost(content::RenderFrameHost* frame) {
  render_frame_disposed_ = false;
  host_id_ = frame->GetGlobalId();
  TeardownMojoConnection();
  MaybeSetupMojoConnection();
}

void WebFrameMain::MarkRenderFrameDisposed(content::RenderFrameHost* frame) {
  // After a swap, the old host's deletion still finds this object by node id. If host_id_ has
  // moved from host 5 to host 7, the late notice for 5 is ignored and the connection to 7 stays
  // up.
  if (frame->GetGlobalId() != host_id_)
    return;
  render_frame_disposed_ = true;
  TeardownMojoConnection();
}

void WebFrameMain::DOMContentLoaded() {
  Emit("dom-ready");
}

void WebFrameMain::Destroyed() {
  render_frame_disposed_ = true;
  TeardownMojoConnection();
  // A deleted node gets no further host, so nothing could deliver what still waits.
  pending_.clear();
  auto it = FrameMap().find(frame_tree_node_id_);
  // The entry may belong to an object of another isolate that was registered first.
  if (it != FrameMap().end() && it->second == this)
    FrameMap().erase(it);
  Unpin();
}

void WebFrameMain::MaybeSetupMojoConnection() {
  content::RenderFrameHost* host = render_frame_host();
  if (!host) {
    LOG(INFO) << "Attempt to setup WebFrameMain connection while render "
                 "frame is disposed";
    return;
  }
  // Called before each send as well as on frame events, so it must do nothing when already
  // connected. A host whose renderer frame isn't live yet is left for RenderFrameCreated().
  if (renderer_.is_bound() || !host->IsRenderFrameLive())
    return;
  host->GetRemoteAssociatedInterfaces()->GetInterface(&renderer_);
  // A broken pipe is reset, so is_bound() turns false and the next send connects again. The weak
  // pointer drops the call if this object has gone.
  renderer_.set_disconnect_handler(base::BindOnce(
      &WebFrameMain::TeardownMojoConnection, weak_factory_.GetWeakPtr()));
  // Moved to a local first: SendOrQueue() may append to pending_, which would upset a loop over
  // pending_ itself. Its call back into this method returns early, since renderer_ is bound by
  // now.
  std::vector<PendingMessage> pending = std::move(pending_);
  pending_.clear();
  for (PendingMessage& message : pending)
    SendOrQueue(std::move(message));
}

void WebFrameMain::TeardownMojoConnection() {
  // What waits here never entered a pipe: it goes to the next host.
  renderer_.reset();
}

void WebFrameMain::SendOrQueue(PendingMessage message) {
  // Connecting first flushes the older messages and so keeps the order: with A and B waiting and C
  // being sent, the renderer gets A, B, C.
  MaybeSetupMojoConnection();
  if (!renderer_.is_bound()) {
    pending_.push_back(std::move(message));
    return;
  }
  if (auto* plain = std::get_if<PendingMessage::Plain>(&message.message)) {
    renderer_->Message(plain->internal, plain->channel,
                       std::move(plain->arguments));
  } else {
    auto& ported = std::get<PendingMessage::WithPorts>(message.message);
    renderer_->ReceivePortMessage(ported.channel, std::move(ported.message));
  }
}

v8::Local<v8::Promise> WebFrameMain::ExecuteJavaScript(gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  gin_helper::Promise<base::Value> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  std::u16string code;
  if (!args->GetNext(&code)) {
    args->ThrowError();
    return handle;
  }
  // Present means given, an explicit undefined too.
  bool user_gesture = false;
  if (args->Length() > 1) {
    v8::Local<v8::Value> flag = args->PeekNext();
    // No coercion: 1, 'true' and undefined throw a TypeError, while leaving the argument out means
    // false.
    if (flag.IsEmpty() || !flag->IsBoolean()) {
      args->ThrowTypeError("userGesture must be a boolean");
      return handle;
    }
    user_gesture = flag->IsTrue();
  }
  content::RenderFrameHost* host = render_frame_host();
  // A missing frame rejects the promise here, whereas the accessors throw through
  // CheckRenderFrame().
  if (!host) {
    promise.RejectWithErrorMessage(kDisposedError);
    return handle;
  }
  // Stored before the call, so the answer finds its promise however soon it comes. The id matches
  // the two when several scripts are under way and answer in a different order.
  const int request_id = next_script_id_++;
  pending_scripts_.emplace(request_id, std::move(promise));
  host->ExecuteJavaScript(
      code, user_gesture,
      base::BindOnce(&WebFrameMain::ScriptAnswered, weak_factory_.GetWeakPtr(),
                     request_id));
  return handle;
}

void WebFrameMain::ScriptAnswered(
    int request_id,
    content::RenderFrameHost::JavaScriptResultType type,
    base::Value value) {
  auto it = pending_scripts_.find(request_id);
  if (it == pending_scripts_.end())
    return;
  // Taken out of the map before it is settled, so an id is answered at most once and nothing that
  // settling sets off can invalidate the entry in use.
  gin_helper::Promise<base::Value> promise = std::move(it->second);
  pending_scripts_.erase(it);
  using Type = content::RenderFrameHost::JavaScriptResultType;
  switch (type) {
    case Type::kSuccess:
      promise.Resolve(value);
      return;
    case Type::kException: {
      // The answer arrives from a callback, where no handle scope or entered context can be
      // counted on; the conversion needs both. The value the script threw becomes the rejection
      // reason as it is, without an Error around it.
      v8::HandleScope scope(isolate_);
      v8::Context::Scope context_scope(promise.GetContext());
      promise.Reject(gin::ConvertToV8(isolate_, value));
      return;
    }
    case Type::kFrameGone:
      // Its document, renderer or frame went first.
      promise.RejectWithErrorMessage(kDisposedError);
      return;
  }
}

bool WebFrameMain::Reload() {
  if (!CheckRenderFrame())
    return false;
  return render_frame_host()->Reload();
}

void WebFrameMain::Send(v8::Isolate* isolate,
                        bool internal,
                        const std::string& channel,
                        v8::Local<v8::Value> args) {
  mojo::CloneableMessage message;
  bool serialized;
  {
    // The serializer's own error gives way to this one.
    v8::TryCatch try_catch(isolate);
    serialized = SerializeV8Value(isolate, args, &message);
  }
  if (!serialized) {
    // Thrown only after the TryCatch block has closed; inside it, this error would be swallowed
    // along with the serializer's.
    gin_helper::ErrorThrower(isolate).ThrowError(
        "Failed to serialize arguments");
    return;
  }
  // The channel name counts too: 1000 encoded bytes on the channel "ping" are checked as 1004.
  if (!CheckMessageSize(isolate,
                        message.encoded_message.size() + channel.size())) {
    return;
  }
  if (!CheckRenderFrame())
    return;
  SendOrQueue({PendingMessage::Plain{internal, channel, std::move(message)}});
}

void WebFrameMain::PostMessage(gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  std::string channel;
  v8::Local<v8::Value> value;
  if (!args->GetNext(&channel)) {
    args->ThrowTypeError("Expected a channel name");
    return;
  }
  if (!args->GetNext(&value)) {
    args->ThrowTypeError("Expected a message");
    return;
  }
  mojo::TransferableMessage message;
  // Unlike in Send(), no TryCatch stands around the serializer, so its own error is the one the
  // caller gets.
  if (!SerializeV8Value(isolate, value, &message))
    return;
  std::vector<gin::Handle<MessagePort>> ports;
  v8::Local<v8::Value> transfer;
  // An omitted or undefined transfer leaves the list of ports empty; a value that doesn't convert
  // to a list of MessagePort objects is an error.
  if (args->GetNext(&transfer) && !transfer->IsUndefined() &&
      !gin::ConvertFromV8(isolate, transfer, &ports)) {
    gin_helper::ErrorThrower(isolate).ThrowError("Invalid value for transfer");
    return;
  }
  // Before any port is taken: on an error all stay usable.
  if (!MessagePort::CheckFitsOneMessage(
          isolate, message.encoded_message.size() + channel.size(),
          ports.size())) {
    return;
  }
  bool threw = false;
  std::vector<mojo::MessagePortDescriptor> channels =
      MessagePort::DisentanglePorts(isolate, ports, &threw);
  if (threw)
    return;
  message.ports = std::move(channels);
  if (!CheckRenderFrame())
    return;
  SendOrQueue({PendingMessage::WithPorts{channel, std::move(message)}});
}

int WebFrameMain::FrameTreeNodeID() const {
  return frame_tree_node_id_;
}

std::string WebFrameMain::Name() const {
  if (!CheckRenderFrame())
    return std::string();
  return render_frame_host()->GetFrameName();
}

int WebFrameMain::OSProcessID() const {
  if (!CheckRenderFrame())
    return -1;
  content::RenderProcessHost* process = render_frame_host()->GetProcess();
  // A host without a process gives -1 with no exception, unlike a disposed frame, which gives -1
  // with one pending.
  return process ? static_cast<int>(process->GetProcessId()) : -1;
}

// The browser's own id for the process, not the operating system's. Together with the routing id
// it forms the pair that fromId() looks up.
int WebFrameMain::ProcessID() const {
  if (!CheckRenderFrame())
    return -1;
  return render_frame_host()->GetGlobalId().child_id;
}

int WebFrameMain::RoutingID() const {
  if (!CheckRenderFrame())
    return -1;
  return render_frame_host()->GetRoutingID();
}

std::string WebFrameMain::URL() const {
  // The spec of an empty GURL is the empty string.
  if (!CheckRenderFrame())
    return GURL().spec();
  return render_frame_host()->GetLastCommittedURL().spec();
}

std::string WebFrameMain::Origin() const {
  if (!CheckRenderFrame())
    return std::string();
  return render_frame_host()->GetLastCommittedOrigin().Serialize();
}

std::string WebFrameMain::VisibilityState() const {
  // A disposed frame counts as hidden.
  content::PageVisibilityState state =
      CheckRenderFrame() ? render_frame_host()->GetVisibilityState()
                         : content::PageVisibilityState::kHidden;
  switch (state) {
    case content::PageVisibilityState::kVisible:
      return "visible";
    // Script knows two states, so a page that goes on painting while hidden still reports
    // "hidden".
    case content::PageVisibilityState::kHidden:
    case content::PageVisibilityState::kHiddenButPainting:
      return "hidden";
  }
  return std::string();
}

v8::Local<v8::Value> WebFrameMain::Top(v8::Isolate* isolate) const {
  if (!CheckRenderFrame())
    return v8::Null(isolate);
  content::RenderFrameHost* top = render_frame_host();
  // The main frame has no parent, so the walk ends there; called on the main frame itself, it ends
  // at once and gives that same frame.
  while (top->GetParent())
    top = top->GetParent();
  return ConvertRenderFrameHostToJS(isolate, top);
}

v8::Local<v8::Value> WebFrameMain::Parent(v8::Isolate* isolate) const {
  if (!CheckRenderFrame())
    return v8::Null(isolate);
  // For a main frame GetParent() is null, and the converter is handed that null.
  return ConvertRenderFrameHostToJS(isolate,
                                    render_frame_host()->GetParent());
}

std::vector<content::RenderFrameHost*> WebFrameMain::Frames() const {
  if (!CheckRenderFrame())
    return {};
  return render_frame_host()->GetChildren();
}

std::vector<content::RenderFrameHost*> WebFrameMain::FramesInSubtree() const {
  if (!CheckRenderFrame())
    return {};
  std::vector<content::RenderFrameHost*> frames = {render_frame_host()};
  // Breadth first: each frame before its children.
  for (size_t i = 0; i < frames.size(); ++i) {
    // The outer loop goes by index because push_back() may move the vector's storage and would
    // break iterators. With a main frame holding A and B, and A holding A1, the list grows from
    // main to main, A, B and then to main, A, B, A1.
    for (content::RenderFrameHost* child : frames[i]->GetChildren())
      frames.push_back(child);
  }
  return frames;
}

// static
void WebFrameMain::FillObjectTemplate(v8::Isolate* isolate,
                                      v8::Local<v8::ObjectTemplate> prototype) {
  // The properties are getters that run at each read, so url or origin follows the frame through
  // navigations and host swaps instead of keeping the value from when the object was made.
  gin::ObjectTemplateBuilder(isolate, GetClassName(), prototype)
      .SetMethod("executeJavaScript", &WebFrameMain::ExecuteJavaScript)
      .SetMethod("reload", &WebFrameMain::Reload)
      .SetMethod("_send", &WebFrameMain::Send)
      .SetMethod("_postMessage", &WebFrameMain::PostMessage)
      .SetProperty("frameTreeNodeId", &WebFrameMain::FrameTreeNodeID)
      .SetProperty("name", &WebFrameMain::Name)
      .SetProperty("osProcessId", &WebFrameMain::OSProcessID)
      .SetProperty("processId", &WebFrameMain::ProcessID)
      .SetProperty("routingId", &WebFrameMain::RoutingID)
      .SetProperty("url", &WebFrameMain::URL)
      .SetProperty("origin", &WebFrameMain::Origin)
      .SetProperty("visibilityState", &WebFrameMain::VisibilityState)
      .SetProperty("top", &WebFrameMain::Top)
      .SetProperty("parent", &WebFrameMain::Parent)
      .SetProperty("frames", &WebFrameMain::Frames)
      .SetProperty("framesInSubtree", &WebFrameMain::FramesInSubtree);
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("WebFrameMain",
           kestrune::api::WebFrameMain::GetConstructor(isolate, context));
  // Both take the process id first and the routing id second. fromId() may make and register an
  // object for the frame; fromIdOrNull() just finds one that exists, so it suits callers that must
  // not start tracking a frame.
  dict.SetMethod("fromId", &kestrune::api::FromId);
  dict.SetMethod("fromIdOrNull", &kestrune::api::FromIdOrNull);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_web_frame_main,
                                     Initialize)

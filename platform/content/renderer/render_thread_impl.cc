/*
 * Connects the renderer's main thread to the browser over one message pipe. The constructor wraps
 * the pipe in a router, binds the primary interface to this object and publishes the object
 * through a global that the static getters read. Initialize later supplies the remote that
 * BindHostReceiver sends through. Main frames are owned by a map keyed by routing id, and the id
 * range is split so that ids chosen by the browser and ids generated here cannot meet.
 */
#include "content/renderer/render_thread_impl.h"

#include <unistd.h>

#include <limits>
#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/process/process.h"
#include "content/common/result_codes.h"
#include "content/common/routing_ids.h"
#include "content/public/renderer/content_renderer_client.h"
#include "content/renderer/render_frame_impl.h"

namespace content {

namespace {

RenderThreadImpl* g_render_thread = nullptr;

// Nothing that allocates: the memory has run out.
[[noreturn]] void OnOutOfMemory(const char* location, bool is_heap_oom) {
  // The text is a constant array, so its length is known without a call; the 1 taken off sizeof
  // leaves out the terminating null.
  static constexpr char kMessage[] = "The renderer ran out of memory.\n";
  (void)!write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
  // _exit skips exit handlers and static destructors, which might allocate.
  _exit(RESULT_CODE_RENDERER_OUT_OF_MEMORY);
}

}  // namespace

// static
void RenderThread::SetOutOfMemoryHandler(v8::Isolate* isolate) {
  isolate->SetOOMErrorHandler(&OnOutOfMemory);
}

// static
RenderThread* RenderThread::Get() {
  return g_render_thread;
}

// static
RenderThreadImpl* RenderThreadImpl::current() {
  return g_render_thread;
}

RenderThreadImpl::RenderThreadImpl(ContentRendererClient* client,
                                   mojo::ScopedMessagePipeHandle channel,
                                   v8::Isolate* isolate)
    : client_(client),
      isolate_(isolate),
      next_routing_id_(kFirstRendererRoutingId) {
  // Set before the client is called below, so that RenderThread::Get() already works from inside
  // that call.
  g_render_thread = this;
  router_ = base::MakeRefCounted<mojo::internal::MultiplexRouter>(
      std::move(channel), mojo::internal::MultiplexRouter::Side::kB,
      "renderer channel");
  // What the browser sends a frame that does not exist yet waits for it,
  // however large: beyond the router's usual limit it would end the
  // renderer.
  router_->set_max_queued_bytes(std::numeric_limits<size_t>::max());
  // Without the browser there is nothing to do, nor anyone to hand
  // anything to: the process ends at once (as it does for a bad message
  // from the browser, which closes the channel too).
  router_->set_connection_error_handler(base::BindOnce(
      [] { base::Process::TerminateCurrentProcessImmediately(0); }));
  receiver_.Bind(mojo::PendingAssociatedReceiver<mojom::Renderer>(
      router_->TakePrimaryHandle()));
  client_->ExposeInterfacesToBrowser(&exposed_interfaces_);
}

RenderThreadImpl::~RenderThreadImpl() {
  // Frames go first, while the host, the router and the global pointer can still be reached from
  // their destructors.
  main_frames_.clear();
  receiver_.reset();
  host_.reset();
  router_->CloseChannel();
  g_render_thread = nullptr;
}

// Counts up from kFirstRendererRoutingId: the first call returns that value, the second that value
// plus one.
int RenderThreadImpl::GenerateRoutingID() {
  return next_routing_id_++;
}

void RenderThreadImpl::DeleteMainFrame(int routing_id) {
  main_frames_.erase(routing_id);
}

void RenderThreadImpl::BindHostReceiver(mojo::GenericPendingReceiver receiver) {
  // Before Initialize the request is dropped, and the receiver's pipe closes as it goes out of
  // scope.
  if (!host() || !receiver.interface_name())
    return;
  // Copied out first, because PassPipe() takes the name away along with the pipe.
  const std::string name = *receiver.interface_name();
  host()->BindHostReceiver(name, receiver.PassPipe());
}

v8::Isolate* RenderThreadImpl::GetIsolate() {
  return isolate_;
}

void RenderThreadImpl::Initialize(
    mojo::PendingAssociatedRemote<mojom::RendererHost> host) {
  if (host_.is_bound()) {
    receiver_.ReportBadMessage("the renderer was initialized twice");
    return;
  }
  host_.Bind(std::move(host));
}

// Accepts 1 up to kFirstRendererRoutingId - 1, and only while no live frame has that id.
bool RenderThreadImpl::IsUsableMainFrameId(int routing_id) const {
  return routing_id > 0 && routing_id < kFirstRendererRoutingId &&
         !RenderFrameImpl::FromRoutingID(routing_id);
}

void RenderThreadImpl::CreateFrame(mojom::CreateFrameParamsPtr params) {
  // Read before params is moved away.
  const int routing_id = params->routing_id;
  if (!IsUsableMainFrameId(routing_id)) {
    receiver_.ReportBadMessage("a frame with a routing id in use");
    return;
  }
  main_frames_[routing_id] =
      RenderFrameImpl::CreateMainFrame(this, std::move(params));
}

RenderFrameImpl* RenderThreadImpl::CreateOpenedMainFrame(
    mojom::CreateFrameParamsPtr params) {
  const int routing_id = params->routing_id;
  if (!IsUsableMainFrameId(routing_id) || !params->frame.is_valid() ||
      !params->frame_host.is_valid()) {
    receiver_.ReportBadMessage("an opened window with a routing id in use");
    return nullptr;
  }
  // Adding other entries to a std::map leaves this reference valid, so frames may be registered
  // while this one is created.
  std::unique_ptr<RenderFrameImpl>& frame = main_frames_[routing_id];
  frame = RenderFrameImpl::CreateMainFrame(this, std::move(params));
  return frame.get();
}

void RenderThreadImpl::Ping(PingCallback callback) {
  std::move(callback).Run();
}

void RenderThreadImpl::GetAssociatedInterface(
    int32_t routing_id,
    const std::string& name,
    mojo::PendingAssociatedReceiver<blink::mojom::AssociatedInterface>
        receiver) {
  RenderFrameImpl* frame = RenderFrameImpl::FromRoutingID(routing_id);
  // A frame gone meanwhile: the end closes.
  if (frame)
    frame->BindAssociatedInterface(name, receiver.PassHandle());
}

void RenderThreadImpl::BindReceiver(const std::string& interface_name,
                                    mojo::ScopedMessagePipeHandle receiver) {
  // If no binder takes the name, the pipe is still held here and closes on return.
  mojo::GenericPendingReceiver pending(interface_name, std::move(receiver));
  exposed_interfaces_.TryBind(&pending);
}

}  // namespace content

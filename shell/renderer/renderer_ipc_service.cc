/*
 * Receives the main process's messages for one frame and hands them to the page's script. A
 * requested interface goes from the registry to BindTo, which holds the receiver until the
 * document element exists and binds it afterwards. Message and ReceivePortMessage differ only in
 * how they build arguments and ports; both pass those steps to DeliverToPage, which enters the
 * frame's context, and EmitIPCEvent then calls the page's hidden handler. TakeHeapSnapshot
 * bypasses the page and answers through its callback.
 */
#include "shell/renderer/renderer_ipc_service.h"

#include <utility>
#include <vector>

#include "base/files/file.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "blink/public/web/blink.h"
#include "blink/public/web/web_local_frame.h"
#include "blink/public/web/web_message_port.h"
#include "content/public/renderer/render_frame.h"
#include "mojo/public/cpp/system/platform_handle.h"
#include "shell/common/gin_converters/blink_converter.h"
#include "shell/common/gin_helper/microtasks_scope.h"
#include "shell/common/heap_snapshot.h"
#include "shell/common/node_includes.h"
#include "shell/common/thread_restrictions.h"
#include "shell/common/v8_value_serializer.h"
#include "shell/renderer/page_callback_scope.h"
#include "shell/renderer/renderer_client_base.h"

namespace kestrune {

namespace {

constexpr char kIpcNativeKey[] = "ipcNative";

// Private::ForApi returns the same symbol for the same name throughout the isolate, so the code
// that stores the value must use an identical key. A missing value and a failed lookup both come
// back as undefined, which leaves callers one case to test.
v8::Local<v8::Value> GetHiddenValue(v8::Local<v8::Context> context,
                                    v8::Local<v8::Object> object,
                                    const char* key) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Private> private_key = v8::Private::ForApi(
      isolate, v8::String::NewFromUtf8(isolate, key).ToLocalChecked());
  v8::Local<v8::Value> value;
  if (!object->GetPrivate(context, private_key).ToLocal(&value))
    return v8::Undefined(isolate);
  return value;
}

// The length is passed explicitly, so a NUL inside the string does not cut it short: the three
// bytes a, NUL, b become three characters.
v8::Local<v8::String> ToV8String(v8::Isolate* isolate, const std::string& s) {
  return v8::String::NewFromUtf8(isolate, s.data(), v8::NewStringType::kNormal,
                                 static_cast<int>(s.size()))
      .ToLocalChecked();
}

}  // namespace

RendererIpcService::RendererIpcService(content::RenderFrame* render_frame,
                                       BaseRendererClient* renderer_client)
    : content::RenderFrameObserver(render_frame),
      renderer_client_(renderer_client) {
  // Unretained holds because the registry is a member and its callbacks go away with this object.
  registry_.AddInterface<mojom::KestruneRenderer>(base::BindRepeating(
      &RendererIpcService::BindTo, base::Unretained(this)));
}

RendererIpcService::~RendererIpcService() = default;

bool RendererIpcService::OnAssociatedInterfaceRequestForFrame(
    const std::string& interface_name,
    mojo::ScopedInterfaceEndpointHandle* handle) {
  return registry_.TryBindInterface(interface_name, handle);
}

void RendererIpcService::BindTo(
    mojo::PendingAssociatedReceiver<mojom::KestruneRenderer> receiver) {
  // Messages the browser sends meanwhile wait on the unbound end.
  if (!document_created_) {
    // Only one receiver can wait: a second request before the document element exists replaces the
    // first, whose pipe then closes.
    pending_receiver_ = std::move(receiver);
    return;
  }
  Bind(std::move(receiver));
}

void RendererIpcService::DidCreateDocumentElement() {
  document_created_ = true;
  // Moving the receiver out leaves the member invalid, so a later document element in the same
  // frame finds nothing here and keeps the current binding.
  if (pending_receiver_)
    Bind(std::move(pending_receiver_));
}

void RendererIpcService::Bind(
    mojo::PendingAssociatedReceiver<mojom::KestruneRenderer> receiver) {
  // A bound receiver must be reset before it is bound again. The newest request therefore takes
  // over from an earlier connection.
  receiver_.reset();
  receiver_.Bind(std::move(receiver));
  receiver_.set_disconnect_handler(base::BindOnce(
      &RendererIpcService::OnDisconnect, weak_factory_.GetWeakPtr()));
}

void RendererIpcService::OnDisconnect() {
  receiver_.reset();
}

// The object owns itself until the frame goes away, so it must be created with new and not touched
// after this call.
void RendererIpcService::OnDestruct() {
  delete this;
}

void RendererIpcService::Message(bool internal,
                                 const std::string& channel,
                                 mojo::CloneableMessage arguments) {
  // The lambda may capture by reference because DeliverToPage calls it before returning. With no
  // port maker given, the page receives an empty ports array.
  DeliverToPage(internal, channel, [&](v8::Isolate* isolate) {
    return ConvertCloneableMessageToJS(isolate, arguments);
  });
}

void RendererIpcService::ReceivePortMessage(const std::string& channel,
                                            mojo::TransferableMessage message) {
  DeliverToPage(
      false, channel,
      [&](v8::Isolate* isolate) {
        // The single value is wrapped so that the page sees an argument list here as well: a
        // posted "hi" arrives as ["hi"].
        v8::Local<v8::Value> value[] = {DeserializeV8Value(isolate, message)};
        return v8::Array::New(isolate, value, 1).As<v8::Value>();
      },
      [&](v8::Local<v8::Context> context) {
        // The channels become the page's own ports, in the world that
        // hears the message.
        std::vector<v8::Local<v8::Value>> ports;
        for (mojo::MessagePortDescriptor& port : message.ports) {
          ports.push_back(
              blink::WebMessagePortConverter::EntangleAndInjectMessagePortChannel(
                  context, std::move(port)));
        }
        return v8::Array::New(context->GetIsolate(), ports.data(), ports.size())
            .As<v8::Value>();
      });
}

void RendererIpcService::DeliverToPage(
    bool internal,
    const std::string& channel,
    const std::function<v8::Local<v8::Value>(v8::Isolate*)>& make_args,
    const std::function<v8::Local<v8::Value>(v8::Local<v8::Context>)>&
        make_ports) {
  blink::WebLocalFrame* frame = render_frame()->GetWebFrame();
  if (!frame)
    return;
  v8::Isolate* isolate = blink::MainThreadIsolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context =
      renderer_client_->GetContext(frame, isolate);
  // Without a context the message is dropped, before any of its ports has been entangled.
  if (context.IsEmpty())
    return;
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Value> ports =
      make_ports ? make_ports(context) : v8::Array::New(isolate).As<v8::Value>();
  // The ports are made before the arguments, and both are created inside the context entered
  // above.
  EmitIPCEvent(context, internal, channel, ports, make_args(isolate));
}

void RendererIpcService::TakeHeapSnapshot(mojo::ScopedHandle file,
                                          TakeHeapSnapshotCallback callback) {
  // The snapshot is written to the file on this thread, which needs blocking calls to be allowed
  // for the length of the method.
  ScopedAllowBlockingForKestrune allow_blocking(FROM_HERE);
  base::File snapshot_file = mojo::UnwrapPlatformFile(std::move(file));
  if (!snapshot_file.IsValid()) {
    LOG(ERROR) << "Unable to get the file handle from mojo.";
    // The callback has to run on this path too, since the caller is waiting for a reply.
    std::move(callback).Run(false);
    return;
  }
  std::move(callback).Run(
      kestrune::TakeHeapSnapshot(blink::MainThreadIsolate(), &snapshot_file));
}

void RendererIpcService::EmitIPCEvent(v8::Local<v8::Context> context,
                                      bool internal,
                                      const std::string& channel,
                                      v8::Local<v8::Value> ports,
                                      v8::Local<v8::Value> args) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Value> ipc_native =
      GetHiddenValue(context, context->Global(), kIpcNativeKey);
  // A page without the hidden object is logged and loses the message, whereas a missing or
  // non-function onMessage below is passed over silently.
  if (!ipc_native->IsObject()) {
    LOG(ERROR) << "Attempted to get the 'ipcNative' object but it was missing";
    return;
  }
  v8::Local<v8::Object> target = ipc_native.As<v8::Object>();
  // What the listeners queue runs once they return.
  PageCallbackScope callback_scope(isolate, context, target);
  // Declared after callback_scope and so destroyed before it: queued microtasks run while the
  // callback scope is still open.
  gin_helper::MicrotasksScope microtasks(isolate, context->GetMicrotaskQueue(),
                                         false,
                                         v8::MicrotasksScope::kRunMicrotasks);
  v8::Local<v8::Value> on_message;
  if (!target->Get(context, ToV8String(isolate, "onMessage"))
           .ToLocal(&on_message) ||
      !on_message->IsFunction()) {
    return;
  }
  // The order is the handler's signature. Message(false, "ping", [1, 2]) becomes onMessage(false,
  // "ping", [], [1, 2]).
  v8::Local<v8::Value> argv[] = {v8::Boolean::New(isolate, internal),
                                 ToV8String(isolate, channel), ports, args};
  // An exception from the handler stops here and does not reach the Mojo dispatch that led to this
  // call.
  v8::TryCatch try_catch(isolate);
  std::ignore = on_message.As<v8::Function>()->Call(context, target,
                                                    std::size(argv), argv);
}

}  // namespace kestrune

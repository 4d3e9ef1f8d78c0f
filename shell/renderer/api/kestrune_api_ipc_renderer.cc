// process._linkedBinding("kestrune_renderer_ipc"): `ipc`, the sending end of
// the messages of the frame whose script context loaded it, on that frame's
// kestrune.mojom.KestruneApiIPC. Arguments travel as the framework's
// cloneable messages. Once the frame or the context goes, every method
// throws instead of sending.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/web/web_local_frame.h"
#include "blink/public/web/web_message_port.h"
#include "content/public/renderer/render_frame.h"
#include "content/public/renderer/render_frame_observer.h"
#include "gin/arguments.h"
#include "gin/handle.h"
#include "gin/object_template_builder.h"
#include "gin/wrappable.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "shell/common/api/api.mojom.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/microtasks_scope.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/common/v8_value_serializer.h"
#include "shell/renderer/page_callback_scope.h"

namespace kestrune {

namespace {

// CheckBound throws this one text whether the frame was destroyed or the script context released.
constexpr char kReleasedMessage[] =
    "IPC method called after context was released";

// Script owns this object through its gin wrapper, while the frame can go away earlier. OnDestruct
// therefore only drops the remote and leaves deletion to the garbage collector; later calls find
// the remote unbound and throw.
class IPCRenderer : public gin::Wrappable<IPCRenderer>,
                    public content::RenderFrameObserver {
 public:
  // gin recognises wrapped objects of this class by the address of this struct, so the class needs
  // one of its own.
  static gin::WrapperInfo kWrapperInfo;

  static gin::Handle<IPCRenderer> Create(v8::Isolate* isolate,
                                         content::RenderFrame* render_frame) {
    // The handle takes over the raw pointer: from here the object lives as long as its JavaScript
    // wrapper.
    return gin::CreateHandle(isolate, new IPCRenderer(isolate, render_frame));
  }

  IPCRenderer(const IPCRenderer&) = delete;
  IPCRenderer& operator=(const IPCRenderer&) = delete;
  ~IPCRenderer() override = default;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override {
    // gin supplies the isolate parameter itself, so script calls send(internal, channel,
    // arguments) but sendToHost(channel, arguments). PostMessage unpacks its own arguments because
    // its third one is optional.
    return gin::Wrappable<IPCRenderer>::GetObjectTemplateBuilder(isolate)
        .SetMethod("send", &IPCRenderer::SendMessage)
        .SetMethod("sendSync", &IPCRenderer::SendSync)
        .SetMethod("sendToHost", &IPCRenderer::SendToHost)
        .SetMethod("invoke", &IPCRenderer::Invoke)
        .SetMethod("postMessage", &IPCRenderer::PostMessage);
  }
  const char* GetTypeName() override { return "IPCRenderer"; }

 private:
  // Remembers the context that is current at construction, so the object must be created with its
  // own script context entered.
  IPCRenderer(v8::Isolate* isolate, content::RenderFrame* render_frame)
      : content::RenderFrameObserver(render_frame),
        weak_context_(isolate, isolate->GetCurrentContext()) {
    // A strong handle would keep the context alive from here while the context keeps this wrapper
    // alive, and neither could be collected.
    weak_context_.SetWeak();
    render_frame->GetRemoteAssociatedInterfaces()->GetInterface(&remote_);
  }

  // content::RenderFrameObserver:
  void OnDestruct() override { remote_.reset(); }
  // A frame can have several script contexts, one for each world, and the observer hears of the
  // release of each. Only the one this object was created in ends its sending.
  void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                int32_t world_id) override {
    // An empty handle means the context has already been collected and can no longer be compared,
    // so the remote is dropped in that case too.
    if (weak_context_.IsEmpty() ||
        weak_context_.Get(context->GetIsolate()) == context) {
      remote_.reset();
    }
  }

  // On false an exception is pending, so callers return to script at once.
  bool CheckBound(v8::Isolate* isolate) {
    if (remote_.is_bound())
      return true;
    gin_helper::ErrorThrower(isolate).ThrowError(kReleasedMessage);
    return false;
  }

  // The arguments as a cloneable message; nothing (with the error thrown)
  // when the remote is gone, the value cannot be cloned or the message
  // would be too large to carry.
  std::optional<mojo::CloneableMessage> Serialize(
      v8::Isolate* isolate,
      const std::string& channel,
      v8::Local<v8::Value> arguments) {
    // Checked before serializing, so that a call on a released object throws without running any
    // getters of the value.
    if (!CheckBound(isolate))
      return std::nullopt;
    mojo::CloneableMessage message;
    // The channel name travels in the same message and counts towards the limit: a 1000-byte
    // payload on a 20-byte channel is checked as 1020. The size is not looked at when serializing
    // has already failed.
    if (!SerializeV8Value(isolate, arguments, &message) ||
        !CheckMessageSize(isolate,
                          message.encoded_message.size() + channel.size())) {
      return std::nullopt;
    }
    return message;
  }

  // One-way: script gets no result and is not told whether the message arrived. The only errors it
  // sees are those thrown by Serialize.
  void SendMessage(v8::Isolate* isolate,
                   v8::Local<v8::Value> internal,
                   const std::string& channel,
                   v8::Local<v8::Value> arguments) {
    std::optional<mojo::CloneableMessage> message =
        Serialize(isolate, channel, arguments);
    if (!message)
      return;
    // BooleanValue applies JavaScript truthiness and cannot throw, so an undefined `internal` is
    // sent as false.
    remote_->Message(internal->BooleanValue(isolate), channel,
                     std::move(*message));
  }

  // Blocks the calling script until the reply arrives or the call fails.
  v8::Local<v8::Value> SendSync(v8::Isolate* isolate,
                                v8::Local<v8::Value> internal,
                                const std::string& channel,
                                v8::Local<v8::Value> arguments) {
    std::optional<mojo::CloneableMessage> message =
        Serialize(isolate, channel, arguments);
    // Serialize has thrown, so script sees the exception and not this undefined.
    if (!message)
      return v8::Undefined(isolate);
    mojo::CloneableMessage result;
    // False means the connection ended without a reply. Script then gets null and no exception,
    // unlike a failure to serialize.
    if (!remote_->MessageSync(internal->BooleanValue(isolate), channel,
                              std::move(*message), &result)) {
      return v8::Null(isolate);
    }
    return DeserializeV8Value(isolate, result);
  }

  // The same path as SendMessage, but the host message carries no `internal` flag.
  void SendToHost(v8::Isolate* isolate,
                  const std::string& channel,
                  v8::Local<v8::Value> arguments) {
    std::optional<mojo::CloneableMessage> message =
        Serialize(isolate, channel, arguments);
    if (!message)
      return;
    remote_->MessageHost(channel, std::move(*message));
  }

  // Returns a promise that the reply resolves later. Errors in the arguments are thrown from the
  // call itself and do not come back as a rejected promise.
  v8::Local<v8::Value> Invoke(v8::Isolate* isolate,
                              v8::Local<v8::Value> internal,
                              const std::string& channel,
                              v8::Local<v8::Value> arguments) {
    std::optional<mojo::CloneableMessage> message =
        Serialize(isolate, channel, arguments);
    if (!message)
      return v8::Undefined(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Promise::Resolver> resolver;
    if (!v8::Promise::Resolver::New(context).ToLocal(&resolver))
      return v8::Undefined(isolate);
    // Local handles die when this call returns, so the resolver is kept in a Global until the
    // reply. The unique_ptr lets it move into the callback, which frees it even if it is destroyed
    // without running.
    auto held = std::make_unique<v8::Global<v8::Promise::Resolver>>(isolate,
                                                                     resolver);
    remote_->Invoke(
        internal->BooleanValue(isolate), channel, std::move(*message),
        base::BindOnce(
            [](v8::Isolate* isolate,
               std::unique_ptr<v8::Global<v8::Promise::Resolver>> held,
               mojo::CloneableMessage result) {
              // The callback is run by the message pipe, not by script, so no handle scope or
              // entered context can be relied on.
              v8::HandleScope handle_scope(isolate);
              v8::Local<v8::Promise::Resolver> resolver = held->Get(isolate);
              v8::Local<v8::Context> context;
              // Without a creation context there is nowhere to resolve the promise, and the reply
              // is dropped.
              if (!resolver->GetCreationContext().ToLocal(&context))
                return;
              v8::Context::Scope context_scope(context);
              // The reply comes from outside any script call: what awaits
              // it runs when the scope ends.
              PageCallbackScope callback_scope(isolate, context, resolver);
              // Declared after callback_scope and so destroyed before it: the promise reactions
              // run while the page callback scope is still open.
              gin_helper::MicrotasksScope microtasks(
                  isolate, context->GetMicrotaskQueue(), false,
                  v8::MicrotasksScope::kRunMicrotasks);
              std::ignore = resolver->Resolve(
                  context, DeserializeV8Value(isolate, result));
            },
            isolate, std::move(held)));
    return resolver->GetPromise();
  }

  // Works in stages: read the arguments, check the ports, serialize, check the ports again, then
  // take them and send. Each early return comes before the first port is taken.
  void PostMessage(gin::Arguments* args) {
    v8::Isolate* isolate = args->isolate();
    std::string channel;
    v8::Local<v8::Value> value;
    if (!args->GetNext(&channel) || !args->GetNext(&value)) {
      args->ThrowError();
      return;
    }
    // This method does not go through Serialize, so it needs its own check.
    if (!CheckBound(isolate))
      return;
    // Every port is checked before any is taken: on an error all stay
    // usable.
    std::vector<v8::Local<v8::Value>> ports;
    v8::Local<v8::Value> transfer;
    // A missing or undefined transfer list means no ports. Null is neither, so it fails the array
    // test below and throws a TypeError.
    if (args->GetNext(&transfer) && !transfer->IsUndefined()) {
      if (!transfer->IsArray()) {
        gin_helper::ErrorThrower(isolate).ThrowTypeError(
            "Invalid value for transfer");
        return;
      }
      v8::Local<v8::Context> context = isolate->GetCurrentContext();
      v8::Local<v8::Array> array = transfer.As<v8::Array>();
      // Reading an element can run script that changes the array, so the length is read again on
      // each pass.
      for (uint32_t i = 0; i < array->Length(); ++i) {
        v8::Local<v8::Value> element;
        if (!array->Get(context, i).ToLocal(&element))
          return;
        // A port can be taken only once, so a repeated one is refused as well: for [p, p] the
        // first passes and the second throws at index 1.
        if (!blink::WebMessagePortConverter::IsEntangledPort(element) ||
            std::find(ports.begin(), ports.end(), element) != ports.end()) {
          gin_helper::ErrorThrower(isolate).ThrowTypeError(
              "Invalid value for transfer");
          return;
        }
        ports.push_back(element);
      }
      // Exactly kMaxTransferredPorts ports still pass; one more throws.
      if (ports.size() > mojo::kMaxTransferredPorts) {
        gin_helper::ErrorThrower(isolate).ThrowError(
            "Too many ports to transfer in one message.");
        return;
      }
    }
    mojo::TransferableMessage message;
    if (!SerializeV8Value(isolate, value, &message) ||
        !CheckMessageSize(isolate,
                          message.encoded_message.size() + channel.size())) {
      return;
    }
    // The serializer ran the value's getters: they may have closed or sent
    // a port away.
    for (v8::Local<v8::Value> port : ports) {
      if (!blink::WebMessagePortConverter::IsEntangledPort(port)) {
        gin_helper::ErrorThrower(isolate).ThrowTypeError(
            "Invalid value for transfer");
        return;
      }
    }
    // Taking a port detaches it from the script's object and is not undone here, so every check
    // that can refuse the message has to stay above this loop. The ports keep the order of the
    // transfer list.
    for (v8::Local<v8::Value> port : ports) {
      message.ports.push_back(
          blink::WebMessagePortConverter::DisentangleAndExtractMessagePortChannel(
              port));
    }
    remote_->ReceivePortMessage(channel, std::move(message));
  }

  // Used only to recognise the context's release; it does not keep the context alive.
  v8::Global<v8::Context> weak_context_;
  // Bound in the constructor and reset by OnDestruct or WillReleaseScriptContext. Nothing binds it
  // again, so an unbound remote is the lasting mark of a released object.
  mojo::AssociatedRemote<mojom::KestruneApiIPC> remote_;
};

gin::WrapperInfo IPCRenderer::kWrapperInfo = {gin::kEmbedderNativeGin};

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  // IPCRenderer's constructor takes the isolate's current context, not this parameter, so
  // `context` has to be the entered one when this runs.
  v8::Isolate* isolate = context->GetIsolate();
  blink::WebLocalFrame* frame = blink::WebLocalFrame::FrameForContext(context);
  content::RenderFrame* render_frame =
      frame ? content::RenderFrame::FromWebFrame(frame) : nullptr;
  if (!render_frame) {
    // A worker's context: there is no frame to send for.
    isolate->ThrowException(v8::Exception::Error(v8::String::NewFromUtf8Literal(
        isolate, "IPC is only available in a page's frame")));
    // Leaves the exports without `ipc` and the exception pending for whoever loads the binding.
    return;
  }
  // The property holds the wrapper, which keeps the new object alive for as long as script can
  // reach it.
  exports
      ->Set(context, v8::String::NewFromUtf8Literal(isolate, "ipc"),
            IPCRenderer::Create(isolate, render_frame).ToV8())
      .Check();
}

}  // namespace

}  // namespace kestrune

// Stands at global scope, hence the qualified name of the initialiser.
KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_renderer_ipc,
                                     kestrune::Initialize)

#include "shell/common/api/message_port.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"
#include "gin/arguments.h"
#include "gin/object_template_builder.h"
#include "gin/public/wrapper_info.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/common/v8_value_serializer.h"

namespace kestrune {

gin::WrapperInfo MessagePort::kWrapperInfo = {gin::kEmbedderNativeGin};

namespace {

// Whether `value` is some native object of the binding layer (two internal
// fields, a type record in the first).
bool IsWrappable(v8::Local<v8::Value> value) {
  if (!value->IsObject())
    return false;
  v8::Local<v8::Object> object = value.As<v8::Object>();
  return object->InternalFieldCount() == gin::kNumberOfInternalFields &&
         object->GetAlignedPointerFromInternalField(gin::kWrapperInfoIndex);
}

std::string PortError(size_t index, const char* state) {
  return "Port at index " + std::to_string(index) + " is " + state + ".";
}

// A message event made by a function of the target's own context: an object
// literal in script costs a fraction of adding its two properties through
// the engine's API, which matters on every message of a busy channel. The
// function lives as long as its context; where none can be compiled the
// event is built through the API. Most messages carry no ports: their empty
// array is made in script too.
v8::MaybeLocal<v8::Object> MakeMessageEvent(
    v8::Local<v8::Context> context,
    v8::Local<v8::Value> data,
    std::vector<v8::Local<v8::Value>>& ports) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Function> maker;
  if (context->GetNumberOfEmbedderDataFields() >
      kMessageEventMakerContextSlot) {
    v8::Local<v8::Value> slot =
        context->GetEmbedderData(kMessageEventMakerContextSlot);
    if (slot->IsFunction())
      maker = slot.As<v8::Function>();
  }
  if (maker.IsEmpty()) {
    v8::Local<v8::String> params[] = {
        gin::StringToCachedSymbol(isolate, "data"),
        gin::StringToCachedSymbol(isolate, "ports")};
    v8::ScriptCompiler::Source source(
        gin::StringToV8(isolate, "return { data, ports: ports || [] };"));
    if (v8::ScriptCompiler::CompileFunction(context, &source, std::size(params),
                                            params)
            .ToLocal(&maker)) {
      context->SetEmbedderData(kMessageEventMakerContextSlot, maker);
    }
  }
  if (!maker.IsEmpty()) {
    v8::Local<v8::Value> args[] = {data, v8::Undefined(isolate)};
    if (!ports.empty())
      args[1] = v8::Array::New(isolate, ports.data(), ports.size());
    v8::Local<v8::Value> event;
    if (maker
            ->Call(context, v8::Undefined(isolate), ports.empty() ? 1 : 2, args)
            .ToLocal(&event) &&
        event->IsObject()) {
      return event.As<v8::Object>();
    }
    return {};
  }
  v8::Local<v8::Object> event = v8::Object::New(isolate);
  if (!event
           ->CreateDataProperty(
               context, gin::StringToCachedSymbol(isolate, "data"), data)
           .FromMaybe(false) ||
      !event
           ->CreateDataProperty(
               context, gin::StringToCachedSymbol(isolate, "ports"),
               v8::Array::New(isolate, ports.data(), ports.size()))
           .FromMaybe(false)) {
    return {};
  }
  return event;
}

}  // namespace

MessagePort::MessagePort() = default;

MessagePort::~MessagePort() {
  DropChannel();
  Unpin();
}

// static
gin::Handle<MessagePort> MessagePort::Create(v8::Isolate* isolate) {
  return gin::CreateHandle(isolate, new MessagePort());
}

// static
std::vector<gin::Handle<MessagePort>> MessagePort::EntanglePorts(
    v8::Isolate* isolate,
    std::vector<mojo::MessagePortDescriptor> channels) {
  std::vector<gin::Handle<MessagePort>> ports;
  for (mojo::MessagePortDescriptor& channel : channels) {
    gin::Handle<MessagePort> port = Create(isolate);
    if (port.IsEmpty())
      continue;
    port->Entangle(std::move(channel));
    ports.push_back(port);
  }
  return ports;
}

// static
std::vector<mojo::MessagePortDescriptor> MessagePort::DisentanglePorts(
    v8::Isolate* isolate,
    const std::vector<gin::Handle<MessagePort>>& ports,
    bool* threw) {
  std::vector<mojo::MessagePortDescriptor> channels;
  std::unordered_set<MessagePort*> seen;
  for (size_t i = 0; i < ports.size(); ++i) {
    MessagePort* port = ports[i].get();
    const char* state = nullptr;
    if (!port)
      state = "null";
    else if (port->IsNeutered())
      state = "already neutered";
    else if (!seen.insert(port).second)
      state = "a duplicate";
    if (state) {
      gin_helper::ErrorThrower(isolate).ThrowError(PortError(i, state));
      *threw = true;
      return {};
    }
  }
  for (const gin::Handle<MessagePort>& port : ports)
    channels.push_back(port->Disentangle());
  return channels;
}

// static
bool MessagePort::CheckFitsOneMessage(v8::Isolate* isolate,
                                      size_t encoded_bytes,
                                      size_t port_count) {
  // The transport would refuse the message, and nobody would hear of it.
  if (!CheckMessageSize(isolate, encoded_bytes))
    return false;
  if (port_count > mojo::kMaxTransferredPorts) {
    gin_helper::ErrorThrower(isolate).ThrowError(
        "Too many ports to transfer in one message.");
    return false;
  }
  return true;
}

// static
void MessagePort::SendMessage(
    v8::Isolate* isolate,
    mojo::Connector* connector,
    mojo::TransferableMessage message,
    const std::vector<gin::Handle<MessagePort>>& ports) {
  // Checked before any port is neutered.
  if (!CheckFitsOneMessage(isolate, message.encoded_message.size(),
                           ports.size())) {
    return;
  }
  bool threw = false;
  message.ports = DisentanglePorts(isolate, ports, &threw);
  if (threw)
    return;
  mojo::Message wire = mojo::SerializeTransferableMessage(std::move(message));
  connector->Accept(&wire);
}

bool MessagePort::HasPendingActivity() const {
  return !closed_ && started_ && IsEntangled();
}

void MessagePort::Pin() {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Object> wrapper;
  if (pin_.IsEmpty() && GetWrapper(isolate).ToLocal(&wrapper))
    pin_.Reset(isolate, wrapper);
}

void MessagePort::Unpin() {
  pin_.Reset();
}

void MessagePort::Entangle(mojo::MessagePortDescriptor port) {
  port_ = std::move(port);
  connector_ = std::make_unique<mojo::Connector>(
      port_.TakeHandleToEntangle(), mojo::Connector::SINGLE_THREADED_SEND,
      base::SingleThreadTaskRunner::GetCurrentDefault(), "message port");
  connector_->PauseIncomingMethodCallProcessing();
  connector_->set_incoming_receiver(this);
  // Each message is emitted in a callback scope of its own.
  connector_->set_dispatch_when_readable(true);
  connector_->set_connection_error_handler(
      base::BindOnce(&MessagePort::Close, weak_factory_.GetWeakPtr()));
  if (HasPendingActivity())
    Pin();
}

mojo::MessagePortDescriptor MessagePort::Disentangle() {
  if (dead_) {
    dead_ = false;
    // End 1 goes at once: whoever gets end 0 finds its peer gone.
    mojo::MessagePipe pipe;
    return mojo::MessagePortDescriptor(std::move(pipe.handle0));
  }
  port_.GiveDisentangledHandle(connector_->PassMessagePipe());
  connector_.reset();
  Unpin();
  return std::move(port_);
}

void MessagePort::DropChannel() {
  // Not through Disentangle, which would hand the pipe to a relay that
  // nobody owns. The connector leaves what is still queued to a writer of
  // its own.
  connector_.reset();
  port_.Reset();
}

void MessagePort::PostMessage(gin::Arguments* args) {
  if (!IsEntangled())
    return;
  v8::Isolate* isolate = args->isolate();
  gin_helper::ErrorThrower thrower(isolate);
  v8::Local<v8::Value> value;
  if (!args->GetNext(&value)) {
    thrower.ThrowTypeError("Expected at least one argument to postMessage");
    return;
  }
  mojo::TransferableMessage message;
  // A value that cannot be cloned leaves its error pending and sends
  // nothing.
  if (!SerializeV8Value(isolate, value, &message))
    return;

  v8::Local<v8::Value> transfer;
  std::vector<gin::Handle<MessagePort>> ports;
  if (args->GetNext(&transfer)) {
    if (!transfer->IsArray()) {
      thrower.ThrowTypeError("transferables must be an array of MessagePorts");
      return;
    }
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> array = transfer.As<v8::Array>();
    for (uint32_t i = 0; i < array->Length(); ++i) {
      v8::Local<v8::Value> element;
      if (!array->Get(context, i).ToLocal(&element))
        return;
      if (!IsWrappable(element)) {
        thrower.ThrowTypeError("Port at index " + std::to_string(i) +
                               " is not a valid port");
        return;
      }
    }
    if (!gin::ConvertFromV8(isolate, transfer, &ports)) {
      thrower.ThrowTypeError("Passed an invalid MessagePort");
      return;
    }
  }
  for (size_t i = 0; i < ports.size(); ++i) {
    if (ports[i].get() == this) {
      thrower.ThrowError("Port at index " + std::to_string(i) +
                         " contains the source port.");
      return;
    }
  }
  // Script ran above (getters of the value and of the list): it may have
  // closed this port or sent it away.
  if (IsEntangled())
    SendMessage(isolate, connector_.get(), std::move(message), ports);
}

void MessagePort::Start() {
  if (!IsEntangled() || started_)
    return;
  started_ = true;
  if (connector_->is_valid())
    Pin();
  connector_->ResumeIncomingMethodCallProcessing();
}

void MessagePort::Close() {
  if (closed_)
    return;
  // Also when the pipe has just broken (the peer went): the port stays
  // sendable, though it reaches nobody.
  if (connector_) {
    // Dropping the channel tells the peer.
    DropChannel();
    dead_ = true;
  }
  closed_ = true;
  Unpin();
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Object> wrapper;
  if (GetWrapper(isolate).ToLocal(&wrapper)) {
    v8::Context::Scope context_scope(wrapper->GetCreationContextChecked());
    gin_helper::EmitEvent(isolate, wrapper, "close");
  }
}

bool MessagePort::Accept(mojo::Message* message) {
  mojo::TransferableMessage transferable;
  if (!mojo::DeserializeTransferableMessage(message, &transferable))
    return false;
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Object> wrapper;
  if (!GetWrapper(isolate).ToLocal(&wrapper))
    return false;
  EmitMessage(isolate, wrapper, std::move(transferable));
  return true;
}

// static
void MessagePort::EmitMessage(v8::Isolate* isolate,
                              v8::Local<v8::Object> target,
                              mojo::TransferableMessage message) {
  v8::Context::Scope context_scope(target->GetCreationContextChecked());
  std::vector<gin::Handle<MessagePort>> ports =
      EntanglePorts(isolate, std::move(message.ports));
  v8::Local<v8::Value> data = DeserializeV8Value(isolate, message);
  std::vector<v8::Local<v8::Value>> port_objects;
  port_objects.reserve(ports.size());
  for (gin::Handle<MessagePort>& port : ports)
    port_objects.push_back(port.ToV8());
  v8::Local<v8::Object> event;
  if (!MakeMessageEvent(isolate->GetCurrentContext(), data, port_objects)
           .ToLocal(&event)) {
    return;
  }
  gin_helper::EmitEventValue(isolate, target, "message", {event});
}

gin::ObjectTemplateBuilder MessagePort::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin::Wrappable<MessagePort>::GetObjectTemplateBuilder(isolate)
      .SetMethod("postMessage", &MessagePort::PostMessage)
      .SetMethod("start", &MessagePort::Start)
      .SetMethod("close", &MessagePort::Close);
}

const char* MessagePort::GetTypeName() {
  return "MessagePort";
}

}  // namespace kestrune

namespace {

v8::Local<v8::Value> CreatePair(v8::Isolate* isolate) {
  gin::Handle<kestrune::MessagePort> port1 =
      kestrune::MessagePort::Create(isolate);
  gin::Handle<kestrune::MessagePort> port2 =
      kestrune::MessagePort::Create(isolate);
  mojo::MessagePortDescriptorPair pipe;
  if (!pipe.port0().IsValid()) {
    // Out of descriptors (the log says why): ports on no pipe would drop
    // every message.
    gin_helper::ErrorThrower(isolate).ThrowError(
        "Could not create a message channel.");
    return v8::Undefined(isolate);
  }
  port1->Entangle(pipe.TakePort0());
  port2->Entangle(pipe.TakePort1());
  gin_helper::Dictionary dict = gin_helper::Dictionary::CreateEmpty(isolate);
  dict.Set("port1", port1);
  dict.Set("port2", port2);
  return dict.GetHandle();
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("createPair", &CreatePair);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_message_port, Initialize)

// Built without RTTI: it subclasses V8 interfaces, and the platform's V8
// is built without it.
#include "blink/renderer/core/workers/worker_message.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/serialized_value.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/messaging/message_port.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

// Ports inside the value are written as their index in the transfer list.
constexpr uint32_t kPortTag = 'P';

class Serializer final : public v8::ValueSerializer::Delegate {
 public:
  Serializer(v8::Isolate* isolate, const ExceptionContext& context,
             const std::vector<MessagePort*>& ports)
      : isolate_(isolate), context_(context), ports_(ports) {}

  void set_serializer(v8::ValueSerializer* serializer) {
    serializer_ = serializer;
  }

  void ThrowDataCloneError(v8::Local<v8::String> message) override {
    bindings::ThrowDOMException(
        isolate_, DOMExceptionCode::kDataCloneError,
        bindings::ErrorPrefix(context_) +
            bindings::ToStdString(isolate_, message));
  }

  v8::Maybe<bool> WriteHostObject(v8::Isolate* isolate,
                                  v8::Local<v8::Object> object) override {
    // Blobs and files go with their bytes.
    if (serializer_ && bindings::WriteBlobHostObject(*serializer_, object))
      return v8::Just(true);
    auto* port = static_cast<MessagePort*>(
        WrapperStore::ToScriptWrappable(object, &kMessagePortWrapperTypeInfo));
    auto it = port ? std::find(ports_.begin(), ports_.end(), port) : ports_.end();
    if (it == ports_.end()) {
      // A port must be in the transfer list; any other engine object
      // cannot be cloned.
      bindings::ThrowDOMException(
          isolate_, DOMExceptionCode::kDataCloneError,
          bindings::ErrorPrefix(context_) +
              (port ? "A MessagePort could not be cloned because it was not "
                      "transferred."
                    : "An object could not be cloned."));
      return v8::Nothing<bool>();
    }
    serializer_->WriteUint32(kPortTag);
    serializer_->WriteUint32(static_cast<uint32_t>(it - ports_.begin()));
    return v8::Just(true);
  }

 private:
  v8::Isolate* isolate_;
  const ExceptionContext& context_;
  const std::vector<MessagePort*>& ports_;
  v8::ValueSerializer* serializer_ = nullptr;
};

class Deserializer final : public v8::ValueDeserializer::Delegate {
 public:
  explicit Deserializer(const std::vector<scoped_refptr<MessagePort>>& ports)
      : ports_(ports) {}

  void set_deserializer(v8::ValueDeserializer* deserializer) {
    deserializer_ = deserializer;
  }

  v8::MaybeLocal<v8::Object> ReadHostObject(v8::Isolate* isolate) override {
    uint32_t tag = 0, index = 0;
    if (deserializer_->ReadUint32(&tag) && bindings::IsBlobHostObjectTag(tag))
      return bindings::ReadBlobHostObject(isolate, *deserializer_, tag);
    if (tag != kPortTag ||
        !deserializer_->ReadUint32(&index) || index >= ports_.size()) {
      bindings::ThrowDOMException(isolate, DOMExceptionCode::kDataCloneError,
                                  "Unable to deserialize cloned data.");
      return v8::MaybeLocal<v8::Object>();
    }
    v8::Local<v8::Value> wrapper = bindings::ToV8(isolate, ports_[index].get());
    if (wrapper.IsEmpty() || !wrapper->IsObject())
      return v8::MaybeLocal<v8::Object>();
    return wrapper.As<v8::Object>();
  }

 private:
  const std::vector<scoped_refptr<MessagePort>>& ports_;
  v8::ValueDeserializer* deserializer_ = nullptr;
};

}  // namespace

WorkerMessage::WorkerMessage() = default;
WorkerMessage::WorkerMessage(WorkerMessage&&) = default;
WorkerMessage& WorkerMessage::operator=(WorkerMessage&&) = default;
WorkerMessage::~WorkerMessage() = default;

bool SerializeWorkerMessage(v8::Isolate* isolate, v8::Local<v8::Value> value,
                            v8::Local<v8::Value> transfer,
                            const ExceptionContext& context,
                            WorkerMessage* out) {
  v8::Local<v8::Context> v8_context = isolate->GetCurrentContext();
  std::vector<v8::Local<v8::ArrayBuffer>> buffers;
  std::vector<MessagePort*> ports;
  ArgContext ac{isolate, &context, 2};
  if (transfer->IsObject() && !transfer->IsArray()) {
    ArgContext oc{isolate, &context, 2, "transfer", "StructuredSerializeOptions"};
    if (!bindings::DictionaryGet(oc, transfer, "transfer", &transfer))
      return false;
  }
  if (!transfer->IsUndefined() &&
      !bindings::ForEachInSequence(ac, transfer, [&](v8::Local<v8::Value> item) {
        if (item->IsArrayBuffer()) {
          v8::Local<v8::ArrayBuffer> buffer = item.As<v8::ArrayBuffer>();
          const char* bad = nullptr;
          if (!buffer->IsDetachable())
            bad = "An ArrayBuffer is not detachable and could not be transferred.";
          else if (buffer->WasDetached())
            bad = "An ArrayBuffer is detached and could not be cloned.";
          else if (std::find(buffers.begin(), buffers.end(), buffer) != buffers.end())
            bad = "An ArrayBuffer is duplicated in the transfer list.";
          if (bad) {
            bindings::ThrowDOMException(isolate, DOMExceptionCode::kDataCloneError,
                                        bindings::ErrorPrefix(context) + bad);
            return false;
          }
          buffers.push_back(buffer);
          return true;
        }
        MessagePort* port = nullptr;
        auto* wrappable = item->IsObject()
                              ? WrapperStore::ToScriptWrappable(item, &kMessagePortWrapperTypeInfo)
                              : nullptr;
        port = static_cast<MessagePort*>(wrappable);
        if (!port) {
          bindings::ThrowTypeError(
              isolate, bindings::ErrorPrefix(context) +
                           "Value at index " +
                           std::to_string(buffers.size() + ports.size()) +
                           " does not have a transferable type.");
          return false;
        }
        const char* state = nullptr;
        if (!port->IsEntangled())
          state = "already closed or transferred";
        else if (std::find(ports.begin(), ports.end(), port) != ports.end())
          state = "a duplicate";
        if (state) {
          bindings::ThrowDOMException(
              isolate, DOMExceptionCode::kDataCloneError,
              bindings::ErrorPrefix(context) + "Port at index " +
                  std::to_string(ports.size()) + " is " + state + ".");
          return false;
        }
        ports.push_back(port);
        return true;
      }))
    return false;

  Serializer delegate(isolate, context, ports);
  v8::ValueSerializer serializer(isolate, &delegate);
  delegate.set_serializer(&serializer);
  for (size_t i = 0; i < buffers.size(); ++i)
    serializer.TransferArrayBuffer(static_cast<uint32_t>(i), buffers[i]);
  serializer.WriteHeader();
  if (!serializer.WriteValue(v8_context, value).FromMaybe(false))
    return false;
  std::pair<uint8_t*, size_t> data = serializer.Release();
  out->data.assign(data.first, data.first + data.second);
  free(data.first);
  // Only now, with the clone made, do the transfers happen: a value that
  // fails to clone leaves its buffers and ports as they were.
  for (v8::Local<v8::ArrayBuffer> buffer : buffers) {
    out->array_buffers.push_back(buffer->GetBackingStore());
    buffer->Detach();
  }
  for (MessagePort* port : ports)
    out->ports.push_back(port->Disentangle());
  return true;
}

v8::MaybeLocal<v8::Value> DeserializeWorkerMessage(
    v8::Isolate* isolate, WorkerMessage& message,
    std::vector<scoped_refptr<MessagePort>>* ports) {
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  for (mojo::MessagePortDescriptor& channel : message.ports)
    ports->push_back(MessagePort::Create(std::move(channel)));
  message.ports.clear();
  Deserializer delegate(*ports);
  v8::ValueDeserializer deserializer(isolate, message.data.data(),
                                     message.data.size(), &delegate);
  delegate.set_deserializer(&deserializer);
  for (size_t i = 0; i < message.array_buffers.size(); ++i) {
    deserializer.TransferArrayBuffer(
        static_cast<uint32_t>(i),
        v8::ArrayBuffer::New(isolate, std::move(message.array_buffers[i])));
  }
  message.array_buffers.clear();
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Value> value;
  if (!deserializer.ReadHeader(context).FromMaybe(false) ||
      !deserializer.ReadValue(context).ToLocal(&value))
    return v8::MaybeLocal<v8::Value>();
  return scope.Escape(value);
}

scoped_refptr<MessageEvent> CreateWorkerMessageEvent(v8::Isolate* isolate,
                                                     DOMWrapperWorld* world,
                                                     WorkerMessage& message) {
  std::vector<scoped_refptr<MessagePort>> ports;
  v8::Local<v8::Value> value;
  bool ok = DeserializeWorkerMessage(isolate, message, &ports).ToLocal(&value);
  MessageEventInit init;
  for (auto& port : ports)
    init.ports.push_back(port);
  scoped_refptr<MessageEvent> event =
      MessageEvent::Create(ok ? "message" : "messageerror", std::move(init));
  event->SetTrusted(true);
  if (ok)
    event->data().Set(isolate, world, value);
  return event;
}

}  // namespace blink

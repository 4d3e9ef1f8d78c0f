/*
 * Turns script values into message port channels and back: a value is unwrapped to its MessagePort
 * and then queried or disentangled, and a channel is put into a new port that is wrapped for a
 * context.
 */
#include "blink/public/web/web_message_port.h"

#include <utility>

#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/messaging/message_port.h"

namespace blink {

namespace {

// The type info has to match the cast's target. Both callers take null to mean that the value is
// no port.
MessagePort* ToPort(v8::Local<v8::Value> value) {
  return static_cast<MessagePort*>(
      WrapperStore::ToScriptWrappable(value, &kMessagePortWrapperTypeInfo));
}

}  // namespace

// static
bool WebMessagePortConverter::IsEntangledPort(v8::Local<v8::Value> value) {
  MessagePort* port = ToPort(value);
  return port && port->IsEntangled();
}

// static
mojo::MessagePortDescriptor
WebMessagePortConverter::DisentangleAndExtractMessagePortChannel(
    v8::Local<v8::Value> value) {
  MessagePort* port = ToPort(value);
  return port ? port->Disentangle() : mojo::MessagePortDescriptor();
}

// static
v8::Local<v8::Value>
WebMessagePortConverter::EntangleAndInjectMessagePortChannel(
    v8::Local<v8::Context> context,
    mojo::MessagePortDescriptor channel) {
  // This local reference keeps the port alive while ToV8 wraps it.
  scoped_refptr<MessagePort> port = MessagePort::Create(std::move(channel));
  return WrapperStore::ToV8(context, port.get());
}

}  // namespace blink

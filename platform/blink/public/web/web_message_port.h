#ifndef BLINK_PUBLIC_WEB_WEB_MESSAGE_PORT_H_
#define BLINK_PUBLIC_WEB_WEB_MESSAGE_PORT_H_

#include "mojo/public/cpp/bindings/message_port_descriptor.h"
#include "v8.h"

namespace blink {

// A page's MessagePort objects as the embedder sees them: the channel
// behind one, and a new one on a channel that arrived.
class WebMessagePortConverter {
 public:
  // Whether `value` is a MessagePort of the page that can still be sent
  // (neither closed nor sent away before).
  static bool IsEntangledPort(v8::Local<v8::Value> value);
  // Takes the channel of such a port, leaving the port closed. A default
  // descriptor when `value` is not one.
  static mojo::MessagePortDescriptor DisentangleAndExtractMessagePortChannel(
      v8::Local<v8::Value> value);
  // A new (not started) MessagePort on `channel`, in the world of
  // `context`.
  static v8::Local<v8::Value> EntangleAndInjectMessagePortChannel(
      v8::Local<v8::Context> context,
      mojo::MessagePortDescriptor channel);
};

}  // namespace blink

#endif  // BLINK_PUBLIC_WEB_WEB_MESSAGE_PORT_H_

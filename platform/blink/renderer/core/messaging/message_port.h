#ifndef BLINK_RENDERER_CORE_MESSAGING_MESSAGE_PORT_H_
#define BLINK_RENDERER_CORE_MESSAGING_MESSAGE_PORT_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "mojo/public/cpp/bindings/connector.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/message_port_descriptor.h"

namespace blink {

class ExceptionState;

// One end of a message channel: the end of a message pipe, so that its
// peer can be a port of this page, of another renderer or of the main
// process alike. Messages carry the embedder's cloneable-message stream and
// the channels of the ports they transfer; they wait in the pipe until the
// port is started, then are dispatched one per task. A started, entangled
// port stays alive for script (its listeners keep hearing) until it or its
// peer closes.
class MessagePort final : public EventTarget, public mojo::MessageReceiver {
 public:
  // A port on `channel`, not started.
  static scoped_refptr<MessagePort> Create(mojo::MessagePortDescriptor channel);
  static void CreatePair(scoped_refptr<MessagePort>* first,
                         scoped_refptr<MessagePort>* second);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  // Sends to the other end; `ports` move with the message. `data` is in
  // the page's structured-clone format.
  void PostMessage(std::vector<uint8_t> data,
                   std::vector<scoped_refptr<MessagePort>> ports,
                   ExceptionState& es);
  void start();
  void close();
  bool IsEntangled() const { return !closed_ && connector_ != nullptr; }
  // Hands the channel over (a transfer): this port is left closed.
  mojo::MessagePortDescriptor Disentangle();

  // mojo::MessageReceiver
  bool Accept(mojo::Message* message) override;

 private:
  explicit MessagePort(mojo::MessagePortDescriptor channel);
  ~MessagePort() override;
  void UpdateKeepAlive();

  std::unique_ptr<mojo::Connector> connector_;
  mojo::MessagePortDescriptor channel_;
  bool started_ = false;
  bool closed_ = false;
  bool kept_alive_ = false;
};

class MessageChannel final : public ScriptWrappable {
 public:
  static scoped_refptr<MessageChannel> Create();
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  MessagePort* port1() const { return port1_.get(); }
  MessagePort* port2() const { return port2_.get(); }

 private:
  MessageChannel();
  scoped_refptr<MessagePort> port1_;
  scoped_refptr<MessagePort> port2_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_MESSAGING_MESSAGE_PORT_H_

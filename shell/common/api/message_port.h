#ifndef SHELL_COMMON_API_MESSAGE_PORT_H_
#define SHELL_COMMON_API_MESSAGE_PORT_H_

#include <memory>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "mojo/public/cpp/bindings/connector.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/message_port_descriptor.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "shell/common/gin_helper/cleaned_up_at_exit.h"

namespace gin {
class Arguments;
}

namespace kestrune {

// One end of a message channel, as a script object: the native half of
// MessagePortMain. Messages wait in the pipe until start(); a started port
// keeps its script object alive while it is entangled. Main thread only.
class MessagePort : public gin::Wrappable<MessagePort>,
                    public gin_helper::CleanedUpAtExit,
                    public mojo::MessageReceiver {
 public:
  static gin::WrapperInfo kWrapperInfo;

  static gin::Handle<MessagePort> Create(v8::Isolate* isolate);

  // New started-less ports, one per channel.
  static std::vector<gin::Handle<MessagePort>> EntanglePorts(
      v8::Isolate* isolate,
      std::vector<mojo::MessagePortDescriptor> channels);
  // The channels of `ports`, each port neutered. On a null, neutered or
  // repeated port throws an Error naming its index, sets `threw` and leaves
  // every port as it was.
  static std::vector<mojo::MessagePortDescriptor> DisentanglePorts(
      v8::Isolate* isolate,
      const std::vector<gin::Handle<MessagePort>>& ports,
      bool* threw);

  // Whether a value of `encoded_bytes` with `port_count` ports fits in one
  // port message; otherwise throws an Error saying which limit it passes.
  static bool CheckFitsOneMessage(v8::Isolate* isolate,
                                  size_t encoded_bytes,
                                  size_t port_count);
  // Sends `message` on `connector` with `ports` transferred. When they do
  // not fit in one message or a port cannot go, throws and sends nothing,
  // every port left as it was.
  static void SendMessage(v8::Isolate* isolate,
                          mojo::Connector* connector,
                          mojo::TransferableMessage message,
                          const std::vector<gin::Handle<MessagePort>>& ports);

  // Emits "message" with {data, ports} on `target`, the message's channels
  // becoming new ports; in the target's context.
  static void EmitMessage(v8::Isolate* isolate,
                          v8::Local<v8::Object> target,
                          mojo::TransferableMessage message);

  MessagePort(const MessagePort&) = delete;
  MessagePort& operator=(const MessagePort&) = delete;
  ~MessagePort() override;

  void Entangle(mojo::MessagePortDescriptor port);
  mojo::MessagePortDescriptor Disentangle();

  bool IsEntangled() const { return !closed_ && !IsNeutered(); }
  bool IsNeutered() const {
    return !dead_ && (!connector_ || !connector_->is_valid());
  }

  void PostMessage(gin::Arguments* args);
  void Start();
  void Close();

  // gin::Wrappable
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  // mojo::MessageReceiver
  bool Accept(mojo::Message* message) override;

 private:
  MessagePort();

  // Closes this end's pipe without waiting for the peer to read.
  void DropChannel();
  bool HasPendingActivity() const;
  void Pin();
  void Unpin();

  std::unique_ptr<mojo::Connector> connector_;
  bool started_ = false;
  bool closed_ = false;
  // Closed but not sent away: it holds no pipe, since a pipe is a file
  // descriptor and closed ports can pile up until they are collected.
  // Sending it hands over a channel whose peer is already gone.
  bool dead_ = false;
  v8::Global<v8::Object> pin_;
  mojo::MessagePortDescriptor port_;
  base::WeakPtrFactory<MessagePort> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_COMMON_API_MESSAGE_PORT_H_

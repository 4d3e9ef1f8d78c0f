#ifndef SHELL_SERVICES_NODE_PARENT_PORT_H_
#define SHELL_SERVICES_NODE_PARENT_PORT_H_

#include <memory>

#include "gin/handle.h"
#include "gin/wrappable.h"
#include "mojo/public/cpp/bindings/connector.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/message_port_descriptor.h"

namespace gin {
class Arguments;
}

namespace kestrune {

// The utility process's end of the channel to the browser, seen by the
// script as process.parentPort. One per process, never destroyed. Incoming
// messages wait in the channel until start(): the bundle starts it when the
// script adds its first "message" listener.
class ParentPort : public gin::Wrappable<ParentPort>,
                   public mojo::MessageReceiver {
 public:
  static gin::WrapperInfo kWrapperInfo;

  static ParentPort* GetInstance();
  // The singleton's JavaScript object (createParentPort()).
  static gin::Handle<ParentPort> Create(v8::Isolate* isolate);

  ParentPort(const ParentPort&) = delete;
  ParentPort& operator=(const ParentPort&) = delete;

  void Initialize(mojo::MessagePortDescriptor port);
  // Writes out what is still queued for the browser, waiting while the
  // channel is full: the process is about to end, and what the script
  // posted must not end with it.
  void FlushOutgoing();

  // gin::Wrappable
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  // mojo::MessageReceiver
  bool Accept(mojo::Message* message) override;

 private:
  ParentPort();
  ~ParentPort() override;

  void PostMessage(gin::Arguments* args);
  void Start();
  void Pause();
  bool IsOpen() const;
  void Close();

  std::unique_ptr<mojo::Connector> connector_;
  mojo::MessagePortDescriptor port_;
};

}  // namespace kestrune

#endif  // SHELL_SERVICES_NODE_PARENT_PORT_H_

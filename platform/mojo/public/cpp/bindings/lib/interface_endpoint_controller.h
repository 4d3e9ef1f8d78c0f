#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_INTERFACE_ENDPOINT_CONTROLLER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_INTERFACE_ENDPOINT_CONTROLLER_H_

#include <stdint.h>

#include "base/memory/scoped_refptr.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/scoped_interface_endpoint_handle.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace mojo {
namespace internal {

// Where an endpoint client (interface_endpoint_client.h) hands what arrives
// for it.
class InterfaceEndpointSink {
 public:
  // False rejects the message as bad.
  virtual bool HandleIncomingMessage(Message* message) = 0;
  // The peer went (or the channel broke); after everything it sent before.
  virtual void OnConnectionError() = 0;

 protected:
  virtual ~InterfaceEndpointSink() = default;
};

// How an endpoint client reaches the other side: through a pipe of its own
// or as an associated interface on a shared pipe.
class InterfaceEndpointController {
 public:
  virtual ~InterfaceEndpointController() = default;

  // False when the message cannot go (closed, too large, or carrying ends
  // the pipe cannot carry).
  virtual bool SendMessage(Message* message) = 0;
  // Blocks until the reply to `request_id` has arrived (true) or the
  // connection went (false). Nothing else is dispatched meanwhile: what
  // arrives keeps its order and is dispatched afterwards.
  virtual bool SyncWaitForResponse(uint64_t request_id, Message* response) = 0;
  virtual bool is_valid() const = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // Closes without telling the sink; queued outgoing messages still go.
  virtual void Close() = 0;
  // Closes and tells the sink.
  virtual void RaiseError() = 0;
  // Stop and give back what the client held, with what was not read yet
  // still to come: the pipe of a pipe's client, the end of an associated
  // one (the other kind gives nothing).
  virtual ScopedMessagePipeHandle PassPipe();
  virtual ScopedInterfaceEndpointHandle PassEndpoint();
  virtual const scoped_refptr<base::SequencedTaskRunner>& task_runner()
      const = 0;
};

inline ScopedMessagePipeHandle InterfaceEndpointController::PassPipe() {
  return ScopedMessagePipeHandle();
}

inline ScopedInterfaceEndpointHandle
InterfaceEndpointController::PassEndpoint() {
  return ScopedInterfaceEndpointHandle();
}

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_INTERFACE_ENDPOINT_CONTROLLER_H_

#ifndef MOJO_PUBLIC_CPP_BINDINGS_INTERFACE_ENDPOINT_CLIENT_H_
#define MOJO_PUBLIC_CPP_BINDINGS_INTERFACE_ENDPOINT_CLIENT_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/lib/interface_endpoint_controller.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/scoped_interface_endpoint_handle.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace mojo {

using ConnectionErrorWithReasonCallback =
    base::OnceCallback<void(uint32_t custom_reason,
                            const std::string& description)>;

// Sees each request before and after its dispatch (after validation).
class MessageFilter {
 public:
  virtual ~MessageFilter() = default;
  // False rejects the message (the pipe is then closed as for a bad one).
  virtual bool WillDispatch(Message* message) = 0;
  // Not called when the receiver went away during the dispatch.
  virtual void DidDispatchOrReject(Message* message, bool accepted) = 0;
};

namespace internal {

class ValidationContext;

// Checks a received message of one interface: its id, flags and parameter
// struct. Reports the failure on the context and returns false.
using MessageValidator = bool (*)(Message* message, ValidationContext* context);

// The machinery shared by remotes and receivers, on a pipe of their own
// (Remote, Receiver) or as associated interfaces on a shared one
// (AssociatedRemote, AssociatedReceiver): request ids and pending replies,
// synchronous calls, validation of everything received, responders for
// replies, the bindings' own control messages (flush, disconnect reason)
// and the disconnect handlers.
class InterfaceEndpointClient : public MessageReceiverWithResponder,
                                public InterfaceEndpointSink {
 public:
  // `stub` (not owned) dispatches requests; null for the remote end.
  // `request_validator` / `response_validator` may be null when the end
  // accepts no requests / no responses.
  InterfaceEndpointClient(ScopedMessagePipeHandle handle,
                          MessageReceiverWithResponderStatus* stub,
                          scoped_refptr<base::SequencedTaskRunner> runner,
                          const char* interface_name,
                          MessageValidator request_validator,
                          MessageValidator response_validator);
  // An associated end; the runner is its router's.
  InterfaceEndpointClient(ScopedInterfaceEndpointHandle handle,
                          MessageReceiverWithResponderStatus* stub,
                          const char* interface_name,
                          MessageValidator request_validator,
                          MessageValidator response_validator);
  InterfaceEndpointClient(const InterfaceEndpointClient&) = delete;
  InterfaceEndpointClient& operator=(const InterfaceEndpointClient&) = delete;
  ~InterfaceEndpointClient() override;

  // Outgoing, from the proxy. A message with kMessageIsSync blocks in
  // AcceptWithResponder() until its reply has been given to the responder
  // (true) or the pipe closed (false; the responder is dropped unrun).
  bool Accept(Message* message) override;
  bool AcceptWithResponder(Message* message,
                           std::unique_ptr<MessageReceiver> responder) override;

  // Setting one handler clears the other. They run when the peer closes or a
  // bad message closes the pipe, not on a local close.
  void set_disconnect_handler(base::OnceClosure handler);
  void set_disconnect_with_reason_handler(
      ConnectionErrorWithReasonCallback handler);

  bool encountered_error() const { return encountered_error_; }
  bool is_valid() const { return controller_->is_valid(); }

  // Tells the peer why (its with-reason handler gets the values), then
  // closes.
  void CloseWithReason(uint32_t custom_reason, const std::string& description);
  ScopedMessagePipeHandle PassHandle();
  ScopedInterfaceEndpointHandle PassEndpointHandle();
  void RaiseError();

  void PauseIncomingMethodCallProcessing();
  void ResumeIncomingMethodCallProcessing();

  // Runs a nested loop until the peer has dispatched everything sent so far
  // and its answer, and everything it sent before that, has been dispatched
  // here. Returns at once on a closed pipe.
  void FlushForTesting();

  void SetFilter(std::unique_ptr<MessageFilter> filter);

  const char* interface_name() const { return interface_name_; }
  bool has_pending_responders() const { return !async_responders_.empty(); }
  const scoped_refptr<base::SequencedTaskRunner>& task_runner() const {
    return controller_->task_runner();
  }

  // For responders: sends a reply.
  bool SendReply(Message* message);

  // InterfaceEndpointSink:
  bool HandleIncomingMessage(Message* message) override;
  void OnConnectionError() override;

 private:
  InterfaceEndpointClient(MessageReceiverWithResponderStatus* stub,
                          const char* interface_name,
                          MessageValidator request_validator,
                          MessageValidator response_validator);

  bool HandleControlRequest(Message* message);
  bool ValidateResponse(Message* message);

  std::unique_ptr<InterfaceEndpointController> controller_;
  MessageReceiverWithResponderStatus* const stub_;
  const char* const interface_name_;
  const MessageValidator request_validator_;
  const MessageValidator response_validator_;
  std::unique_ptr<MessageFilter> filter_;

  uint64_t next_request_id_ = 1;
  std::map<uint64_t, std::unique_ptr<MessageReceiver>> async_responders_;

  bool encountered_error_ = false;
  bool has_disconnect_reason_ = false;
  uint32_t disconnect_reason_ = 0;
  std::string disconnect_description_;
  base::OnceClosure disconnect_handler_;
  ConnectionErrorWithReasonCallback disconnect_with_reason_handler_;

  base::WeakPtrFactory<InterfaceEndpointClient> weak_factory_{this};
};

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_INTERFACE_ENDPOINT_CLIENT_H_

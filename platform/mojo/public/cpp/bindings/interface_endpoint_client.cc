/*
 * Runs one end of an interface over a controller, which is either the client's own pipe or an
 * endpoint attached through MultiplexRouter. Outgoing requests that expect a reply get an id, and
 * their responder waits in a map under that id until the reply, a disconnect or a close. Incoming
 * messages are validated first, then go to the waiting responder, the control handler or the stub,
 * whose answer returns through a thunk carrying the request's id. Responders, the stub and
 * disconnect handlers may destroy the client, so the code after such calls relies on weak pointers
 * or locals.
 */
#include "mojo/public/cpp/bindings/interface_endpoint_client.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/run_loop.h"
#include "mojo/public/cpp/bindings/connector.h"
#include "mojo/public/cpp/bindings/lib/control_message.h"
#include "mojo/public/cpp/bindings/lib/multiplex_router.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/lib/validation_util.h"

namespace mojo {
namespace internal {

namespace {

// Where the reply to one received request goes. Stamps the reply with the
// request id and the response flags.
class ResponderThunk : public MessageReceiverWithStatus {
 public:
  // Holds the client weakly because a stub may keep the responder and answer after the client is
  // gone. The id and the sync flag are copied from the request, as the request message need not
  // outlive the dispatch.
  ResponderThunk(base::WeakPtr<InterfaceEndpointClient> client,
                 scoped_refptr<base::SequencedTaskRunner> runner,
                 uint64_t request_id,
                 bool is_sync)
      : client_(std::move(client)),
        runner_(std::move(runner)),
        request_id_(request_id),
        is_sync_(is_sync) {}

  bool Accept(Message* message) override {
    // One request gets at most one reply; a second would carry an id that the peer has already
    // removed from its map and be reported there as a bad message.
    if (replied_)
      return false;
    replied_ = true;
    message->set_request_id(request_id_);
    // Whatever the stub set, the reply is marked as a response that expects none, and its sync
    // flag mirrors that of the request.
    message->set_flags(
        (message->flags() & ~(kMessageExpectsResponse | kMessageIsSync)) |
        kMessageIsResponse | (is_sync_ ? kMessageIsSync : 0));
    if (!runner_->RunsTasksInCurrentSequence()) {
      // Replies are sent from the endpoint's sequence.
      runner_->PostTask(
          FROM_HERE,
          base::BindOnce(
              [](base::WeakPtr<InterfaceEndpointClient> client, Message reply) {
                if (client)
                  client->SendReply(&reply);
              },
              client_, std::move(*message)));
      // True here means only that the reply was posted. If the client is gone by the time the task
      // runs, the reply is dropped silently.
      return true;
    }
    return client_ && client_->SendReply(message);
  }

  bool IsConnected() override {
    return client_ && !client_->encountered_error() && client_->is_valid();
  }

 private:
  base::WeakPtr<InterfaceEndpointClient> client_;
  scoped_refptr<base::SequencedTaskRunner> runner_;
  const uint64_t request_id_;
  const bool is_sync_;
  bool replied_ = false;
};

// Quits a flush loop on the reply, or when dropped because the pipe closed.
class FlushResponder : public MessageReceiver {
 public:
  explicit FlushResponder(base::OnceClosure quit) : quit_(std::move(quit)) {}
  ~FlushResponder() override {
    // Accept leaves quit_ null once it has run, so the loop is quit once whether the reply arrives
    // or the responder is merely destroyed.
    if (quit_)
      std::move(quit_).Run();
  }
  bool Accept(Message* message) override {
    if (quit_)
      std::move(quit_).Run();
    return true;
  }

 private:
  base::OnceClosure quit_;
};

// A client's own pipe.
class PipeController : public InterfaceEndpointController {
 public:
  PipeController(ScopedMessagePipeHandle handle,
                 InterfaceEndpointSink* sink,
                 scoped_refptr<base::SequencedTaskRunner> runner,
                 const char* interface_name)
      // An interface's pipe is never handed over by its peer: only message
      // ports' are.
      : connector_(std::move(handle),
                   Connector::SINGLE_THREADED_SEND,
                   std::move(runner),
                   interface_name,
                   Connector::HandOver::kRefused),
        thunk_(sink) {
    // Both members must exist before the connector is given pointers to them. The sink can be
    // passed unretained because the client that acts as the sink also owns this controller.
    connector_.set_incoming_receiver(&thunk_);
    connector_.set_connection_error_handler(base::BindOnce(
        &InterfaceEndpointSink::OnConnectionError, base::Unretained(sink)));
  }
  // thunk_ is declared after connector_ and so destroyed before it; closing here shuts the pipe
  // while the connector's receiver still exists.
  ~PipeController() override { connector_.CloseMessagePipe(); }

  bool SendMessage(Message* message) override {
    // A lone pipe has no router to carry further endpoints, so such a message is refused before
    // anything is written.
    if (!message->mutable_associated_endpoints()->empty()) {
      LOG(ERROR) << connector_.interface_name()
                 << ": associated interface ends need a channel";
      return false;
    }
    return connector_.Accept(message);
  }
  bool SyncWaitForResponse(uint64_t request_id, Message* response) override {
    return connector_.SyncWaitForResponse(request_id, response);
  }
  bool is_valid() const override { return connector_.is_valid(); }
  void Pause() override { connector_.PauseIncomingMethodCallProcessing(); }
  void Resume() override { connector_.ResumeIncomingMethodCallProcessing(); }
  void Close() override { connector_.CloseMessagePipe(); }
  void RaiseError() override { connector_.RaiseError(); }
  ScopedMessagePipeHandle PassPipe() override {
    return connector_.PassMessagePipe();
  }
  const scoped_refptr<base::SequencedTaskRunner>& task_runner()
      const override {
    return connector_.task_runner();
  }

 private:
  class Thunk : public MessageReceiver {
   public:
    explicit Thunk(InterfaceEndpointSink* sink) : sink_(sink) {}
    bool Accept(Message* message) override {
      return sink_->HandleIncomingMessage(message);
    }

   private:
    InterfaceEndpointSink* const sink_;
  };

  Connector connector_;
  Thunk thunk_;
};

}  // namespace

// The other two constructors delegate here and then set controller_, which this one leaves null.
// Nearly every method, the destructor included, uses controller_ without a check.
InterfaceEndpointClient::InterfaceEndpointClient(
    MessageReceiverWithResponderStatus* stub,
    const char* interface_name,
    MessageValidator request_validator,
    MessageValidator response_validator)
    : stub_(stub),
      interface_name_(interface_name),
      request_validator_(request_validator),
      response_validator_(response_validator) {}

InterfaceEndpointClient::InterfaceEndpointClient(
    ScopedMessagePipeHandle handle,
    MessageReceiverWithResponderStatus* stub,
    scoped_refptr<base::SequencedTaskRunner> runner,
    const char* interface_name,
    MessageValidator request_validator,
    MessageValidator response_validator)
    : InterfaceEndpointClient(stub,
                              interface_name,
                              request_validator,
                              response_validator) {
  controller_ = std::make_unique<PipeController>(
      std::move(handle), this, std::move(runner), interface_name);
}

InterfaceEndpointClient::InterfaceEndpointClient(
    ScopedInterfaceEndpointHandle handle,
    MessageReceiverWithResponderStatus* stub,
    const char* interface_name,
    MessageValidator request_validator,
    MessageValidator response_validator)
    : InterfaceEndpointClient(stub,
                              interface_name,
                              request_validator,
                              response_validator) {
  // An invalid handle is a caller error and stops the process here, before the router sees it.
  CHECK(handle.is_valid());
  controller_ = MultiplexRouter::AttachClient(std::move(handle), this);
}

InterfaceEndpointClient::~InterfaceEndpointClient() {
  // Drop the responders after the close: their callbacks' bound state may
  // refer to things that expect the pipe to be gone already.
  controller_->Close();
  async_responders_.clear();
}

bool InterfaceEndpointClient::Accept(Message* message) {
  if (encountered_error_)
    return false;
  return controller_->SendMessage(message);
}

// Returns false if the request could not be sent or a sync reply failed; the responder is then
// destroyed without having been run. An async request returns true as soon as it is sent, and its
// responder runs later from HandleIncomingMessage.
bool InterfaceEndpointClient::AcceptWithResponder(
    Message* message,
    std::unique_ptr<MessageReceiver> responder) {
  if (encountered_error_ || !controller_->is_valid())
    return false;
  // With the counter at 5, the request carries 5 and the counter moves to 6; the peer's thunk
  // stamps 5 on the reply, which then finds the responder stored under 5. After the largest 64-bit
  // value the counter wraps to 0 and is moved on to 1.
  const uint64_t request_id = next_request_id_++;
  if (next_request_id_ == 0)
    next_request_id_ = 1;
  message->set_request_id(request_id);
  message->set_flags(message->flags() | kMessageExpectsResponse);
  const bool is_sync = message->has_flag(kMessageIsSync);
  if (!controller_->SendMessage(message))
    return false;
  if (!is_sync) {
    // Stored only after a successful send, so a failed one leaves no entry behind. The reply is
    // dispatched from a later task on this sequence and cannot overtake this line.
    async_responders_[request_id] = std::move(responder);
    return true;
  }

  Message response;
  // A sync reply is handed back here directly instead of going through HandleIncomingMessage, so
  // the responder never enters the map and the reply has to be validated on this path too.
  if (!controller_->SyncWaitForResponse(request_id, &response))
    return false;
  if (!ValidateResponse(&response))
    return false;
  internal::MessageDispatchContext context(&response);
  return responder->Accept(&response);
}

void InterfaceEndpointClient::set_disconnect_handler(
    base::OnceClosure handler) {
  // Only one of the two kinds of handler is kept: setting either one clears the other, even when
  // the new one is null.
  disconnect_handler_ = std::move(handler);
  disconnect_with_reason_handler_.Reset();
}

void InterfaceEndpointClient::set_disconnect_with_reason_handler(
    ConnectionErrorWithReasonCallback handler) {
  disconnect_with_reason_handler_ = std::move(handler);
  disconnect_handler_.Reset();
}

void InterfaceEndpointClient::CloseWithReason(uint32_t custom_reason,
                                              const std::string& description) {
  if (!encountered_error_ && controller_->is_valid()) {
    // The reason has to go out before the close. The peer stores it on arrival and hands it to its
    // handler when the disconnect follows. A failed send is ignored, since the pipe is closed
    // either way.
    Message message = BuildDisconnectReasonMessage(custom_reason, description);
    controller_->SendMessage(&message);
  }
  controller_->Close();
  async_responders_.clear();
}

ScopedMessagePipeHandle InterfaceEndpointClient::PassHandle() {
  // Replies still due will arrive at whoever owns the pipe next, so the waiting responders are
  // dropped unrun.
  async_responders_.clear();
  return controller_->PassPipe();
}

ScopedInterfaceEndpointHandle InterfaceEndpointClient::PassEndpointHandle() {
  async_responders_.clear();
  return controller_->PassEndpoint();
}

void InterfaceEndpointClient::RaiseError() {
  controller_->RaiseError();
}

void InterfaceEndpointClient::PauseIncomingMethodCallProcessing() {
  controller_->Pause();
}

void InterfaceEndpointClient::ResumeIncomingMethodCallProcessing() {
  controller_->Resume();
}

void InterfaceEndpointClient::FlushForTesting() {
  if (encountered_error_ || !controller_->is_valid())
    return;
  // Nestable tasks are allowed so that the reply can be dispatched even when the caller is itself
  // running inside a task.
  base::RunLoop loop(base::RunLoop::Type::kNestableTasksAllowed);
  Message message = BuildRunMessage(kMessageExpectsResponse);
  // The result can be ignored: on failure the responder is destroyed inside the call, which quits
  // the loop in advance, and Run then returns at once.
  AcceptWithResponder(&message,
                      std::make_unique<FlushResponder>(loop.QuitClosure()));
  loop.Run();
}

void InterfaceEndpointClient::SetFilter(std::unique_ptr<MessageFilter> filter) {
  filter_ = std::move(filter);
}

bool InterfaceEndpointClient::SendReply(Message* message) {
  if (encountered_error_)
    return false;
  return controller_->SendMessage(message);
}

// Shared by the sync and async reply paths. Control replies, such as the answer to a flush, are
// checked by their own validator, so they are accepted even on an end without a response
// validator.
bool InterfaceEndpointClient::ValidateResponse(Message* message) {
  ValidationContext context(message->payload(), message->payload_num_bytes(),
                            message->handles().size(), message,
                            interface_name_);
  bool valid;
  if (IsControlMessage(*message)) {
    valid = ValidateControlMessage(message, &context);
  } else if (response_validator_) {
    valid = response_validator_(message, &context);
  } else {
    context.ReportError(VALIDATION_ERROR_MESSAGE_HEADER_INVALID_FLAGS,
                        "a response on an end that expects none");
    valid = false;
  }
  if (!valid)
    message->NotifyBadMessage(context.ErrorString());
  return valid;
}

bool InterfaceEndpointClient::HandleIncomingMessage(Message* message) {
  if (message->has_flag(kMessageIsResponse)) {
    if (!ValidateResponse(message))
      return false;
    auto it = async_responders_.find(message->request_id());
    // Also reached by a second reply to the same request, because the entry is erased before the
    // first one is run.
    if (it == async_responders_.end()) {
      message->NotifyBadMessage(std::string("response to an unknown request "
                                            "on ") +
                                interface_name_);
      return false;
    }
    // Moved out and erased first, since running the responder may destroy the client and the map
    // with it.
    std::unique_ptr<MessageReceiver> responder = std::move(it->second);
    async_responders_.erase(it);
    // May destroy this.
    return responder->Accept(message);
  }

  if (IsControlMessage(*message))
    return HandleControlRequest(message);

  ValidationContext context(message->payload(), message->payload_num_bytes(),
                            message->handles().size(), message,
                            interface_name_);
  // An end built without a stub or a request validator can only send; a plain request arriving
  // there is a protocol error by the peer.
  if (!stub_ || !request_validator_) {
    context.ReportError(VALIDATION_ERROR_MESSAGE_HEADER_UNKNOWN_METHOD,
                        "a request on an end that takes none");
    message->NotifyBadMessage(context.ErrorString());
    return false;
  }
  if (!request_validator_(message, &context)) {
    message->NotifyBadMessage(context.ErrorString());
    return false;
  }
  // The filter sees only requests that passed validation. Its refusal returns false without a bad
  // message report and without a call to DidDispatchOrReject.
  if (filter_ && !filter_->WillDispatch(message))
    return false;

  // Taken before the dispatch because the stub may destroy this client; filter_ is touched
  // afterwards only if the client survived.
  base::WeakPtr<InterfaceEndpointClient> self = weak_factory_.GetWeakPtr();
  bool accepted;
  if (message->has_flag(kMessageExpectsResponse)) {
    accepted = stub_->AcceptWithResponder(
        message, std::make_unique<ResponderThunk>(
                     self, controller_->task_runner(), message->request_id(),
                     message->has_flag(kMessageIsSync)));
  } else {
    accepted = stub_->Accept(message);
  }
  if (self && filter_)
    filter_->DidDispatchOrReject(message, accepted);
  return accepted;
}

// Handles the two requests that the bindings themselves send, a disconnect reason and a flush.
// Neither reaches the filter or the stub, so they work on ends that have no stub.
bool InterfaceEndpointClient::HandleControlRequest(Message* message) {
  ValidationContext context(message->payload(), message->payload_num_bytes(),
                            message->handles().size(), message,
                            interface_name_);
  if (!ValidateControlMessage(message, &context)) {
    message->NotifyBadMessage(context.ErrorString());
    return false;
  }
  if (message->name() == kDisconnectReasonMessageId) {
    // Only recorded for now; OnConnectionError passes it on once the pipe has actually closed.
    has_disconnect_reason_ = true;
    ReadDisconnectReason(*message, &disconnect_reason_,
                         &disconnect_description_);
    return true;
  }
  // A flush: everything before it has been dispatched, so answer.
  Message reply = BuildRunMessage(kMessageIsResponse);
  // The peer looks up its waiting flush responder by this id.
  reply.set_request_id(message->request_id());
  controller_->SendMessage(&reply);
  return true;
}

void InterfaceEndpointClient::OnConnectionError() {
  // Set before any callback can run, so that calls made from one on this client fail at once
  // instead of queueing a responder that would never be answered.
  encountered_error_ = true;
  base::WeakPtr<InterfaceEndpointClient> self = weak_factory_.GetWeakPtr();
  // Replies that will never come: their callbacks are dropped unrun.
  std::map<uint64_t, std::unique_ptr<MessageReceiver>> responders =
      std::move(async_responders_);
  // A moved-from map is only guaranteed to be in a valid state, not to be empty.
  async_responders_.clear();
  // Destroying callbacks can run destructors of bound objects, which may call into this client or
  // delete it. The map is a local by now, so that does not disturb it, and self tells whether to
  // go on.
  responders.clear();
  if (!self)
    return;
  if (disconnect_handler_) {
    std::move(disconnect_handler_).Run();
  } else if (disconnect_with_reason_handler_) {
    // A peer that closed without giving a reason is reported as 0 with an empty description. Both
    // values are copied to locals, so they stay valid if the handler deletes the client.
    const uint32_t reason = has_disconnect_reason_ ? disconnect_reason_ : 0;
    const std::string description =
        has_disconnect_reason_ ? disconnect_description_ : std::string();
    std::move(disconnect_with_reason_handler_).Run(reason, description);
  }
  // `this` may be gone.
}

}  // namespace internal
}  // namespace mojo

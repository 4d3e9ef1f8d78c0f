/*
 * Carries several interfaces over one message pipe, each with an entry in endpoints_ that records
 * its client, its queue and which ends are still open. Incoming messages pass from the connector
 * through the thunk to Accept(), which calls the client directly or queues them for Drain(), which
 * runs as a posted task. Outgoing ones go from a client's controller through Send() to the pipe,
 * or wait until the interface's other end has itself been sent. An entry is erased once it has
 * been claimed, has no end left here and the peer's end is closed.
 */
#include "mojo/public/cpp/bindings/lib/multiplex_router.h"

#include <utility>
#include <vector>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/control_message.h"
#include "mojo/public/cpp/bindings/lib/serialization.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/lib/validation_errors.h"
#include "mojo/public/cpp/bindings/lib/validation_util.h"

namespace mojo {
namespace internal {

namespace {

// The routers' one control message: an end was closed.
constexpr uint32_t kEndpointClosedMessageId = 1;

// Takes 8 bytes of header, 4 of id and 4 of padding, which keeps the size a multiple of 8.
struct EndpointClosed_Data {
  StructHeader header;
  uint32_t id;
  uint32_t padding;
};
static_assert(sizeof(EndpointClosed_Data) == 16);

// Messages of one endpoint dispatched per task, so that one busy interface
// does not starve the others.
constexpr int kMaxDrainPerTask = 32;

// Tests the name, the flags, the struct and the id in that order. `error` is set on failure alone.
// The primary id 0 passes, as the primary interface can be closed like the others.
bool ReadEndpointClosed(Message* message,
                        const char* name,
                        InterfaceId* id,
                        std::string* error) {
  ValidationContext context(message->payload(), message->payload_num_bytes(),
                            message->handles().size(), message, name);
  if (message->name() != kEndpointClosedMessageId) {
    context.ReportError(VALIDATION_ERROR_MESSAGE_HEADER_UNKNOWN_METHOD,
                        "router control message");
  } else if (message->flags() != 0) {
    context.ReportError(VALIDATION_ERROR_MESSAGE_HEADER_INVALID_FLAGS,
                        "router control message");
  } else if (ValidateStructHeaderAndClaimMemory(
                 message->payload(), sizeof(EndpointClosed_Data), &context)) {
    *id = reinterpret_cast<const EndpointClosed_Data*>(message->payload())->id;
    if (*id != kInvalidInterfaceId && *id != kRouterControlInterfaceId)
      return true;
    context.ReportError(VALIDATION_ERROR_ILLEGAL_INTERFACE_ID,
                        "closed endpoint");
  }
  *error = context.ErrorString();
  return false;
}

// Serves as a stop condition in SyncWait(), where the message need not have been through
// ReadEndpointClosed(). It therefore tests the size itself before copying the id out.
bool IsEndpointClosedFor(InterfaceId id, const Message& message) {
  if (message.interface_id() != kRouterControlInterfaceId ||
      message.name() != kEndpointClosedMessageId ||
      message.payload_num_bytes() < sizeof(EndpointClosed_Data)) {
    return false;
  }
  EndpointClosed_Data data;
  memcpy(&data, message.payload(), sizeof(data));
  return data.id == id;
}

}  // namespace

// What the router's connector delivers to.
class MultiplexRouter::Thunk : public MessageReceiver {
 public:
  explicit Thunk(MultiplexRouter* router) : router_(router) {}
  bool Accept(Message* message) override { return router_->Accept(message); }

 private:
  // A raw pointer, since the router owns the thunk; a counted reference would form a cycle that
  // keeps both alive.
  MultiplexRouter* const router_;
};

// The controller of one client of an associated end.
class MultiplexRouter::EndpointController
    : public InterfaceEndpointController {
 public:
  EndpointController(scoped_refptr<MultiplexRouter> router, InterfaceId id)
      : router_(std::move(router)), id_(id) {}
  // Dropping a controller closes its end, unless Close() or PassEndpoint() has emptied router_
  // before.
  ~EndpointController() override { Close(); }

  bool SendMessage(Message* message) override {
    return router_ && router_->Send(id_, message);
  }
  bool SyncWaitForResponse(uint64_t request_id, Message* response) override {
    return router_ && router_->SyncWait(id_, request_id, response);
  }
  bool is_valid() const override {
    return router_ && !router_->encountered_error_ && !router_->is_closed();
  }
  void Pause() override {
    if (router_)
      router_->Pause(id_);
  }
  void Resume() override {
    if (router_)
      router_->Resume(id_);
  }
  void Close() override {
    if (!router_)
      return;
    // Emptying router_ first turns a second Close() into a no-op, while the local reference keeps
    // the router alive through the calls below.
    scoped_refptr<MultiplexRouter> router = std::move(router_);
    // The client is detached before the end closes, so that CloseEnd() posts no drain for it.
    router->DetachClient(id_);
    router->CloseEnd(id_);
  }
  void RaiseError() override {
    if (!router_)
      return;
    // Only this interface fails; the pipe carries the others on.
    Endpoint* endpoint = router_->Find(id_);
    // Read before Close(), which clears the endpoint's sink and may erase the endpoint.
    InterfaceEndpointSink* sink = endpoint ? endpoint->sink : nullptr;
    Close();
    // Comes last because the client may destroy this controller in the call.
    if (sink)
      sink->OnConnectionError();
  }
  ScopedInterfaceEndpointHandle PassEndpoint() override {
    if (!router_)
      return ScopedInterfaceEndpointHandle();
    scoped_refptr<MultiplexRouter> router = std::move(router_);
    // Detaches without CloseEnd(): the end stays counted in local_ends and its queue stays in
    // place for the next client to attach.
    router->DetachClient(id_);
    return ScopedInterfaceEndpointHandle(std::move(router), id_);
  }
  const scoped_refptr<base::SequencedTaskRunner>& task_runner()
      const override {
    return runner_;
  }
  void set_runner(scoped_refptr<base::SequencedTaskRunner> runner) {
    runner_ = std::move(runner);
  }

 private:
  // Null once the end was closed or passed on; the methods above test for it.
  scoped_refptr<MultiplexRouter> router_;
  const InterfaceId id_;
  // Held apart from router_ so that task_runner() still works after the end is gone.
  scoped_refptr<base::SequencedTaskRunner> runner_;
};

MultiplexRouter::Endpoint::Endpoint() = default;
MultiplexRouter::Endpoint::Endpoint(Endpoint&&) = default;
MultiplexRouter::Endpoint& MultiplexRouter::Endpoint::operator=(Endpoint&&) =
    default;
MultiplexRouter::Endpoint::~Endpoint() = default;

// A null runner means that of the current sequence.
MultiplexRouter::MultiplexRouter(
    ScopedMessagePipeHandle pipe,
    Side side,
    const char* name,
    scoped_refptr<base::SequencedTaskRunner> runner)
    : side_(side),
      name_(name),
      runner_(runner ? std::move(runner)
                     : base::SequencedTaskRunner::GetCurrentDefault()),
      thunk_(std::make_unique<Thunk>(this)) {
  connector_ = std::make_unique<Connector>(
      std::move(pipe), Connector::SINGLE_THREADED_SEND, runner_, name_,
      Connector::HandOver::kRefused);
  connector_->set_incoming_receiver(thunk_.get());
  // The unretained pointers hold because the destructor destroys the connector before the rest of
  // the router.
  connector_->set_connection_error_handler(
      base::BindOnce(&MultiplexRouter::OnPipeError, base::Unretained(this)));
  connector_->set_bad_message_handler(base::BindRepeating(
      &MultiplexRouter::OnBadMessage, base::Unretained(this)));
  // The primary interface waits to be taken; what arrives for it queues.
  endpoints_[kPrimaryInterfaceId];
}

MultiplexRouter::~MultiplexRouter() {
  // The connector points at thunk_ and calls back into this object, so it goes while the other
  // members still exist.
  connector_.reset();
}

// The high bit tells who numbered an id: 3 is side A's own and 0x80000003 side B's. The primary
// and the reserved ids belong to neither.
bool MultiplexRouter::IsOwnId(InterfaceId id) const {
  if (!IsAssociatedInterfaceId(id))
    return false;
  const bool side_b_id = (id & kSideBInterfaceIdBit) != 0;
  return side_b_id == (side_ == Side::kB);
}

// The pointer dies when MaybeForget() erases the entry, hence the fresh lookups after calls that
// may close an end.
MultiplexRouter::Endpoint* MultiplexRouter::Find(InterfaceId id) {
  auto it = endpoints_.find(id);
  return it == endpoints_.end() ? nullptr : &it->second;
}

ScopedInterfaceEndpointHandle MultiplexRouter::TakePrimaryHandle() {
  DCHECK(runner_->RunsTasksInCurrentSequence());
  CHECK(!primary_taken_) << name_ << ": the primary interface is taken";
  primary_taken_ = true;
  Endpoint& endpoint = endpoints_[kPrimaryInterfaceId];
  endpoint.claimed = true;
  // One end is here and the other is at the peer's router, so peer_end_local stays false.
  endpoint.local_ends = 1;
  if (encountered_error_ || is_closed())
    endpoint.peer_closed = true;
  return ScopedInterfaceEndpointHandle(this, kPrimaryInterfaceId);
}

// Both handles carry the same id. With next_id_ at 5, side A makes 5 and side B 0x80000005.
void MultiplexRouter::CreateEndpointHandlePair(
    ScopedInterfaceEndpointHandle* local,
    ScopedInterfaceEndpointHandle* remote) {
  DCHECK(runner_->RunsTasksInCurrentSequence());
  const InterfaceId id =
      next_id_++ | (side_ == Side::kB ? kSideBInterfaceIdBit : 0);
  CHECK_LT(next_id_, kSideBInterfaceIdBit) << name_ << ": out of ids";
  Endpoint& endpoint = endpoints_[id];
  endpoint.claimed = true;
  // Counts both handles. The flag below stays set until one of them leaves in a message or is
  // closed.
  endpoint.local_ends = 2;
  endpoint.peer_end_local = true;
  // On a dead pipe the pair starts out disconnected, so a client attached to it gets its notice.
  if (encountered_error_ || is_closed())
    endpoint.peer_closed = true;
  *local = ScopedInterfaceEndpointHandle(this, id);
  *remote = ScopedInterfaceEndpointHandle(this, id);
}

// static
std::unique_ptr<InterfaceEndpointController> MultiplexRouter::AttachClient(
    ScopedInterfaceEndpointHandle handle,
    InterfaceEndpointSink* sink) {
  // Copied, because Release() below empties the handle.
  scoped_refptr<MultiplexRouter> router = handle.router_;
  const InterfaceId id = handle.id();
  DCHECK(router->runner_->RunsTasksInCurrentSequence());
  // The client holds the end from now on.
  handle.Release();
  auto controller = std::make_unique<EndpointController>(router, id);
  controller->set_runner(router->runner_);
  Endpoint* endpoint = router->Find(id);
  CHECK(endpoint && !endpoint->sink) << router->name_
                                     << ": an end with two clients";
  endpoint->sink = sink;
  endpoint->disconnect_notified = false;
  // Messages or a close may have come before the client did. They are delivered from a task, so
  // the sink is not called before the caller has its controller.
  if (!endpoint->incoming.empty() || endpoint->peer_closed)
    router->ScheduleDrain(id);
  return controller;
}

// The queue is left alone. A drain already posted finds no sink and returns.
void MultiplexRouter::DetachClient(InterfaceId id) {
  if (Endpoint* endpoint = Find(id))
    endpoint->sink = nullptr;
}

// Returns an empty handle for an id the peer cannot give, one already claimed, or a new one when
// the table is full.
ScopedInterfaceEndpointHandle MultiplexRouter::ClaimReceivedEndpoint(
    InterfaceId id) {
  DCHECK(runner_->RunsTasksInCurrentSequence());
  // The peer gives only ends it made itself, each once.
  if (!IsAssociatedInterfaceId(id) || IsOwnId(id))
    return ScopedInterfaceEndpointHandle();
  Endpoint* endpoint = Find(id);
  // An unclaimed entry means that messages or a close arrived ahead of the claim; it is taken over
  // with what it has queued.
  if (endpoint && endpoint->claimed)
    return ScopedInterfaceEndpointHandle();
  if (!endpoint) {
    if (endpoints_.size() >= kMaxEndpoints)
      return ScopedInterfaceEndpointHandle();
    endpoint = &endpoints_[id];
  }
  endpoint->claimed = true;
  endpoint->local_ends = 1;
  if (encountered_error_ || is_closed())
    endpoint->peer_closed = true;
  return ScopedInterfaceEndpointHandle(this, id);
}

bool MultiplexRouter::Accept(Message* message) {
  // Dispatching may drop the last outside reference to the router.
  scoped_refptr<MultiplexRouter> protect(this);
  message->set_receiving_router(this);
  const InterfaceId id = message->interface_id();
  if (id == kRouterControlInterfaceId)
    return HandleControlMessage(message);
  Endpoint* endpoint = Find(id);
  if (!endpoint) {
    if (id == kInvalidInterfaceId) {
      message->NotifyBadMessage(std::string(name_) +
                                ": a message for no interface");
      return false;
    }
    // An own end closed here already (the peer did not know yet) drops the
    // message; an end the peer made and is about to give waits to be
    // claimed.
    if (!FindOrAddUnknown(id, message, "a message for", &endpoint))
      return false;
    // Success without an endpoint means that the message is to be dropped.
    if (!endpoint)
      return true;
  }
  // Such an entry stays until the peer's close arrives, to absorb what was sent before the peer
  // learned of ours.
  if (endpoint->claimed && endpoint->local_ends == 0)
    return true;  // Closed here; dropped.
  // Direct dispatch needs an empty queue, or this message would overtake those still waiting.
  if (endpoint->sink && !endpoint->paused && endpoint->incoming.empty())
    return endpoint->sink->HandleIncomingMessage(message);
  // No drain is posted here: attaching a client or resuming does that, and a drain under way works
  // through what is added.
  return Enqueue(endpoint, message);
}

// Has three outcomes: false after reporting a bad message, true with a null endpoint for an own id
// already closed, and true with a new unclaimed endpoint for an id of the peer's.
bool MultiplexRouter::FindOrAddUnknown(InterfaceId id,
                                       Message* message,
                                       const char* what,
                                       Endpoint** endpoint) {
  *endpoint = nullptr;
  if (IsOwnId(id)) {
    // With next_id_ at 4 on side B, 0x80000003 once existed and is ignored, while 0x80000004 is
    // rejected.
    if ((id & ~kSideBInterfaceIdBit) < next_id_)
      return true;
    message->NotifyBadMessage(std::string(name_) + ": " + what +
                              " interface id " + std::to_string(id) +
                              ", which was never made");
    return false;
  }
  // Bounds the entries a peer can create just by naming new ids.
  if (endpoints_.size() >= kMaxEndpoints) {
    message->NotifyBadMessage(std::string(name_) +
                              ": too many interface endpoints");
    return false;
  }
  *endpoint = &endpoints_[id];
  return true;
}

bool MultiplexRouter::Enqueue(Endpoint* endpoint, Message* message) {
  const size_t size = message->data_num_bytes();
  // The limit is shared by the endpoints together. With a limit of 100 and 90 queued, a message of
  // 10 fits and one of 11 is rejected.
  if (queued_bytes_ + size > max_queued_bytes_) {
    message->NotifyBadMessage(std::string(name_) +
                              ": too much data queued for interfaces "
                              "nobody reads");
    return false;
  }
  // Code that takes messages out of a queue must subtract the same size again, or the budget
  // shrinks for good.
  queued_bytes_ += size;
  endpoint->incoming.push_back(std::move(*message));
  return true;
}

bool MultiplexRouter::HandleControlMessage(Message* message) {
  InterfaceId id = kInvalidInterfaceId;
  std::string error;
  if (!ReadEndpointClosed(message, name_, &id, &error)) {
    message->NotifyBadMessage(error);
    return false;
  }
  Endpoint* endpoint = Find(id);
  // Own ends both sides are done with need nothing more; the peer may close
  // an end before giving it, and whoever claims it later finds it closed.
  if (!endpoint && !FindOrAddUnknown(id, message, "close of", &endpoint))
    return false;
  if (!endpoint)
    return true;
  // While both ends are still here the peer has none that it could close.
  if (endpoint->peer_end_local) {
    message->NotifyBadMessage(std::string(name_) +
                              ": close of an end the peer does not have");
    return false;
  }
  endpoint->peer_closed = true;
  // The client hears of the close from Drain(), after the messages queued before it.
  ScheduleDrain(id);
  MaybeForget(id);
  return true;
}

void MultiplexRouter::OnPipeError() {
  scoped_refptr<MultiplexRouter> protect(this);
  // Set before anything else, so that sends and sync waits from here on are refused.
  encountered_error_ = true;
  std::vector<InterfaceId> ids;
  for (auto& [id, endpoint] : endpoints_) {
    endpoint.peer_closed = true;
    endpoint.held_outgoing.clear();
    // The ids are collected first because MaybeForget() erases from the map this loop walks.
    ids.push_back(id);
  }
  for (InterfaceId id : ids) {
    // Clients are told from posted tasks, not from within this call, and get what is already
    // queued first.
    ScheduleDrain(id);
    MaybeForget(id);
  }
  if (connection_error_handler_)
    std::move(connection_error_handler_).Run();
}

void MultiplexRouter::OnBadMessage(const std::string& error) {
  // Makes Drain() leave whatever is still queued undispatched.
  bad_message_seen_ = true;
  if (bad_message_handler_)
    bad_message_handler_.Run(error);
}

void MultiplexRouter::CloseChannel() {
  if (!connector_)
    return;
  // Both handlers are dropped first, so a deliberate close runs neither. Clients still get their
  // disconnect through OnPipeError().
  connection_error_handler_.Reset();
  bad_message_handler_.Reset();
  connector_->CloseMessagePipe();
  if (!encountered_error_)
    OnPipeError();
}

// True means written or held, not received. False leaves the message with the caller, as for a
// closed end or a broken pipe.
bool MultiplexRouter::Send(InterfaceId id, Message* message) {
  DCHECK(runner_->RunsTasksInCurrentSequence());
  Endpoint* endpoint = Find(id);
  if (encountered_error_ || is_closed() || !endpoint ||
      endpoint->local_ends == 0 || endpoint->peer_closed) {
    return false;
  }
  // Stamped before the message may be held, since FlushHeld() writes it as it is.
  message->set_interface_id(id);
  if (endpoint->peer_end_local) {
    // Goes once the peer end has gone out, right behind it.
    endpoint->held_outgoing.push_back(std::move(*message));
    return true;
  }
  return WriteToPipe(id, message);
}

// Works in two passes so that a refusal changes nothing: if the second of two ends cannot go, the
// first is still whole and in the message.
bool MultiplexRouter::PrepareEndsForSending(Message* message,
                                            std::vector<InterfaceId>* sent) {
  for (ScopedInterfaceEndpointHandle& handle :
       *message->mutable_associated_endpoints()) {
    // An end can go when this router made it and its partner is still here. One received from the
    // peer has peer_end_local false and is refused.
    Endpoint* endpoint = handle.router() == this ? Find(handle.id()) : nullptr;
    if (!endpoint || !endpoint->peer_end_local) {
      LOG(ERROR) << name_ << ": a message carries an interface end this "
                 << "channel cannot give";
      return false;
    }
  }
  for (ScopedInterfaceEndpointHandle& handle :
       *message->mutable_associated_endpoints()) {
    Endpoint* endpoint = Find(handle.id());
    endpoint->peer_end_local = false;
    // Goes from 2 to 1: the partner kept here is now the sole local end.
    endpoint->local_ends -= 1;
    sent->push_back(handle.id());
    // Released rather than reset, as a reset would run CloseEnd() on the end just given away.
    handle.Release();
  }
  message->mutable_associated_endpoints()->clear();
  return true;
}

bool MultiplexRouter::WriteToPipe(InterfaceId id, Message* message) {
  std::vector<InterfaceId> sent;
  if (!PrepareEndsForSending(message, &sent))
    return false;
  const bool written = connector_->Accept(message);
  for (InterfaceId sent_id : sent) {
    if (written) {
      // Held messages follow the message that carries their end, so the peer learns of the end
      // before it gets messages for it.
      FlushHeld(sent_id);
    } else if (Endpoint* endpoint = Find(sent_id)) {
      // The end never reached the peer.
      endpoint->peer_closed = true;
      endpoint->held_outgoing.clear();
      // The partner kept here learns through its drain that nobody is at the other side.
      ScheduleDrain(sent_id);
      MaybeForget(sent_id);
    }
  }
  return written;
}

void MultiplexRouter::FlushHeld(InterfaceId id) {
  Endpoint* endpoint = Find(id);
  if (!endpoint)
    return;
  // Moved out before writing. A held message may carry ends of its own, so WriteToPipe() can come
  // back into FlushHeld() for those.
  std::deque<Message> held = std::move(endpoint->held_outgoing);
  endpoint->held_outgoing.clear();
  for (Message& message : held) {
    // After a failed write the remaining messages are destroyed along with `held`.
    if (!WriteToPipe(id, &message))
      break;
  }
}

void MultiplexRouter::SendEndpointClosed(InterfaceId id) {
  if (encountered_error_ || is_closed())
    return;
  Message message(kEndpointClosedMessageId, 0);
  Serializer serializer(&message);
  serializer.AllocateStruct<EndpointClosed_Data>()->id = id;
  message.set_interface_id(kRouterControlInterfaceId);
  // Written to the same pipe as the interface's messages, so the peer sees the close after them.
  connector_->Accept(&message);
}

bool MultiplexRouter::SyncWait(InterfaceId id,
                               uint64_t request_id,
                               Message* response) {
  DCHECK(runner_->RunsTasksInCurrentSequence());
  Endpoint* endpoint = Find(id);
  // With the peer end still here the request is held, not sent, so waiting for a reply would never
  // end.
  if (!endpoint || endpoint->peer_end_local || endpoint->peer_closed ||
      encountered_error_ || is_closed()) {
    return false;
  }
  auto is_reply = [id, request_id](const Message& message) {
    return message.interface_id() == id &&
           message.has_flag(kMessageIsResponse) &&
           message.request_id() == request_id;
  };
  // The reply may be waiting already behind other messages. It is taken out of turn and the others
  // keep their order.
  for (auto it = endpoint->incoming.begin(); it != endpoint->incoming.end();
       ++it) {
    if (is_reply(*it)) {
      queued_bytes_ -= it->data_num_bytes();
      *response = std::move(*it);
      endpoint->incoming.erase(it);
      return true;
    }
  }
  scoped_refptr<MultiplexRouter> protect(this);
  // The second condition ends the wait when the peer closes this one interface while the pipe
  // itself stays open.
  const bool replied = connector_->SyncWaitForMessage(
      base::BindRepeating(is_reply),
      base::BindRepeating(&IsEndpointClosedFor, id), response);
  // Needed here because this reply did not pass through Accept(), which sets it otherwise.
  if (replied)
    response->set_receiving_router(this);
  return replied;
}

void MultiplexRouter::Pause(InterfaceId id) {
  // A drain in progress sees this before its next message.
  if (Endpoint* endpoint = Find(id))
    endpoint->paused = true;
}

void MultiplexRouter::Resume(InterfaceId id) {
  Endpoint* endpoint = Find(id);
  if (!endpoint || !endpoint->paused)
    return;
  endpoint->paused = false;
  ScheduleDrain(id);
}

// If one of a fresh pair is closed, local_ends drops from 2 to 1 and the other counts as
// disconnected. Closing that one too reaches 0 and sends nothing, as the peer never knew of the
// interface.
void MultiplexRouter::CloseEnd(InterfaceId id) {
  Endpoint* endpoint = Find(id);
  if (!endpoint || endpoint->local_ends == 0)
    return;
  endpoint->local_ends -= 1;
  if (endpoint->peer_end_local) {
    // The other end is here and now alone.
    endpoint->peer_end_local = false;
    endpoint->peer_closed = true;
    endpoint->held_outgoing.clear();
    ScheduleDrain(id);
  } else if (endpoint->local_ends == 0) {
    // A peer that closed first, or a dead pipe, needs no notice.
    if (!endpoint->peer_closed)
      SendEndpointClosed(id);
    endpoint->sink = nullptr;
    // Gives the budget back for messages nobody will read.
    for (const Message& message : endpoint->incoming)
      queued_bytes_ -= message.data_num_bytes();
    endpoint->incoming.clear();
  }
  MaybeForget(id);
}

void MultiplexRouter::ScheduleDrain(InterfaceId id) {
  Endpoint* endpoint = Find(id);
  // At most one task is pending for an endpoint. Without a client none is posted; AttachClient()
  // makes up for it.
  if (!endpoint || !endpoint->sink || endpoint->drain_posted)
    return;
  endpoint->drain_posted = true;
  // The weak pointer turns the task into a no-op if the router is gone by then.
  runner_->PostTask(FROM_HERE, base::BindOnce(&MultiplexRouter::Drain,
                                              weak_factory_.GetWeakPtr(), id));
}

void MultiplexRouter::Drain(InterfaceId id) {
  scoped_refptr<MultiplexRouter> protect(this);
  Endpoint* endpoint = Find(id);
  if (!endpoint)
    return;
  // Cleared before dispatching, so that calls made by the client can post the next drain.
  endpoint->drain_posted = false;
  for (int i = 0; i < kMaxDrainPerTask; ++i) {
    // Looked up again each round, since the last dispatch may have closed, paused or erased the
    // endpoint.
    endpoint = Find(id);
    if (!endpoint || !endpoint->sink || endpoint->paused)
      return;
    if (endpoint->incoming.empty()) {
      MaybeNotifyDisconnect(id);
      return;
    }
    // A bad message closes the pipe once its dispatch returns; nothing
    // after it is dispatched.
    if (bad_message_seen_ || connector_->encountered_error())
      return;
    // Taken out of the queue before dispatch, because the client may close the end and clear the
    // queue in the call.
    Message message = std::move(endpoint->incoming.front());
    endpoint->incoming.pop_front();
    queued_bytes_ -= message.data_num_bytes();
    bool accepted;
    {
      MessageDispatchContext context(&message);
      accepted = endpoint->sink->HandleIncomingMessage(&message);
    }
    // A client that reported its own error keeps it; a bare rejection gets this general text.
    if (!accepted && !message.bad_message_reported()) {
      message.NotifyBadMessage(std::string("message ") +
                               std::to_string(message.name()) +
                               " rejected by " + name_);
    }
  }
  // With 70 messages queued, the tasks dispatch 32, 32 and 6, and the third then finds the queue
  // empty and checks for a disconnect.
  ScheduleDrain(id);
}

// The notice waits for an empty queue and an unpaused client, and goes once to each client;
// AttachClient() clears the flag for the next one.
void MultiplexRouter::MaybeNotifyDisconnect(InterfaceId id) {
  Endpoint* endpoint = Find(id);
  if (!endpoint || !endpoint->sink || !endpoint->peer_closed ||
      endpoint->paused || !endpoint->incoming.empty() ||
      endpoint->disconnect_notified) {
    return;
  }
  endpoint->disconnect_notified = true;
  InterfaceEndpointSink* sink = endpoint->sink;
  // May close the end, and destroy the client.
  sink->OnConnectionError();
}

// An unclaimed entry is kept even when the peer has closed it, so that a later claim finds it
// closed.
void MultiplexRouter::MaybeForget(InterfaceId id) {
  Endpoint* endpoint = Find(id);
  if (!endpoint || !endpoint->claimed || endpoint->local_ends > 0 ||
      !endpoint->peer_closed) {
    return;
  }
  // The queued messages die with the entry, so their bytes leave the shared count first.
  for (const Message& message : endpoint->incoming)
    queued_bytes_ -= message.data_num_bytes();
  endpoints_.erase(id);
}

}  // namespace internal

ScopedInterfaceEndpointHandle::ScopedInterfaceEndpointHandle() = default;

ScopedInterfaceEndpointHandle::ScopedInterfaceEndpointHandle(
    scoped_refptr<internal::MultiplexRouter> router,
    InterfaceId id)
    : router_(std::move(router)), id_(id) {}

ScopedInterfaceEndpointHandle::ScopedInterfaceEndpointHandle(
    ScopedInterfaceEndpointHandle&& other)
    : router_(std::move(other.router_)),
      id_(std::exchange(other.id_, kInvalidInterfaceId)) {}

ScopedInterfaceEndpointHandle& ScopedInterfaceEndpointHandle::operator=(
    ScopedInterfaceEndpointHandle&& other) {
  if (this != &other) {
    // Closes the end held so far before taking over the other one.
    reset();
    router_ = std::move(other.router_);
    id_ = std::exchange(other.id_, kInvalidInterfaceId);
  }
  return *this;
}

ScopedInterfaceEndpointHandle::~ScopedInterfaceEndpointHandle() {
  reset();
}

// static
void ScopedInterfaceEndpointHandle::CreatePairOverNewPipe(
    ScopedInterfaceEndpointHandle* end0,
    ScopedInterfaceEndpointHandle* end1) {
  // Each end is the primary interface of a router of its own. The handles hold the references that
  // keep the two routers alive after this returns.
  MessagePipe pipe;
  auto router0 = base::MakeRefCounted<internal::MultiplexRouter>(
      std::move(pipe.handle0), internal::MultiplexRouter::Side::kA,
      "dedicated associated interface");
  auto router1 = base::MakeRefCounted<internal::MultiplexRouter>(
      std::move(pipe.handle1), internal::MultiplexRouter::Side::kB,
      "dedicated associated interface");
  *end0 = router0->TakePrimaryHandle();
  *end1 = router1->TakePrimaryHandle();
}

void ScopedInterfaceEndpointHandle::reset() {
  if (!router_)
    return;
  // The handle is emptied before the close, and the local reference covers the case that it held
  // the last one.
  scoped_refptr<internal::MultiplexRouter> router = std::move(router_);
  const InterfaceId id = std::exchange(id_, kInvalidInterfaceId);
  router->CloseEnd(id);
}

void ScopedInterfaceEndpointHandle::ResetWithReason(
    uint32_t custom_reason,
    const std::string& description) {
  if (!router_)
    return;
  Message message =
      internal::BuildDisconnectReasonMessage(custom_reason, description);
  // Sent ahead of the reset, after which Send() would refuse it. If sending fails, the end still
  // closes, without the reason.
  router_->Send(id_, &message);
  reset();
}

// Lets go without closing, for callers that have passed the end on and keep local_ends right
// themselves.
void ScopedInterfaceEndpointHandle::Release() {
  router_ = nullptr;
  id_ = kInvalidInterfaceId;
}

}  // namespace mojo

#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_MULTIPLEX_ROUTER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_MULTIPLEX_ROUTER_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "base/functional/callback.h"
#include "base/memory/ref_counted.h"
#include "base/memory/weak_ptr.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/connector.h"
#include "mojo/public/cpp/bindings/interface_id.h"
#include "mojo/public/cpp/bindings/lib/interface_endpoint_controller.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/scoped_interface_endpoint_handle.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace mojo {
namespace internal {

// Several interfaces on one pipe. Each message's header names the
// interface it belongs to (interface_id); the router of each end hands it
// to the endpoint of that id, so messages of one interface keep their order
// while interfaces interleave freely. One pipe per child process carries
// every interface of its frames this way (a channel).
//
// Endpoints:
// - The primary interface (id 0) exists on both ends from the start;
//   TakePrimaryHandle() gives it out once.
// - CreateEndpointHandlePair() makes a new id with both ends here; one of
//   them is then sent to the other side inside a message (a pending
//   associated remote or receiver), which claims it there. What the local
//   end sends before its peer end went out waits and follows that message.
// - Messages for an id that has no client yet (an end still pending, or
//   paused) wait in arrival order and are dispatched once a client attaches
//   or resumes, in a task of their own.
// - Closing an end tells the other one: over the pipe with a router
//   control message, or locally when both ends were here. The other end's
//   client sees a disconnect after everything sent before the close.
// - The pipe breaking (the peer process gone, or a bad message, which
//   closes the pipe) disconnects every endpoint.
//
// What the peer sends is untrusted: an id it has no business using (one of
// this side's ids that was never made, an end claimed twice), a router
// control message that does not validate, or more queued data or endpoints
// than the limits allow, are bad messages; they close the pipe.
//
// Single sequence: everything, handles and clients included, on the
// router's runner.
class MultiplexRouter : public base::RefCounted<MultiplexRouter> {
 public:
  enum class Side { kA, kB };

  // Queued messages of endpoints without a client, in bytes, and endpoints
  // of the pipe, at most; beyond that the peer is misbehaving.
  static constexpr size_t kMaxQueuedBytes = size_t{128} << 20;
  static constexpr size_t kMaxEndpoints = size_t{1} << 16;

  // `runner` defaults to the current sequence's.
  MultiplexRouter(ScopedMessagePipeHandle pipe,
                  Side side,
                  const char* name,
                  scoped_refptr<base::SequencedTaskRunner> runner = nullptr);
  MultiplexRouter(const MultiplexRouter&) = delete;
  MultiplexRouter& operator=(const MultiplexRouter&) = delete;

  // The pipe broke (peer gone or bad message); after the endpoints were
  // told.
  void set_connection_error_handler(base::OnceClosure handler) {
    connection_error_handler_ = std::move(handler);
  }
  // The limit on queued bytes (kMaxQueuedBytes unless set). A pipe whose
  // peer is trusted raises it: what that peer sends for ends not yet served
  // is the application's own data, which must wait however much there is.
  void set_max_queued_bytes(size_t bytes) { max_queued_bytes_ = bytes; }
  // Why the pipe is being closed for bad data; before the endpoints are
  // told.
  void set_bad_message_handler(
      base::RepeatingCallback<void(const std::string&)> handler) {
    bad_message_handler_ = std::move(handler);
  }

  ScopedInterfaceEndpointHandle TakePrimaryHandle();
  void CreateEndpointHandlePair(ScopedInterfaceEndpointHandle* local,
                                ScopedInterfaceEndpointHandle* remote);

  // Closes the pipe: every endpoint sees a disconnect; the handlers above
  // do not run. Queued outgoing messages are still delivered.
  void CloseChannel();
  bool encountered_error() const { return encountered_error_; }
  bool is_closed() const { return !connector_ || !connector_->is_valid(); }

  const scoped_refptr<base::SequencedTaskRunner>& task_runner() const {
    return runner_;
  }

  // --- For the bindings ---

  // The controller of a client for the end `handle` (of this router).
  static std::unique_ptr<InterfaceEndpointController> AttachClient(
      ScopedInterfaceEndpointHandle handle,
      InterfaceEndpointSink* sink);
  // The end an incoming message carried: invalid when `id` is not an end
  // the peer may give (see above), which makes the message bad.
  ScopedInterfaceEndpointHandle ClaimReceivedEndpoint(InterfaceId id);

 private:
  friend class base::RefCounted<MultiplexRouter>;
  friend class mojo::ScopedInterfaceEndpointHandle;
  class EndpointController;
  class Thunk;

  struct Endpoint {
    Endpoint();
    Endpoint(Endpoint&&);
    Endpoint& operator=(Endpoint&&);
    ~Endpoint();

    // Ends of this id held here: by handles or by a client.
    int local_ends = 0;
    // The other end is here too and has not been sent.
    bool peer_end_local = false;
    // The other end closed (or the pipe broke).
    bool peer_closed = false;
    // Made by an incoming message of the peer (not claimed yet) or claimed.
    bool claimed = false;
    bool paused = false;
    bool drain_posted = false;
    bool disconnect_notified = false;
    InterfaceEndpointSink* sink = nullptr;
    // Arrived, not dispatched yet.
    std::deque<Message> incoming;
    // Sent by the local end while its peer end is still here.
    std::deque<Message> held_outgoing;
  };

  ~MultiplexRouter();

  bool IsOwnId(InterfaceId id) const;
  Endpoint* Find(InterfaceId id);

  // From the pipe.
  bool Accept(Message* message);
  bool HandleControlMessage(Message* message);
  // For an id without an endpoint: an own one that is gone already gives
  // true and no endpoint; one the peer made gets a new endpoint; false (the
  // message reported as bad) for an own one never made or past the limit.
  bool FindOrAddUnknown(InterfaceId id,
                        Message* message,
                        const char* what,
                        Endpoint** endpoint);
  void OnPipeError();
  void OnBadMessage(const std::string& error);

  // From endpoint controllers.
  bool Send(InterfaceId id, Message* message);
  bool SyncWait(InterfaceId id, uint64_t request_id, Message* response);
  void Pause(InterfaceId id);
  void Resume(InterfaceId id);
  void DetachClient(InterfaceId id);

  // From handles.
  void CloseEnd(InterfaceId id);

  // The message's own ends (pending associated remotes and receivers) go to
  // the peer; false when one of them cannot (another router's, an end
  // already sent or closed).
  bool PrepareEndsForSending(Message* message, std::vector<InterfaceId>* sent);
  void FlushHeld(InterfaceId id);
  bool WriteToPipe(InterfaceId id, Message* message);
  void SendEndpointClosed(InterfaceId id);

  void ScheduleDrain(InterfaceId id);
  void Drain(InterfaceId id);
  // Tells the endpoint's client of the disconnect once nothing it should
  // see first is queued; forgets endpoints nobody holds any more.
  void MaybeNotifyDisconnect(InterfaceId id);
  void MaybeForget(InterfaceId id);
  bool Enqueue(Endpoint* endpoint, Message* message);

  const Side side_;
  const char* const name_;
  scoped_refptr<base::SequencedTaskRunner> runner_;
  std::unique_ptr<Connector> connector_;
  std::unique_ptr<Thunk> thunk_;
  std::map<InterfaceId, Endpoint> endpoints_;
  InterfaceId next_id_ = 1;
  bool primary_taken_ = false;
  bool encountered_error_ = false;
  bool bad_message_seen_ = false;
  size_t queued_bytes_ = 0;
  size_t max_queued_bytes_ = kMaxQueuedBytes;
  base::OnceClosure connection_error_handler_;
  base::RepeatingCallback<void(const std::string&)> bad_message_handler_;

  base::WeakPtrFactory<MultiplexRouter> weak_factory_{this};
};

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_MULTIPLEX_ROUTER_H_

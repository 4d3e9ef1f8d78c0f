#ifndef MOJO_PUBLIC_CPP_BINDINGS_CONNECTOR_H_
#define MOJO_PUBLIC_CPP_BINDINGS_CONNECTOR_H_

#include <stdint.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/system/lib/message_pipe_endpoint.h"
#include "mojo/public/cpp/system/lib/message_transport.h"
#include "mojo/public/cpp/system/message_pipe.h"

#include <glib.h>

namespace mojo {

namespace internal {
class FdWatcher;
}

// Sends and receives the messages of one pipe end on one sequence.
//
// Incoming messages are read when the pipe is readable and handed, one per
// call and each inside a task of the sequence's runner, to the incoming
// receiver (or, with set_dispatch_when_readable(), straight from the
// readiness notification). A receiver that returns false rejects the message:
// it is reported as bad and the pipe is closed. When the peer closes (or a bad
// message is seen) the pipe is closed and the connection error handler runs
// once, after every message that arrived before the close has been
// dispatched.
//
// While paused, nothing is read: messages wait in the pipe, in order, and a
// peer close is noticed only after resuming.
//
// Sending never blocks: what the peer's buffer cannot take yet is queued
// and written as the peer reads. Sending to a closed peer drops the
// message once what the peer left has been read (it may have been a relay
// handing the pipe over); the close itself is reported by the reading side.
// The pipe's end, its queue and the hand-over of the pipe are the
// endpoint's (see message_pipe_endpoint.h).
//
// Must be created and used on a thread whose task runner runs on a GLib
// main context (the main thread, a base::Thread); with MULTI_THREADED_SEND
// Accept() may also be called from other threads.
class Connector : public MessageReceiver {
 public:
  enum ConnectorConfig {
    SINGLE_THREADED_SEND,
    MULTI_THREADED_SEND,
  };
  // A connector used on its own carries a message port, whose peer may
  // hand the pipe over (kAccepted); the pipes of interfaces refuse.
  using HandOver = internal::MessagePipeEndpoint::HandOver;

  // `runner` defaults to the current sequence's.
  Connector(ScopedMessagePipeHandle message_pipe,
            ConnectorConfig config,
            scoped_refptr<base::SequencedTaskRunner> runner = nullptr,
            const char* interface_name = "unknown interface",
            HandOver hand_over = HandOver::kAccepted);
  Connector(const Connector&) = delete;
  Connector& operator=(const Connector&) = delete;
  // Closes the pipe; queued outgoing messages are still delivered.
  ~Connector() override;

  void set_incoming_receiver(MessageReceiver* receiver) {
    incoming_receiver_ = receiver;
  }
  void set_connection_error_handler(base::OnceClosure handler) {
    connection_error_handler_ = std::move(handler);
  }
  // Told why, just before the pipe is closed for malformed data or a
  // message reported as bad; the connection error handler still runs.
  void set_bad_message_handler(
      base::RepeatingCallback<void(const std::string&)> handler) {
    on_bad_message_ = std::move(handler);
  }
  // Dispatches what the pipe holds as soon as it is readable, without a
  // task around each batch: one loop pass per wake-up instead of two. Only
  // for receivers that need nothing run after a task (their script
  // callbacks close their own callback scope). Inside nested loops, or
  // inside a running task, messages still wait for a task as usual.
  void set_dispatch_when_readable(bool enabled) {
    dispatch_when_readable_ = enabled;
  }

  // Sends the message (its bytes and handles are taken). False when the pipe
  // is closed or broken, or the message exceeds the transport's limits
  // (internal::kMaxMessageBytes, internal::kMaxHandlesPerMessage). A peer
  // that closed is not reported here but by the reading side.
  bool Accept(Message* message) override;

  bool encountered_error() const { return error_.load(); }
  // Whether a pipe is held.
  bool is_valid() const;
  MessagePipeHandle handle() const { return endpoint_.handle(); }

  // Closes the pipe without running the error handler. Queued outgoing
  // messages are delivered first.
  void CloseMessagePipe();
  // Stops watching and gives the pipe back, with everything not yet read
  // still in it. When queued outgoing messages do not all fit into the pipe
  // now, or messages were read from it but not dispatched (only after a
  // synchronous wait), the pipe given back is a fresh one, relayed to the
  // old one by a thread that delivers those first and then hands the old
  // pipe over to whoever reads the fresh one; this never waits for the
  // peer.
  ScopedMessagePipeHandle PassMessagePipe();
  // Closes the pipe and runs the error handler.
  void RaiseError();

  // Reads and dispatches at once everything the pipe already holds: what a
  // peer that is going away sent before it went. Stops at a pause, when
  // nothing more is readable, or at the pipe's end (which is handled as
  // usual). False when `this` was destroyed or closed meanwhile.
  bool DispatchAllReadable();
  // Writes every queued outgoing message now, waiting while the peer's side
  // is full; they are dropped only when the peer is gone.
  void FlushOutgoingBlocking();

  void PauseIncomingMethodCallProcessing();
  void ResumeIncomingMethodCallProcessing();
  bool paused() const { return paused_; }

  // Blocks until one message has arrived and dispatches it. False when the
  // pipe is closed or broken (the error handler then runs later).
  bool WaitForIncomingMessage();

  // Blocks, reading only this pipe, until the response to `request_id`
  // arrives; other messages read meanwhile are queued and dispatched later
  // in order. False when the pipe closes first.
  bool SyncWaitForResponse(uint64_t request_id, Message* response);

  // The same for any message that `matches` picks (it is taken out).
  // `stop`, when given, ends the wait (false) at a message that makes the
  // wait pointless; that message stays queued in its place. Nothing is
  // dispatched meanwhile.
  using MessagePredicate = base::RepeatingCallback<bool(const Message&)>;
  bool SyncWaitForMessage(const MessagePredicate& matches,
                          const MessagePredicate& stop,
                          Message* out);

  const char* interface_name() const { return interface_name_; }
  const scoped_refptr<base::SequencedTaskRunner>& task_runner() const {
    return runner_;
  }

 private:
  enum class ReadOutcome { kMessage, kNone, kClosed, kBad };

  void StartWatching();
  void UpdateWatch();
  void OnFdReady(GIOCondition condition);
  void ScheduleReadTask();
  void ReadAndDispatchTask();
  // Up to a budget of messages; false when `this` may be gone (destroyed,
  // or closed with its error handler run).
  bool ReadAndDispatch();
  // Whether a dispatch right now would run where a top-level task would.
  static bool CanDispatchOutsideTask();
  // The next message to dispatch: one queued by a synchronous wait first,
  // else one read from the pipe.
  ReadOutcome NextMessage(Message* message);
  ReadOutcome ReadOne(Message* message);
  // Makes a message of what came out of the pipe; kBad (reported) for a
  // malformed header.
  ReadOutcome ToMessage(std::vector<uint8_t> bytes,
                        std::vector<base::ScopedFD> fds,
                        Message* message);
  // False when this connector was destroyed or closed during the dispatch.
  bool Dispatch(Message* message);
  void OnBadMessage(const std::string& error);
  // Logs malformed data (or a bad message) and tells the owner.
  void NoteBadMessage(const std::string& error);
  void HandlePendingError();
  void PostPendingError();
  void HandleError();
  // Flushes what it can and waits for the pipe to become readable.
  void BlockUntilReadable();
  // Stops everything; gives back the pipe.
  ScopedMessagePipeHandle Shutdown();
  // After a read: the watch follows the endpoint's descriptor, which a
  // hand-over changes, and what the read queued for the peer gets written.
  void FollowEndpoint();
  // The peer went while sends were under way: what it left is read now,
  // paused or not, and queued (see MessagePipeEndpoint::ReadLeftovers).
  void ReadLeftovers();
  // Messages read but not dispatched, for the transport.
  std::deque<internal::OutgoingMessage> TakeIncomingQueue();

  const ConnectorConfig config_;
  scoped_refptr<base::SequencedTaskRunner> runner_;
  const char* const interface_name_;

  // The pipe's end; sends may come from other threads with
  // MULTI_THREADED_SEND.
  internal::MessagePipeEndpoint endpoint_;
  std::atomic<bool> error_{false};

  std::unique_ptr<internal::FdWatcher> watcher_;
  std::deque<Message> incoming_queue_;
  MessageReceiver* incoming_receiver_ = nullptr;
  base::OnceClosure connection_error_handler_;
  base::RepeatingCallback<void(const std::string&)> on_bad_message_;
  // Given to every message read; made on the first.
  base::RepeatingCallback<void(const std::string&)> bad_message_handler_;

  bool paused_ = false;
  bool read_task_posted_ = false;
  bool dispatch_when_readable_ = false;
  bool pending_error_ = false;
  int dispatch_depth_ = 0;

  base::WeakPtrFactory<Connector> weak_factory_{this};
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_CONNECTOR_H_

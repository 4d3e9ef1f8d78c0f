/*
 * Moves messages over one pipe descriptor, queueing what cannot be written yet and replacing the
 * descriptor when a relay bows out. A send goes straight to the pipe, into outgoing_, or into
 * after_switch_, depending on whether the peer has closed under a send or a switch is under way.
 * Reading drives the state changes: ReadNext() takes a switch frame, and the relay's later close
 * makes CompleteSwitch() install the relayed pipe and merge both queues. lock_ covers the queues
 * and flags shared with sending threads, while reader_ belongs to the owner's thread. Letting go
 * empties this object's handle and passes unfinished work to helpers.
 */
#include "mojo/public/cpp/system/lib/message_pipe_endpoint.h"

#include <poll.h>

#include <utility>

#include "base/logging.h"
#include "mojo/public/cpp/system/lib/message_pipe_relay.h"

namespace mojo {
namespace internal {

// NewReader() reads hand_over_ while the members are being initialised, so hand_over_ has to stay
// declared ahead of reader_. Only the pointer `name` is kept, so the string must outlive the
// endpoint.
MessagePipeEndpoint::MessagePipeEndpoint(ScopedMessagePipeHandle pipe,
                                         HandOver hand_over,
                                         const char* name)
    : hand_over_(hand_over),
      name_(name),
      handle_(std::move(pipe)),
      reader_(NewReader()) {}

MessagePipeEndpoint::~MessagePipeEndpoint() = default;

MessagePipeEndpoint::ReceivedMessage::ReceivedMessage() = default;
MessagePipeEndpoint::ReceivedMessage::ReceivedMessage(ReceivedMessage&&) =
    default;
MessagePipeEndpoint::ReceivedMessage&
MessagePipeEndpoint::ReceivedMessage::operator=(ReceivedMessage&&) = default;
MessagePipeEndpoint::ReceivedMessage::~ReceivedMessage() = default;

// Also used after a switch, so the relayed pipe is read under the same hand-over rule and may
// offer a switch of its own.
MessageReader MessagePipeEndpoint::NewReader() const {
  MessageReader reader;
  reader.set_accept_control(accepts_hand_over());
  return reader;
}

bool MessagePipeEndpoint::is_valid() const {
  std::lock_guard<std::mutex> guard(lock_);
  return handle_.is_valid();
}

MessagePipeHandle MessagePipeEndpoint::handle() const {
  std::lock_guard<std::mutex> guard(lock_);
  return handle_.get();
}

// The order of the checks matters: the size limits come before any queueing, so an oversized
// message never sits in a queue, and a pending switch is tested before send_blocked_, so that new
// messages stay behind the marker.
MessagePipeEndpoint::SendResult MessagePipeEndpoint::Send(
    OutgoingMessage message,
    size_t num_bytes,
    size_t num_handles) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!handle_.is_valid())
    return SendResult::kClosed;
  if (drop_writes_)
    return SendResult::kSent;
  if (num_handles > kMaxHandlesPerMessage || num_bytes > kMaxMessageBytes) {
    LOG(ERROR) << "message of " << num_bytes << " bytes and " << num_handles
               << " handles is too large for " << name_ << "; dropped";
    return SendResult::kTooLarge;
  }
  if (switch_pending()) {
    after_switch_.push_back(std::move(message));
    return SendResult::kSent;
  }
  if (send_blocked_) {
    outgoing_.push_back(std::move(message));
    return SendResult::kSent;
  }
  // A direct write is allowed only with an empty queue; otherwise this message would overtake
  // earlier ones.
  if (outgoing_.empty()) {
    switch (message.Send(handle_.get().value())) {
      case OutgoingMessage::Result::kDone:
        return SendResult::kSent;
      case OutgoingMessage::Result::kWouldBlock:
        break;
      case OutgoingMessage::Result::kPeerClosed:
        // Kept, not dropped: if a switch turns up among the unread data, CompleteSwitch() sends
        // this message into the relayed pipe, and if none does, SettleBlockedSends() discards it.
        // Watching for writability would not help, hence kSent.
        outgoing_.push_back(std::move(message));
        BlockSendsLocked();
        return SendResult::kSent;
      case OutgoingMessage::Result::kError:
        drop_writes_ = true;
        return SendResult::kSent;
    }
  }
  // Reached when the pipe is full or others are already waiting.
  outgoing_.push_back(std::move(message));
  return SendResult::kQueued;
}

void MessagePipeEndpoint::Flush() {
  std::lock_guard<std::mutex> guard(lock_);
  FlushLocked();
}

// A message leaves the queue only once it is completely written, so one that would block stays at
// the front and the order holds.
void MessagePipeEndpoint::FlushLocked() {
  while (!send_blocked_ && !outgoing_.empty() && handle_.is_valid()) {
    switch (outgoing_.front().Send(handle_.get().value())) {
      case OutgoingMessage::Result::kDone:
        outgoing_.pop_front();
        break;
      case OutgoingMessage::Result::kWouldBlock:
        return;
      case OutgoingMessage::Result::kPeerClosed:
        BlockSendsLocked();
        return;
      case OutgoingMessage::Result::kError:
        drop_writes_ = true;
        outgoing_.clear();
        return;
    }
  }
}

// The handler runs under lock_, which is not recursive: calling Send(), Flush() or sends_blocked()
// directly from it would deadlock. The early return keeps it to one run per blocking.
void MessagePipeEndpoint::BlockSendsLocked() {
  if (send_blocked_)
    return;
  send_blocked_ = true;
  if (sends_blocked_handler_)
    sends_blocked_handler_.Run();
}

// lock_ is held during the waits too, so a Send() from another thread stalls for as long as this
// call does.
void MessagePipeEndpoint::FlushBlocking() {
  std::lock_guard<std::mutex> guard(lock_);
  for (;;) {
    FlushLocked();
    if (outgoing_.empty() || !handle_.is_valid())
      return;
    if (!(WaitForDescriptor(handle_.get().value(), POLLOUT) & POLLOUT)) {
      outgoing_.clear();
      return;
    }
  }
}

bool MessagePipeEndpoint::WantsToWrite() const {
  std::lock_guard<std::mutex> guard(lock_);
  return handle_.is_valid() && !outgoing_.empty() && !send_blocked_;
}

void MessagePipeEndpoint::DropOutgoing() {
  std::lock_guard<std::mutex> guard(lock_);
  outgoing_.clear();
}

bool MessagePipeEndpoint::sends_blocked() const {
  std::lock_guard<std::mutex> guard(lock_);
  return send_blocked_;
}

MessagePipeEndpoint::ReadResult MessagePipeEndpoint::Read(
    std::vector<uint8_t>* bytes,
    std::vector<base::ScopedFD>* fds,
    std::string* error) {
  return ReadNext(bytes, fds, /*stop_at_switch=*/false, error);
}

// If an earlier read already saw the end, the loop is skipped and the waiting sends are settled at
// once.
bool MessagePipeEndpoint::ReadLeftovers(std::vector<ReceivedMessage>* out,
                                        std::string* error) {
  // The peer is gone, so what it left is finite; only the relayed pipe, once
  // switched to, is not read ahead.
  while (sends_blocked() && !peer_closed_) {
    ReceivedMessage message;
    const ReadResult result = ReadNext(&message.bytes, &message.fds,
                                       /*stop_at_switch=*/true, error);
    if (result == ReadResult::kBad)
      return false;
    if (result != ReadResult::kMessage)
      break;
    out->push_back(std::move(message));
  }
  SettleBlockedSends();
  return true;
}

// Whatever is read lands in local buffers and is lost, so call this only while
// MustReadWhilePaused() is true. Stopping at the switch keeps the first messages of the relayed
// pipe from being swallowed here.
bool MessagePipeEndpoint::ReadWhilePaused(std::string* error) {
  std::vector<uint8_t> bytes;
  std::vector<base::ScopedFD> fds;
  return ReadNext(&bytes, &fds, /*stop_at_switch=*/true, error) !=
         ReadResult::kBad;
}

MessagePipeEndpoint::ReadResult MessagePipeEndpoint::ReadNext(
    std::vector<uint8_t>* bytes,
    std::vector<base::ScopedFD>* fds,
    bool stop_at_switch,
    std::string* error) {
  for (;;) {
    std::string reader_error;
    switch (reader_.Read(handle_.get().value(), bytes, fds, &reader_error)) {
      case MessageReader::Result::kMessage:
        // After its offer a relay may only close; a message now would have no defined place
        // relative to the relayed pipe's messages.
        if (switch_pending()) {
          *error = std::string("message after a switch on a pipe of ") + name_;
          return ReadResult::kBad;
        }
        return ReadResult::kMessage;
      case MessageReader::Result::kControl:
        if (!HandleControlFrame(*bytes, std::move(*fds))) {
          *error =
              std::string("unexpected control frame on a pipe of ") + name_;
          return ReadResult::kBad;
        }
        // The caller's buffers were used for the control frame; without this its byte would still
        // be there if the loop ends with kNone.
        bytes->clear();
        fds->clear();
        break;
      case MessageReader::Result::kWouldBlock:
        return ReadResult::kNone;
      case MessageReader::Result::kPeerClosed:
        // A close means two things: with a switch pending it is the relay finishing, and reading
        // goes on over the new descriptor; otherwise it is the real end.
        if (switch_pending()) {
          CompleteSwitch();
          if (stop_at_switch)
            return ReadResult::kNone;
          break;
        }
        peer_closed_ = true;
        {
          // What waited for a peer that went is moot.
          std::lock_guard<std::mutex> guard(lock_);
          if (send_blocked_) {
            send_blocked_ = false;
            drop_writes_ = true;
            outgoing_.clear();
          }
        }
        return ReadResult::kClosed;
      case MessageReader::Result::kError:
        *error = std::string("malformed data on a pipe of ") + name_ + ": " +
                 reader_error;
        return ReadResult::kBad;
    }
  }
}

bool MessagePipeEndpoint::HandleControlFrame(const std::vector<uint8_t>& bytes,
                                             std::vector<base::ScopedFD> fds) {
  // Only relays take markers; a connector takes switches, each with the
  // relayed pipe, one at a time.
  if (bytes.size() != 1 ||
      static_cast<ControlKind>(bytes[0]) != ControlKind::kSwitch ||
      switch_pending() || fds.size() != 1) {
    return false;
  }
  // The marker is queued and switch_pipe_ set under one lock, so each concurrent send falls
  // clearly on one side: before the marker in outgoing_, or after it in after_switch_.
  std::lock_guard<std::mutex> guard(lock_);
  if (!drop_writes_) {
    // A relay already gone leaves it unsent; the switch ends at its close.
    outgoing_.push_back(OutgoingMessage::Control(ControlKind::kMarker, {}));
    FlushLocked();
    // Reading queued something the owner did not send, so it must learn through TakeWriteWanted()
    // to watch for writability.
    write_wanted_ = !outgoing_.empty() && !send_blocked_;
  }
  switch_pipe_ = std::move(fds[0]);
  return true;
}

// Example: with outgoing_ holding A (partly written), B and the marker, and after_switch_ holding
// C, the relayed pipe gets B, then C. A cannot be resumed on another pipe, and the marker was
// meant for the relay alone.
void MessagePipeEndpoint::CompleteSwitch() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Sends the relay's end refused (it went, its process exiting) go into
    // the relayed pipe first; one it took part of is lost with it.
    std::deque<OutgoingMessage> queue;
    for (OutgoingMessage& message : outgoing_) {
      if (message.started()) {
        LOG(ERROR) << "a relay of a pipe of " << name_
                   << " ended in the middle of a message sent through it";
      } else if (!message.is_control()) {
        queue.push_back(std::move(message));
      }
    }
    for (OutgoingMessage& message : after_switch_)
      queue.push_back(std::move(message));
    // Releasing switch_pipe_ also ends switch_pending(), so later sends use the normal path again.
    handle_ =
        ScopedMessagePipeHandle(MessagePipeHandle(switch_pipe_.release()));
    outgoing_ = std::move(queue);
    after_switch_.clear();
    send_blocked_ = false;
    // A write error on the relay's pipe says nothing about the relayed one.
    drop_writes_ = false;
    FlushLocked();
    write_wanted_ = !outgoing_.empty() && !send_blocked_;
  }
  reader_ = NewReader();
}

void MessagePipeEndpoint::SettleBlockedSends() {
  std::lock_guard<std::mutex> guard(lock_);
  if (send_blocked_ && !switch_pending()) {
    // The end, and no switch before it: as for any peer that went.
    send_blocked_ = false;
    drop_writes_ = true;
    outgoing_.clear();
  }
}

void MessagePipeEndpoint::WaitUntilReadable() {
  bool has_outgoing;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A request waited on may still sit in the outgoing queue.
    FlushLocked();
    has_outgoing = !outgoing_.empty();
  }
  // The wait is outside the lock so that other threads can send meanwhile. With POLLOUT requested
  // it can also end because the pipe takes writes, so a return does not prove that a message is
  // there.
  WaitForDescriptor(handle_.get().value(),
                    POLLIN | (has_outgoing ? POLLOUT : 0));
}

ScopedMessagePipeHandle MessagePipeEndpoint::Reset() {
  std::lock_guard<std::mutex> guard(lock_);
  send_blocked_ = false;
  switch_pipe_.reset();
  after_switch_.clear();
  // Moving out leaves handle_ invalid, so later sends return kClosed.
  return std::move(handle_);
}

ScopedMessagePipeHandle MessagePipeEndpoint::TakePipeAndQueue(
    std::deque<OutgoingMessage>* queue) {
  std::lock_guard<std::mutex> guard(lock_);
  FlushLocked();
  *queue = std::move(outgoing_);
  outgoing_.clear();
  return std::move(handle_);
}

// The two queues stay apart because they go to different pipes: outgoing_, which may still hold
// the marker, to the relay, and after_switch_ to the relayed pipe. Everything is moved out under
// the lock, which leaves this endpoint without a pipe or a pending switch before the helper is
// called.
ScopedMessagePipeHandle MessagePipeEndpoint::FinishSwitchInBackground(
    std::deque<OutgoingMessage>* to_owner) {
  base::ScopedFD relay_pipe;
  base::ScopedFD relayed;
  std::deque<OutgoingMessage> to_relay;
  std::deque<OutgoingMessage> to_relayed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    relay_pipe.reset(handle_.release().value());
    relayed = std::move(switch_pipe_);
    to_relay = std::move(outgoing_);
    outgoing_.clear();
    to_relayed = std::move(after_switch_);
    after_switch_.clear();
  }
  base::ScopedFD handed_on;
  if (FinishSwitchThroughRelay(std::move(relay_pipe), std::move(to_relay),
                               std::move(relayed), std::move(to_relayed),
                               to_owner, to_owner ? &handed_on : nullptr)) {
    return ScopedMessagePipeHandle(MessagePipeHandle(handed_on.release()));
  }
  LOG(ERROR) << "no thread left to finish handing over a pipe of " << name_
             << "; what was sent meanwhile is lost";
  return ScopedMessagePipeHandle();
}

void MessagePipeEndpoint::Close() {
  if (switch_pending()) {
    FinishSwitchInBackground(nullptr);
    return;
  }
  std::deque<OutgoingMessage> queue;
  ScopedMessagePipeHandle pipe = TakePipeAndQueue(&queue);
  // With nothing queued, the local `pipe` closes the descriptor on return. Closing an endpoint
  // that has no pipe also ends here.
  if (!pipe.is_valid() || queue.empty())
    return;
  if (!FlushAndCloseInBackground(base::ScopedFD(pipe.release().value()),
                                 std::move(queue), std::move(reader_),
                                 accepts_hand_over())) {
    LOG(ERROR) << "no thread left to finish writing to a closed pipe of "
               << name_ << "; what it still had queued is lost";
  }
}

// `unread` is older than anything still in the pipe, so it has to travel ahead on each path that
// relays.
ScopedMessagePipeHandle MessagePipeEndpoint::PassPipe(
    std::deque<OutgoingMessage> unread) {
  if (switch_pending())
    return FinishSwitchInBackground(&unread);
  std::deque<OutgoingMessage> to_pipe;
  ScopedMessagePipeHandle pipe = TakePipeAndQueue(&to_pipe);
  if (!pipe.is_valid() ||
      (to_pipe.empty() && unread.empty() && !reader_.has_partial_message())) {
    return pipe;
  }

  // The pipe cannot go as it is: the new owner would overtake what waits
  // for the peer, or would start reading in the middle of a message.
  base::ScopedFD fd(pipe.release().value());
  // Passed by pointer because the fallback below still needs the descriptor and the queues if no
  // relay can be started.
  base::ScopedFD handed_on = StartMessagePipeRelay(
      &fd, &to_pipe, &unread, &reader_, accepts_hand_over());
  if (handed_on.is_valid())
    return ScopedMessagePipeHandle(MessagePipeHandle(handed_on.release()));
  // Out of descriptors or threads: the pipe goes as it is, once the peer
  // has taken what waits for it.
  LOG(ERROR) << "cannot relay a pipe of " << name_
             << " that is handed on; waiting for its peer to read";
  if (!unread.empty() || reader_.has_partial_message()) {
    LOG(WARNING) << "messages read from a pipe of " << name_
                 << " are dropped as the pipe is passed on";
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    // FlushBlocking() works on handle_ and outgoing_, so both are put back before it runs.
    handle_ = ScopedMessagePipeHandle(MessagePipeHandle(fd.release()));
    outgoing_ = std::move(to_pipe);
  }
  FlushBlocking();
  return Reset();
}

}  // namespace internal
}  // namespace mojo

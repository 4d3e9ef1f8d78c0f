#ifndef MOJO_PUBLIC_CPP_SYSTEM_LIB_MESSAGE_PIPE_ENDPOINT_H_
#define MOJO_PUBLIC_CPP_SYSTEM_LIB_MESSAGE_PIPE_ENDPOINT_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/files/scoped_file.h"
#include "base/functional/callback.h"
#include "mojo/public/cpp/system/lib/message_transport.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace mojo {
namespace internal {

// One end of a message pipe as its owner (a connector) uses it: messages
// out, through a queue for what the peer's side cannot take yet, and
// messages in, reassembled from datagrams; plus the hand-over of the pipe.
//
// Hand-over. An owner that lets go of the pipe while messages still wait
// either way gets it relayed (see message_pipe_relay.h); once the backlog is
// gone the relay offers the pipe itself back with a switch frame. Reading
// one, this end answers with a marker behind what it sent so far, holds
// what it sends next, reads on until the relay closes and then carries on
// over the relayed pipe. None of that reaches the owner: Read() returns
// messages, nothing else.
//
// Only pipes whose peer may legitimately hand them over, those of message
// ports (their ends travel between processes), take switch frames
// (HandOver::kAccepted). On any other pipe, and for any other control frame,
// a control frame is malformed data: a bad message. Their relays never
// offer a switch and last as long as both sides do.
//
// Threads: the owner's thread does everything, except that Send() and the
// send-side accessors may be called from other threads too.
class MessagePipeEndpoint {
 public:
  enum class HandOver { kAccepted, kRefused };

  enum class SendResult {
    // Written, queued behind a switch or a gone peer, or dropped because
    // the pipe broke: nothing for the owner to do.
    kSent,
    // Waits in the queue: the owner watches for writability.
    kQueued,
    // Beyond the transport's limits; logged and not sent.
    kTooLarge,
    kClosed,
  };

  enum class ReadResult { kMessage, kNone, kClosed, kBad };

  // A message as it came out of the pipe.
  struct ReceivedMessage {
    ReceivedMessage();
    ReceivedMessage(ReceivedMessage&&);
    ReceivedMessage& operator=(ReceivedMessage&&);
    ~ReceivedMessage();

    std::vector<uint8_t> bytes;
    std::vector<base::ScopedFD> fds;
  };

  MessagePipeEndpoint(ScopedMessagePipeHandle pipe,
                      HandOver hand_over,
                      const char* name);
  MessagePipeEndpoint(const MessagePipeEndpoint&) = delete;
  MessagePipeEndpoint& operator=(const MessagePipeEndpoint&) = delete;
  ~MessagePipeEndpoint();

  // Run, on the sending thread and with the send lock held, when a send
  // finds the peer gone: the owner then has ReadLeftovers() run on its
  // thread. Sends wait meanwhile (the peer may have been a relay whose
  // switch is still in the pipe).
  void set_sends_blocked_handler(base::RepeatingClosure handler) {
    sends_blocked_handler_ = std::move(handler);
  }

  bool is_valid() const;
  // The same without the send lock: the owner's thread is the only one that
  // replaces the pipe.
  bool has_pipe() const { return handle_.is_valid(); }
  MessagePipeHandle handle() const;
  // The descriptor to watch; it changes when a switch completes. -1 when
  // there is no pipe. Owner's thread.
  int fd() const { return handle_.is_valid() ? handle_.get().value() : -1; }
  bool accepts_hand_over() const { return hand_over_ == HandOver::kAccepted; }

  // --- Sending ---

  // `num_bytes` and `num_handles` are the message's, for the limits.
  SendResult Send(OutgoingMessage message,
                  size_t num_bytes,
                  size_t num_handles);
  // Writes what the peer's side takes now.
  void Flush();
  // Writes everything queued, waiting while the peer's side is full;
  // dropped only when the peer is gone.
  void FlushBlocking();
  // Queued messages wait for the pipe to become writable.
  bool WantsToWrite() const;
  // The peer is gone or misbehaved: what waits for it is moot.
  void DropOutgoing();
  bool sends_blocked() const;

  // --- Reading (owner's thread) ---

  // The next message, without blocking. Control frames are taken here.
  // kBad: the data is malformed or breaks the hand-over; `error` says so,
  // and the pipe is not to be read on.
  ReadResult Read(std::vector<uint8_t>* bytes,
                  std::vector<base::ScopedFD>* fds,
                  std::string* error);
  bool peer_closed() const { return peer_closed_; }
  // Whether a read queued something for the peer (the hand-over's answer)
  // that waits for writability; cleared by the call.
  bool TakeWriteWanted() { return std::exchange(write_wanted_, false); }
  // After the peer went under a send: everything it left, up to its end (or
  // up to a switch it offered, which then completes), goes into `out`; the
  // waiting sends then go into the relayed pipe, or are dropped when the
  // peer simply went. False, with `error` set, for malformed data.
  bool ReadLeftovers(std::vector<ReceivedMessage>* out, std::string* error);
  // Whether the pipe must be read even while its owner does not read
  // messages: a hand-over under way finishes by itself (only the relay's
  // end can come).
  bool MustReadWhilePaused() const { return switch_pending(); }
  // That reading; false, with `error` set, for anything else that came.
  bool ReadWhilePaused(std::string* error);
  // Flushes what it can and blocks until the pipe is readable.
  void WaitUntilReadable();

  // --- Letting go (owner's thread) ---

  // Gives the pipe back as it is; nothing queued is written any more.
  ScopedMessagePipeHandle Reset();
  // Closes the pipe. Queued sends, and a switch under way, are finished by a
  // helper thread, so that closing never blocks (the peer may be this very
  // thread).
  void Close();
  // Gives the pipe to a new owner, `unread` (messages read but not handed to
  // the old owner) reaching it first. When the pipe cannot go as it is
  // (sends wait, messages were read, a message is half read, a switch is
  // under way) the new owner gets a fresh pipe relayed to this one.
  ScopedMessagePipeHandle PassPipe(std::deque<OutgoingMessage> unread);

 private:
  // Between a relay's switch offer and its close.
  bool switch_pending() const { return switch_pipe_.is_valid(); }
  // With `stop_at_switch` a switch that completes ends the read (kNone)
  // instead of reading on from the relayed pipe.
  ReadResult ReadNext(std::vector<uint8_t>* bytes,
                      std::vector<base::ScopedFD>* fds,
                      bool stop_at_switch,
                      std::string* error);
  // Without a switch among a gone peer's leftovers it was the end: the
  // waiting sends are dropped.
  void SettleBlockedSends();
  // With lock_ held.
  void FlushLocked();
  void BlockSendsLocked();
  // A relay offered the pipe it relays: the marker goes out behind what is
  // queued, and sends wait until the relay has closed its pipe.
  bool HandleControlFrame(const std::vector<uint8_t>& bytes,
                          std::vector<base::ScopedFD> fds);
  // The relay is done: its pipe is dropped for the relayed one.
  void CompleteSwitch();
  // Passed on (with `to_owner`) or closed (null) while a switch waits: a
  // helper thread finishes it. Returns the new owner's end.
  ScopedMessagePipeHandle FinishSwitchInBackground(
      std::deque<OutgoingMessage>* to_owner);
  // The pipe, with what the pipe does not take of the queue now.
  ScopedMessagePipeHandle TakePipeAndQueue(std::deque<OutgoingMessage>* queue);
  MessageReader NewReader() const;

  const HandOver hand_over_;
  const char* const name_;
  base::RepeatingClosure sends_blocked_handler_;

  // Everything touching the handle or the outgoing queue holds this lock.
  mutable std::mutex lock_;
  ScopedMessagePipeHandle handle_;
  std::deque<OutgoingMessage> outgoing_;
  // The peer closed under a send; sends wait (in outgoing_) for the reading
  // side to tell a relay's switch from the end.
  bool send_blocked_ = false;
  // Between a relay's switch offer and its close: the relayed pipe, and
  // what is sent meanwhile, for that pipe.
  base::ScopedFD switch_pipe_;
  std::deque<OutgoingMessage> after_switch_;
  std::atomic<bool> drop_writes_{false};

  MessageReader reader_;
  bool peer_closed_ = false;
  bool write_wanted_ = false;
};

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_LIB_MESSAGE_PIPE_ENDPOINT_H_

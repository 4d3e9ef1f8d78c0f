#ifndef MOJO_PUBLIC_CPP_SYSTEM_LIB_MESSAGE_TRANSPORT_H_
#define MOJO_PUBLIC_CPP_SYSTEM_LIB_MESSAGE_TRANSPORT_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "base/files/scoped_file.h"
#include "mojo/public/cpp/system/handle.h"

// How messages travel over a message pipe end (a SOCK_SEQPACKET socket).
//
// A message larger than one datagram is split: the first datagram starts
// with a FrameHeader (total size, number of descriptors) and carries the
// descriptors (SCM_RIGHTS) and the first bytes; continuation datagrams carry
// only bytes. The socket keeps datagram boundaries and order, and each end
// has one writer at a time, so the reader only counts bytes to reassemble.
//
// A control frame (its own magic, one datagram, a one-byte kind) is read by
// the pipe's machinery, never delivered as a message: a relay uses them to
// hand the pipe it relays over to the pipe's new owner (see
// message_pipe_relay.h). Only pipes that may be handed over take them; on
// the others one is malformed data (see message_pipe_endpoint.h).

namespace mojo {
namespace internal {

inline constexpr size_t kMaxDatagramBytes = 32 * 1024;
inline constexpr size_t kMaxHandlesPerMessage = 128;
inline constexpr uint64_t kMaxMessageBytes = uint64_t{256} << 20;
inline constexpr uint32_t kFrameMagic = 0x4d4a4b31;
inline constexpr uint32_t kControlFrameMagic = 0x4d4a4b43;

// Kinds of control frames.
enum class ControlKind : uint8_t {
  // Relay to owner, with one descriptor: the relayed pipe itself.
  kSwitch = 1,
  // Owner to relay: nothing follows on this pipe.
  kMarker = 2,
};

struct FrameHeader {
  uint32_t magic;
  uint32_t num_handles;
  uint64_t num_bytes;
};
static_assert(sizeof(FrameHeader) == 16);

// Makes a connected pair of message pipe ends (close-on-exec; I/O is always
// done with MSG_DONTWAIT, so the blocking mode of the descriptors does not
// matter and survives being passed to another process).
bool CreateMessagePipeDescriptors(base::ScopedFD* end0, base::ScopedFD* end1);

// Hands a handle's descriptor to the transport.
base::ScopedFD HandleToDescriptor(ScopedHandle handle);

// One message on its way out.
class OutgoingMessage {
 public:
  enum class Result { kDone, kWouldBlock, kPeerClosed, kError };

  OutgoingMessage(std::vector<uint8_t> bytes, std::vector<base::ScopedFD> fds);
  static OutgoingMessage Control(ControlKind kind,
                                 std::vector<base::ScopedFD> fds);
  OutgoingMessage(OutgoingMessage&&);
  OutgoingMessage& operator=(OutgoingMessage&&);
  ~OutgoingMessage();

  // Sends as many datagrams as the socket takes. The descriptors go with the
  // first datagram and are closed here once sent.
  Result Send(int fd);

  bool started() const { return started_; }
  bool is_control() const { return control_; }
  // Bytes of the message (not counting the frame header) written so far.
  size_t bytes_sent() const { return offset_; }
  bool done() const { return started_ && offset_ == bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<base::ScopedFD> fds_;
  size_t offset_ = 0;
  bool started_ = false;
  bool control_ = false;
};

// Reassembles messages from datagrams; keeps a partly received message
// between calls.
class MessageReader {
 public:
  // kControl only when control frames are accepted: `bytes` then holds the
  // kind, `fds` what came with it.
  enum class Result { kMessage, kControl, kWouldBlock, kPeerClosed, kError };

  MessageReader();
  MessageReader(const MessageReader&) = delete;
  MessageReader& operator=(const MessageReader&) = delete;
  // A partly received message moves along.
  MessageReader(MessageReader&&);
  MessageReader& operator=(MessageReader&&);
  ~MessageReader();

  // Reads without blocking. On kError `error` says what was wrong with the
  // data; the pipe is unusable afterwards.
  Result Read(int fd,
              std::vector<uint8_t>* bytes,
              std::vector<base::ScopedFD>* fds,
              std::string* error);

  bool has_partial_message() const { return in_progress_; }
  // Off by default: a control frame is then malformed data.
  void set_accept_control(bool accept) { accept_control_ = accept; }

 private:
  std::vector<uint8_t> scratch_;
  bool accept_control_ = false;
  bool in_progress_ = false;
  uint64_t expected_bytes_ = 0;
  std::vector<uint8_t> pending_bytes_;
  std::vector<base::ScopedFD> pending_fds_;
};

// Blocks until `fd` polls for one of `events` (or hangs up / fails).
// Returns the revents, or 0 on a poll error.
short WaitForDescriptor(int fd, short events);

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_LIB_MESSAGE_TRANSPORT_H_

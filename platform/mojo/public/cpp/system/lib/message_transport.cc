/*
 * Sends and reassembles messages with their descriptors over non-blocking SOCK_SEQPACKET sockets.
 * The sending side cuts a message into datagrams and remembers how far it got; the reading side
 * works out the same cut from the header's total size and rejects a datagram of another length.
 * Either side may stop when the socket would block and resumes on a later call with the same
 * object, so a started message has to be finished before the next goes into that pipe. Descriptors
 * have one owner throughout and are closed on error paths.
 */
#include "mojo/public/cpp/system/lib/message_transport.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <utility>

#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "mojo/public/cpp/system/lib/handle_internal.h"

namespace mojo {
namespace internal {

namespace {

// The header shares the first datagram with the payload, which leaves 32768 - 16 = 32752 bytes for
// it. Sender and reader both rely on this number, so a change to it breaks pipes between processes
// built with different values.
constexpr size_t kFirstChunkBytes = kMaxDatagramBytes - sizeof(FrameHeader);

// Asks for a large send buffer so that a peer which is slow to read does not
// make us queue at once; the kernel caps it at its own limit.
void EnlargeSendBuffer(int fd) {
  // A failure is ignored, since the pipe also works with a smaller buffer: Send() then just
  // reports kWouldBlock sooner.
  int size = 4 * 1024 * 1024;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
}

}  // namespace

bool CreateMessagePipeDescriptors(base::ScopedFD* end0, base::ScopedFD* end1) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
    PLOG(ERROR) << "socketpair failed: " << strerror(errno);
    return false;
  }
  EnlargeSendBuffer(fds[0]);
  EnlargeSendBuffer(fds[1]);
  end0->reset(fds[0]);
  end1->reset(fds[1]);
  return true;
}

base::ScopedFD HandleToDescriptor(ScopedHandle handle) {
  if (!handle.is_valid())
    return base::ScopedFD();
  // The handle's value is the descriptor number itself, so ownership moves without a dup. This
  // call needs that number and so comes before release() empties the handle.
  ForgetDataPipeState(handle.get().value());
  return base::ScopedFD(handle.release().value());
}

OutgoingMessage::OutgoingMessage(std::vector<uint8_t> bytes,
                                 std::vector<base::ScopedFD> fds)
    : bytes_(std::move(bytes)), fds_(std::move(fds)) {}
// static
OutgoingMessage OutgoingMessage::Control(ControlKind kind,
                                         std::vector<base::ScopedFD> fds) {
  // The one-byte payload keeps a control frame to a single datagram of 16 + 1 = 17 bytes, the
  // exact size the reader insists on.
  OutgoingMessage message({static_cast<uint8_t>(kind)}, std::move(fds));
  message.control_ = true;
  return message;
}

// A move carries the send position along, so a partly sent message can change queues and go on
// where it stopped.
OutgoingMessage::OutgoingMessage(OutgoingMessage&&) = default;
OutgoingMessage& OutgoingMessage::operator=(OutgoingMessage&&) = default;
OutgoingMessage::~OutgoingMessage() = default;

OutgoingMessage::Result OutgoingMessage::Send(int fd) {
  // An empty message still takes one pass, because done() also asks for started_; its datagram is
  // the bare header. A message of 70000 bytes takes three passes, with 32752, 32768 and 4480
  // payload bytes.
  while (!done()) {
    struct msghdr msg = {};
    struct iovec iov[2];
    FrameHeader header;
    size_t chunk;
    // Aligned because it is accessed as a cmsghdr. Its size makes kMaxHandlesPerMessage the limit
    // for fds_.
    alignas(struct cmsghdr) char
        control[CMSG_SPACE(kMaxHandlesPerMessage * sizeof(int))];
    if (!started_) {
      chunk = std::min(bytes_.size(), kFirstChunkBytes);
      header.magic = control_ ? kControlFrameMagic : kFrameMagic;
      header.num_handles = static_cast<uint32_t>(fds_.size());
      header.num_bytes = bytes_.size();
      iov[0].iov_base = &header;
      iov[0].iov_len = sizeof(header);
      iov[1].iov_base = bytes_.data();
      iov[1].iov_len = chunk;
      msg.msg_iov = iov;
      msg.msg_iovlen = 2;
      if (!fds_.empty()) {
        const size_t fd_bytes = fds_.size() * sizeof(int);
        msg.msg_control = control;
        // Set before CMSG_FIRSTHDR, which yields null when the length is too small for a header.
        // CMSG_SPACE includes the trailing padding, while cmsg_len below must not, or the padding
        // would count as descriptors.
        msg.msg_controllen = CMSG_SPACE(fd_bytes);
        struct cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
        cmsg->cmsg_level = SOL_SOCKET;
        cmsg->cmsg_type = SCM_RIGHTS;
        cmsg->cmsg_len = CMSG_LEN(fd_bytes);
        int* out = reinterpret_cast<int*>(CMSG_DATA(cmsg));
        for (size_t i = 0; i < fds_.size(); ++i)
          out[i] = fds_[i].get();
      }
    } else {
      chunk = std::min(bytes_.size() - offset_, kMaxDatagramBytes);
      iov[0].iov_base = bytes_.data() + offset_;
      iov[0].iov_len = chunk;
      msg.msg_iov = iov;
      msg.msg_iovlen = 1;
    }

    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that could end the process.
    const ssize_t sent =
        HANDLE_EINTR(sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT));
    // No state has changed yet, so after kWouldBlock the next call builds the same datagram again,
    // descriptors included.
    if (sent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK)
        return Result::kWouldBlock;
      if (errno == EPIPE || errno == ECONNRESET)
        return Result::kPeerClosed;
      PLOG(ERROR) << "sendmsg failed: " << strerror(errno);
      return Result::kError;
    }
    if (!started_) {
      started_ = true;
      // The kernel holds its own references to descriptors in flight.
      fds_.clear();
    }
    // A SOCK_SEQPACKET send takes the whole datagram or nothing, so success means all of `chunk`
    // went out.
    offset_ += chunk;
  }
  return Result::kDone;
}

MessageReader::MessageReader() : scratch_(kMaxDatagramBytes) {}
// The scratch buffer moves too, which leaves the source without one: assign a new reader to it
// before reading through it again.
MessageReader::MessageReader(MessageReader&&) = default;
MessageReader& MessageReader::operator=(MessageReader&&) = default;
MessageReader::~MessageReader() = default;

MessageReader::Result MessageReader::Read(int fd,
                                          std::vector<uint8_t>* bytes,
                                          std::vector<base::ScopedFD>* fds,
                                          std::string* error) {
  for (;;) {
    struct iovec iov = {scratch_.data(), scratch_.size()};
    alignas(struct cmsghdr) char
        control[CMSG_SPACE(kMaxHandlesPerMessage * sizeof(int))];
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);

    const ssize_t received =
        HANDLE_EINTR(recvmsg(fd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC));
    if (received < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK)
        return Result::kWouldBlock;
      // A peer that closed with messages of ours unread reports that once,
      // ahead of what it sent before it went; the rest, and then the end of
      // the stream, follow.
      if (errno == ECONNRESET)
        continue;
      if (errno == EPIPE)
        return Result::kPeerClosed;
      *error = std::string("recvmsg failed: ") + strerror(errno);
      return Result::kError;
    }

    // Take ownership of every descriptor first, so that they are closed on
    // any of the error paths below.
    std::vector<base::ScopedFD> received_fds;
    for (struct cmsghdr* cmsg = CMSG_FIRSTHDR(&msg); cmsg;
         cmsg = CMSG_NXTHDR(&msg, cmsg)) {
      if (cmsg->cmsg_level != SOL_SOCKET || cmsg->cmsg_type != SCM_RIGHTS)
        continue;
      // The data length without the cmsg header gives the count: with a 16-byte header, a cmsg_len
      // of 24 means two descriptors.
      const size_t count = (cmsg->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      const int* in = reinterpret_cast<const int*>(CMSG_DATA(cmsg));
      for (size_t i = 0; i < count; ++i)
        received_fds.emplace_back(in[i]);
    }

    // Zero cannot be mistaken for a message, as Send() never writes an empty datagram: the first
    // has its header, and a continuation is sent only while bytes remain.
    if (received == 0) {
      // End of stream: the peer is gone. A half-received message is lost
      // with it.
      in_progress_ = false;
      pending_bytes_.clear();
      pending_fds_.clear();
      return Result::kPeerClosed;
    }
    if (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) {
      *error = "datagram or its descriptors were truncated";
      return Result::kError;
    }

    const size_t size = static_cast<size_t>(received);
    if (!in_progress_) {
      FrameHeader header;
      if (size < sizeof(header)) {
        *error = "datagram shorter than a frame header";
        return Result::kError;
      }
      memcpy(&header, scratch_.data(), sizeof(header));
      // When control frames are not accepted, one falls through to the magic check below and fails
      // there as a bad header.
      if (header.magic == kControlFrameMagic && accept_control_) {
        if (header.num_bytes != 1 || size != sizeof(header) + 1 ||
            header.num_handles != received_fds.size()) {
          *error = "malformed control frame";
          return Result::kError;
        }
        bytes->assign(1, scratch_[sizeof(header)]);
        *fds = std::move(received_fds);
        return Result::kControl;
      }
      if (header.magic != kFrameMagic) {
        *error = "bad frame header";
        return Result::kError;
      }
      // Checked before the size is narrowed to size_t or used to reserve memory.
      if (header.num_bytes > kMaxMessageBytes) {
        *error = "message too large";
        return Result::kError;
      }
      if (header.num_handles != received_fds.size()) {
        *error = "descriptor count does not match the frame header";
        return Result::kError;
      }
      const size_t chunk = static_cast<size_t>(
          std::min<uint64_t>(header.num_bytes, kFirstChunkBytes));
      if (size - sizeof(header) != chunk) {
        *error = "first datagram has the wrong size";
        return Result::kError;
      }
      expected_bytes_ = header.num_bytes;
      pending_bytes_.clear();
      // Reserves at most 1 MiB up front, so a header alone cannot claim 256 MiB; beyond that the
      // buffer grows with the data that really arrives.
      pending_bytes_.reserve(static_cast<size_t>(
          std::min<uint64_t>(expected_bytes_, uint64_t{1} << 20)));
      pending_bytes_.insert(pending_bytes_.end(),
                            scratch_.begin() + sizeof(header),
                            scratch_.begin() + size);
      pending_fds_ = std::move(received_fds);
    } else {
      if (!received_fds.empty()) {
        *error = "descriptors in a continuation datagram";
        return Result::kError;
      }
      // Never zero, because in_progress_ stays set only while bytes are missing. Of 70000 bytes,
      // 37248 are left after the first datagram, so 32768 are expected now and 4480 next.
      const size_t expected = static_cast<size_t>(std::min<uint64_t>(
          expected_bytes_ - pending_bytes_.size(), kMaxDatagramBytes));
      if (size != expected) {
        *error = "continuation datagram has the wrong size";
        return Result::kError;
      }
      pending_bytes_.insert(pending_bytes_.end(), scratch_.begin(),
                            scratch_.begin() + size);
    }

    // An empty message is complete here with its first datagram.
    if (pending_bytes_.size() == expected_bytes_) {
      in_progress_ = false;
      *bytes = std::move(pending_bytes_);
      *fds = std::move(pending_fds_);
      // Puts the moved-from vectors back into a known empty state for the next message.
      pending_bytes_ = std::vector<uint8_t>();
      pending_fds_ = std::vector<base::ScopedFD>();
      return Result::kMessage;
    }
    in_progress_ = true;
  }
}

// The result can hold POLLHUP, POLLERR or POLLNVAL without their being asked for, so callers
// should test bits rather than compare with `events`. There is no timeout, so restarting after
// EINTR does not stretch a deadline.
short WaitForDescriptor(int fd, short events) {
  struct pollfd poll_fd = {fd, events, 0};
  if (HANDLE_EINTR(poll(&poll_fd, 1, -1)) < 0)
    return 0;
  return poll_fd.revents;
}

}  // namespace internal
}  // namespace mojo

/*
 * Closes handles and reports their signals, working directly on file descriptors. A query asks the
 * kernel afresh without blocking, and returns both the signals that hold now and those that still
 * can. It first sorts the descriptor into plain file, socket or FIFO, since poll() alone does not
 * tell unread data from the end of a stream.
 */
#include "mojo/public/cpp/system/handle.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/posix/eintr_wrapper.h"
#include "mojo/public/cpp/system/lib/handle_internal.h"

namespace mojo {

namespace internal {

// Tells by socket type alone. On a descriptor that is no socket getsockopt() fails, which counts
// as no.
bool IsMessagePipeDescriptor(int fd) {
  if (fd < 0)
    return false;
  int type = 0;
  socklen_t length = sizeof(type);
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0)
    return false;
  return type == SOCK_SEQPACKET;
}

}  // namespace internal

void Handle::Close() {
  if (!is_valid())
    return;
  // Must come before close(): afterwards another thread may be given the same descriptor number,
  // and the state dropped could belong to its new pipe.
  internal::ForgetDataPipeState(value_);
  IGNORE_EINTR(close(value_));
  value_ = kInvalidHandleValue;
}

HandleSignalsState Handle::QuerySignalsState() const {
  if (!is_valid())
    return HandleSignalsState();

  struct stat info;
  if (fstat(value_, &info) != 0)
    return HandleSignalsState();

  const MojoHandleSignals all = MOJO_HANDLE_SIGNAL_READABLE |
                                MOJO_HANDLE_SIGNAL_WRITABLE |
                                MOJO_HANDLE_SIGNAL_PEER_CLOSED;
  if (!S_ISSOCK(info.st_mode) && !S_ISFIFO(info.st_mode)) {
    // A plain file is always ready and has no peer.
    return HandleSignalsState(
        MOJO_HANDLE_SIGNAL_READABLE | MOJO_HANDLE_SIGNAL_WRITABLE,
        MOJO_HANDLE_SIGNAL_READABLE | MOJO_HANDLE_SIGNAL_WRITABLE);
  }

  // The timeout of 0 makes this a snapshot. POLLHUP and POLLERR are reported without being asked
  // for.
  struct pollfd poll_fd = {value_, POLLIN | POLLOUT | POLLRDHUP, 0};
  if (HANDLE_EINTR(poll(&poll_fd, 1, 0)) < 0)
    return HandleSignalsState();

  bool readable = false;
  bool writable = false;
  bool peer_closed = false;
  if (S_ISSOCK(info.st_mode)) {
    // POLLIN is also raised at end of stream, so look for real data. A
    // peer that closed with data of ours unread reports that once, ahead
    // of what it sent.
    char byte;
    // Peeking leaves the byte in place. End of stream gives 0 and an empty socket gives -1, so
    // neither counts as readable.
    ssize_t peeked =
        HANDLE_EINTR(recv(value_, &byte, 1, MSG_PEEK | MSG_DONTWAIT));
    if (peeked < 0 && errno == ECONNRESET)
      peeked = HANDLE_EINTR(recv(value_, &byte, 1, MSG_PEEK | MSG_DONTWAIT));
    readable = peeked > 0;
    peer_closed = !!(poll_fd.revents & (POLLHUP | POLLRDHUP | POLLERR));
    writable = !peer_closed && (poll_fd.revents & POLLOUT);
  } else {
    const int access = fcntl(value_, F_GETFL) & O_ACCMODE;
    peer_closed = !!(poll_fd.revents & (POLLHUP | POLLERR));
    // Read end of a FIFO. If the writer closed with 3 bytes unread, both readable and peer-closed
    // hold; once those are read, readable can no longer come.
    if (access == O_RDONLY) {
      int available = 0;
      readable = ioctl(value_, FIONREAD, &available) == 0 && available > 0;
      MojoHandleSignals satisfied =
          (readable ? MOJO_HANDLE_SIGNAL_READABLE : 0) |
          (peer_closed ? MOJO_HANDLE_SIGNAL_PEER_CLOSED : 0);
      MojoHandleSignals satisfiable =
          MOJO_HANDLE_SIGNAL_PEER_CLOSED |
          ((readable || !peer_closed) ? MOJO_HANDLE_SIGNAL_READABLE : 0);
      return HandleSignalsState(satisfied, satisfiable);
    }
    writable = !peer_closed && (poll_fd.revents & POLLOUT);
    return HandleSignalsState(
        (writable ? MOJO_HANDLE_SIGNAL_WRITABLE : 0) |
            (peer_closed ? MOJO_HANDLE_SIGNAL_PEER_CLOSED : 0),
        MOJO_HANDLE_SIGNAL_PEER_CLOSED |
            (peer_closed ? 0 : MOJO_HANDLE_SIGNAL_WRITABLE));
  }

  MojoHandleSignals satisfied =
      (readable ? MOJO_HANDLE_SIGNAL_READABLE : 0) |
      (writable ? MOJO_HANDLE_SIGNAL_WRITABLE : 0) |
      (peer_closed ? MOJO_HANDLE_SIGNAL_PEER_CLOSED : 0);
  MojoHandleSignals satisfiable = all;
  if (peer_closed) {
    // A closed peer rules out writing for good, but reading stays possible until its last bytes
    // are taken.
    satisfiable &= ~MOJO_HANDLE_SIGNAL_WRITABLE;
    if (!readable)
      satisfiable &= ~MOJO_HANDLE_SIGNAL_READABLE;
  }
  return HandleSignalsState(satisfied, satisfiable);
}

}  // namespace mojo

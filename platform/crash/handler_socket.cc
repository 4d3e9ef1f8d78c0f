#include "crash/handler_socket.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"
#include "base/threading/platform_thread.h"

namespace crash_reporter::internal {

namespace {

// A handler that is alive answers at once; this only bounds the wait for
// one that is not (a browser stopped in a debugger, say).
constexpr int kReplyTimeoutMs = 5000;
// A well-formed message carries at most one; room for more lets a
// malformed one be recognised (and its descriptors closed) rather than
// truncated.
constexpr size_t kMaxReceivedDescriptors = 4;

bool SendByte(int socket, char byte, int descriptor) {
  struct iovec iov = {&byte, 1};
  struct msghdr msg = {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (descriptor >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    struct cmsghdr* header = CMSG_FIRSTHDR(&msg);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
  }
  // Never blocks: a handler that stopped reading must not stall the sender.
  return HANDLE_EINTR(sendmsg(socket, &msg, MSG_DONTWAIT | MSG_NOSIGNAL)) == 1;
}

// Receives one message (its first byte); every descriptor it carried is
// appended to `descriptors`, for the caller to keep or close.
ssize_t ReceiveByte(int socket, char* byte, std::vector<int>* descriptors) {
  struct iovec iov = {byte, 1};
  struct msghdr msg = {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(struct cmsghdr) char
      control[CMSG_SPACE(sizeof(int) * kMaxReceivedDescriptors)] = {};
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  const ssize_t received =
      HANDLE_EINTR(recvmsg(socket, &msg, MSG_CMSG_CLOEXEC));
  if (received < 0)
    return received;
  for (struct cmsghdr* header = CMSG_FIRSTHDR(&msg); header;
       header = CMSG_NXTHDR(&msg, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
      continue;
    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int descriptor = -1;
      memcpy(&descriptor, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
      descriptors->push_back(descriptor);
    }
  }
  return received;
}

void CloseAll(const std::vector<int>& descriptors) {
  for (int descriptor : descriptors)
    IGNORE_EINTR(close(descriptor));
}

void Serve(int server_socket,
           int dump_dir_fd,
           DumpWrittenCallback on_dump_written) {
  pthread_setname_np(pthread_self(), "CrashHandler");
  for (;;) {
    char byte = 0;
    std::vector<int> descriptors;
    const ssize_t received = ReceiveByte(server_socket, &byte, &descriptors);
    if (received <= 0) {
      CloseAll(descriptors);
      if (received < 0) {
        LOG(ERROR) << "The crash handler socket failed: "
                   << base::safe_strerror(errno);
      }
      return;
    }
    if (byte == kRequestDumpDirectory && descriptors.size() == 1 &&
        IsSocketDescriptor(descriptors[0])) {
      SendByte(descriptors[0], kRequestDumpDirectory, dump_dir_fd);
    } else if (byte == kDumpWritten && on_dump_written) {
      on_dump_written();
    }
    CloseAll(descriptors);
  }
}

}  // namespace

int StartHandlerSocket(int dump_dir_fd, DumpWrittenCallback on_dump_written) {
  // Both ends are close-on-exec: a program started from here must not reach
  // the dump directory. Children that join the crash handling are given the
  // children's end explicitly, as one of their standard descriptors.
  int ends[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    LOG(ERROR) << "Cannot create the crash handler socket: "
               << base::safe_strerror(errno);
    return -1;
  }
  // Lives as long as the process; it only ever blocks in recvmsg().
  if (!base::PlatformThread::RunOnNewThread(
          base::BindOnce(&Serve, ends[0], dump_dir_fd, on_dump_written))) {
    LOG(ERROR) << "Cannot start the crash handler thread";
    close(ends[0]);
    close(ends[1]);
    return -1;
  }
  return ends[1];
}

int RequestDumpDirectory(int handler_socket) {
  int reply[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, reply) != 0)
    return -1;
  const bool sent = SendByte(handler_socket, kRequestDumpDirectory, reply[1]);
  IGNORE_EINTR(close(reply[1]));
  if (!sent) {
    IGNORE_EINTR(close(reply[0]));
    return -1;
  }
  struct pollfd readable = {reply[0], POLLIN, 0};
  if (HANDLE_EINTR(poll(&readable, 1, kReplyTimeoutMs)) != 1) {
    IGNORE_EINTR(close(reply[0]));
    return -1;
  }
  char byte = 0;
  std::vector<int> descriptors;
  const ssize_t received = ReceiveByte(reply[0], &byte, &descriptors);
  IGNORE_EINTR(close(reply[0]));
  if (received == 1 && byte == kRequestDumpDirectory &&
      descriptors.size() == 1 && IsDirectoryDescriptor(descriptors[0])) {
    return descriptors[0];
  }
  CloseAll(descriptors);
  return -1;
}

void NotifyDumpWritten(int handler_socket) {
  SendByte(handler_socket, kDumpWritten, -1);
}

bool IsSocketDescriptor(int fd) {
  struct stat info;
  return fd >= 0 && fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

bool IsDirectoryDescriptor(int fd) {
  struct stat info;
  return fd >= 0 && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace crash_reporter::internal

#include "crash/handler_socket.h"

#include <fcntl.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "base/files/scoped_temp_dir.h"
#include "base/threading/test_support/thread_test_util.h"
#include "crash/test_support/crash_test_util.h"
#include "gtest/gtest.h"

namespace crash_reporter::internal {
namespace {

using test::RunInChild;

// Each handler thread lives as long as its process, so every test runs in
// a child; a child reports the first failed step as its exit code.

bool SameFile(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Sends `byte` with `count` descriptors, all of them `fd`.
bool SendRaw(int socket, char byte, int fd, int count) {
  struct iovec iov = {&byte, 1};
  struct msghdr msg = {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int) * 2)] = {};
  if (count > 0) {
    msg.msg_control = control;
    msg.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    struct cmsghdr* header = CMSG_FIRSTHDR(&msg);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * count);
    for (int i = 0; i < count; ++i)
      memcpy(CMSG_DATA(header) + i * sizeof(int), &fd, sizeof(int));
  }
  return sendmsg(socket, &msg, MSG_NOSIGNAL) == 1;
}

int ExitCode(const std::optional<int>& status) {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

class HandlerSocketTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_dir_.CreateUniqueTempDir()); }
  base::ScopedTempDir temp_dir_;
};

TEST_F(HandlerSocketTest, AnswersWithItsDirectoryAndSurvivesBadRequests) {
  const std::string dir = temp_dir_.GetPath().value();
  std::optional<int> status = RunInChild([&] {
    const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    const int socket = StartHandlerSocket(dir_fd, nullptr);
    if (socket < 0 || !IsSocketDescriptor(socket))
      _exit(1);
    // No program started here inherits it by accident.
    if (!(fcntl(socket, F_GETFD) & FD_CLOEXEC))
      _exit(2);

    int pair[2];
    socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair);
    // Malformed requests get no answer and do not stop the handler: no
    // reply socket, two of them, a reply "socket" that is a directory, an
    // unknown message and a dump announcement without a callback.
    if (!SendRaw(socket, kRequestDumpDirectory, -1, 0) ||
        !SendRaw(socket, kRequestDumpDirectory, pair[1], 2) ||
        !SendRaw(socket, kRequestDumpDirectory, dir_fd, 1) ||
        !SendRaw(socket, 'x', pair[1], 1)) {
      _exit(3);
    }
    NotifyDumpWritten(socket);
    for (int i = 0; i < 3; ++i) {
      const int answer = RequestDumpDirectory(socket);
      if (answer < 0 || answer == dir_fd || !SameFile(answer, dir_fd))
        _exit(4);
      if (!(fcntl(answer, F_GETFD) & FD_CLOEXEC))
        _exit(5);
      close(answer);
    }
    // Nothing was ever sent back on the shared reply socket.
    char byte;
    if (recv(pair[0], &byte, 1, MSG_DONTWAIT) != -1)
      _exit(6);
    _exit(0);
  });
  EXPECT_EQ(0, ExitCode(status));
}

std::atomic<int> g_announced{0};
void CountAnnouncement() {
  g_announced.fetch_add(1);
}

TEST_F(HandlerSocketTest, DumpAnnouncementsReachTheCallback) {
  const std::string dir = temp_dir_.GetPath().value();
  std::optional<int> status = RunInChild([&] {
    const int socket = StartHandlerSocket(
        open(dir.c_str(), O_RDONLY | O_DIRECTORY), CountAnnouncement);
    NotifyDumpWritten(socket);
    NotifyDumpWritten(socket);
    // A request after them is answered only once both were read.
    const int answer = RequestDumpDirectory(socket);
    if (answer < 0)
      _exit(1);
    for (int round = 0; round < 6000 && g_announced.load() < 2; ++round)
      usleep(10 * 1000);
    _exit(g_announced.load() == 2 ? 0 : 2);
  });
  EXPECT_EQ(0, ExitCode(status));
}

TEST_F(HandlerSocketTest, RequestFailsWithoutAUsableAnswer) {
  std::optional<int> status = RunInChild([&] {
    // The handler's end is gone.
    int gone[2];
    socketpair(AF_UNIX, SOCK_SEQPACKET, 0, gone);
    close(gone[0]);
    if (RequestDumpDirectory(gone[1]) != -1)
      _exit(1);
    // A handler whose "directory" is a pipe.
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
      _exit(2);
    const int socket = StartHandlerSocket(pipe_fds[0], nullptr);
    if (RequestDumpDirectory(socket) != -1)
      _exit(3);
    // Not a socket at all.
    if (RequestDumpDirectory(pipe_fds[1]) != -1 ||
        RequestDumpDirectory(-1) != -1)
      _exit(4);
    _exit(0);
  });
  EXPECT_EQ(0, ExitCode(status));
}

TEST_F(HandlerSocketTest, NoThreadMeansNoSocket) {
  // Opened here: the child runs as another user.
  const int dir_fd = open(temp_dir_.GetPath().value().c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  EXPECT_EQ(0, base::test::RunWithThreadsRefused([dir_fd] {
              return StartHandlerSocket(dir_fd, nullptr) == -1 ? 0 : 1;
            }));
  close(dir_fd);
}

}  // namespace
}  // namespace crash_reporter::internal

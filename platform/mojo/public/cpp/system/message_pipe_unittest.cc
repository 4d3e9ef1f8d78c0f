/*
 * Exercises message pipes over real descriptors, with both ends in one process. Most tests write
 * on one end and read on the other from a single thread, which works because their small messages
 * fit into the socket buffer; the large message needs a second thread. Behavior at the edges is
 * covered too: a peer that closes, arguments that are refused, and raw datagrams sent around
 * WriteMessageRaw.
 */
#include "mojo/public/cpp/system/message_pipe.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "mojo/public/cpp/system/lib/message_transport.h"
#include "mojo/public/cpp/system/platform_handle.h"
#include "mojo/public/cpp/system/wait.h"

namespace mojo {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(MojoMessagePipeTest, MessagesKeepBoundariesAndOrder) {
  MessagePipe pipe;
  ASSERT_TRUE(pipe.handle0.is_valid());
  // The empty text in the middle checks that a message of zero bytes arrives as a message of its
  // own and is neither dropped nor merged with its neighbors.
  for (const char* text : {"first", "", "third"}) {
    std::vector<uint8_t> bytes = Bytes(text);
    ASSERT_EQ(MOJO_RESULT_OK, WriteMessageRaw(pipe.handle0.get(), bytes.data(),
                                              bytes.size(), {}));
  }
  std::vector<uint8_t> bytes;
  std::vector<ScopedHandle> handles;
  for (const char* text : {"first", "", "third"}) {
    ASSERT_EQ(MOJO_RESULT_OK,
              ReadMessageRaw(pipe.handle1.get(), &bytes, &handles));
    EXPECT_EQ(text, Text(bytes));
    EXPECT_TRUE(handles.empty());
  }
  // All three messages are consumed but handle0 is still open, so the answer is "not yet" and not
  // the failure that a closed peer gives.
  EXPECT_EQ(MOJO_RESULT_SHOULD_WAIT,
            ReadMessageRaw(pipe.handle1.get(), &bytes, &handles));
}

TEST(MojoMessagePipeTest, HandlesTravelAndStayUsable) {
  MessagePipe carrier;
  MessagePipe passed;
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  base::ScopedFD read_end(fds[0]);
  // The five bytes sit in the kernel's pipe buffer before the read end travels, and the write end
  // is closed right after, so a later read can only find these bytes.
  ASSERT_EQ(5, write(fds[1], "hello", 5));
  close(fds[1]);

  std::vector<ScopedHandle> handles;
  handles.push_back(ScopedHandle::From(std::move(passed.handle1)));
  handles.push_back(WrapPlatformFile(std::move(read_end)));
  std::vector<uint8_t> bytes = Bytes("with handles");
  ASSERT_EQ(MOJO_RESULT_OK, WriteMessageRaw(carrier.handle0.get(), bytes.data(),
                                            bytes.size(), std::move(handles)));

  std::vector<ScopedHandle> received;
  ASSERT_EQ(MOJO_RESULT_OK,
            ReadMessageRaw(carrier.handle1.get(), &bytes, &received));
  // Handles arrive in the order in which they were pushed: the pipe end is at index 0 and the file
  // at index 1.
  ASSERT_EQ(2u, received.size());

  // The pipe end still talks to its peer.
  auto pipe_end = ScopedMessagePipeHandle::From(std::move(received[0]));
  std::vector<uint8_t> ping = Bytes("ping");
  ASSERT_EQ(MOJO_RESULT_OK,
            WriteMessageRaw(pipe_end.get(), ping.data(), ping.size(), {}));
  std::vector<ScopedHandle> none;
  ASSERT_EQ(MOJO_RESULT_OK,
            ReadMessageRaw(passed.handle0.get(), &bytes, &none));
  EXPECT_EQ("ping", Text(bytes));

  // The file descriptor reads what was written before it was sent.
  base::ScopedFD file;
  ASSERT_EQ(MOJO_RESULT_OK, UnwrapPlatformFile(std::move(received[1]), &file));
  char buffer[8] = {};
  // The read asks for 8 bytes and gets 5; the three zero bytes left in the buffer end the string
  // for the comparison below.
  EXPECT_EQ(5, read(file.get(), buffer, sizeof(buffer)));
  EXPECT_EQ("hello", std::string(buffer));
}

TEST(MojoMessagePipeTest, LargeMessageIsReassembled) {
  MessagePipe pipe;
  // Several datagrams, and more than the socket buffers at once, so the
  // writer has to wait for the reader.
  std::vector<uint8_t> big(3 * 1024 * 1024 + 17);
  // Byte i holds 7 * i modulo 256, so byte 37 is 259 - 256 = 3. As 7 is odd, the pattern runs
  // through all 256 values before it repeats, which makes a lost or misplaced piece likely to show
  // in the comparison.
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<uint8_t>(i * 7);
  MojoResult write_result = MOJO_RESULT_UNKNOWN;
  // The write blocks until the other end is read, so doing it on this thread would never return.
  // The thread uses the locals by reference and has to be joined before they go away.
  std::thread writer([&] {
    write_result =
        WriteMessageRaw(pipe.handle0.get(), big.data(), big.size(), {});
  });
  // ReadMessageRaw does not wait for a message to begin. Without this it could run before the
  // writer's first datagram and return MOJO_RESULT_SHOULD_WAIT.
  ASSERT_EQ(MOJO_RESULT_OK,
            Wait(pipe.handle1.get(), MOJO_HANDLE_SIGNAL_READABLE));
  std::vector<uint8_t> bytes;
  std::vector<ScopedHandle> handles;
  EXPECT_EQ(MOJO_RESULT_OK,
            ReadMessageRaw(pipe.handle1.get(), &bytes, &handles));
  // write_result is set by the other thread, so it may be looked at only after the join.
  writer.join();
  EXPECT_EQ(MOJO_RESULT_OK, write_result);
  EXPECT_TRUE(bytes == big);
}

TEST(MojoMessagePipeTest, PeerCloseIsSeenAfterPendingMessages) {
  // A peer that goes with messages of ours unread makes the kernel report a
  // reset first; what it sent must still arrive.
  for (const bool peer_left_ours_unread : {false, true}) {
    SCOPED_TRACE(peer_left_ours_unread ? "ours unread" : "all read");
    MessagePipe pipe;
    std::vector<uint8_t> bytes = Bytes("unread");
    if (peer_left_ours_unread) {
      ASSERT_EQ(
          MOJO_RESULT_OK,
          WriteMessageRaw(pipe.handle1.get(), bytes.data(), bytes.size(), {}));
    }
    bytes = Bytes("last words");
    ASSERT_EQ(MOJO_RESULT_OK, WriteMessageRaw(pipe.handle0.get(), bytes.data(),
                                              bytes.size(), {}));
    // Closes the end while its message is still waiting to be read, and in the second round with
    // an unread message on its own side as well.
    pipe.handle0.reset();

    HandleSignalsState state = pipe.handle1->QuerySignalsState();
    // Readable and peer closed hold together here: the pending message can still be read, while
    // nothing can be written to a peer that is gone.
    EXPECT_TRUE(state.readable());
    EXPECT_TRUE(state.peer_closed());
    EXPECT_TRUE(state.never_writable());

    std::vector<ScopedHandle> handles;
    ASSERT_EQ(MOJO_RESULT_OK,
              ReadMessageRaw(pipe.handle1.get(), &bytes, &handles));
    EXPECT_EQ("last words", Text(bytes));
    // The one pending message is used up, so only now does the closed peer become the result of a
    // read.
    EXPECT_EQ(MOJO_RESULT_FAILED_PRECONDITION,
              ReadMessageRaw(pipe.handle1.get(), &bytes, &handles));
    state = pipe.handle1->QuerySignalsState();
    EXPECT_FALSE(state.readable());
    EXPECT_TRUE(state.never_readable());
    // Returns at once instead of blocking, because the signal can never be satisfied any more.
    EXPECT_EQ(MOJO_RESULT_FAILED_PRECONDITION,
              Wait(pipe.handle1.get(), MOJO_HANDLE_SIGNAL_READABLE));
    EXPECT_EQ(
        MOJO_RESULT_FAILED_PRECONDITION,
        WriteMessageRaw(pipe.handle1.get(), bytes.data(), bytes.size(), {}));
  }
}

TEST(MojoMessagePipeTest, RejectsBadArgumentsAndMalformedData) {
  MessagePipe pipe;
  std::vector<uint8_t> bytes = Bytes("x");
  EXPECT_EQ(MOJO_RESULT_INVALID_ARGUMENT,
            WriteMessageRaw(MessagePipeHandle(), bytes.data(), 1, {}));
  // One default-constructed handle, which is invalid; the pipe and the bytes are fine, so the
  // refusal comes from the handle.
  std::vector<ScopedHandle> invalid(1);
  EXPECT_EQ(
      MOJO_RESULT_INVALID_ARGUMENT,
      WriteMessageRaw(pipe.handle0.get(), bytes.data(), 1, std::move(invalid)));

  // A datagram that is not a frame, then one whose header lies about the
  // descriptors it carries.
  const char garbage[] = "not a frame header";
  // The handle's value is the socket descriptor itself, so send() can put any datagram on the pipe
  // without the checks and framing of WriteMessageRaw.
  ASSERT_GT(send(pipe.handle0.get().value(), garbage, sizeof(garbage), 0), 0);
  std::vector<ScopedHandle> handles;
  EXPECT_EQ(MOJO_RESULT_DATA_LOSS,
            ReadMessageRaw(pipe.handle1.get(), &bytes, &handles));
  internal::FrameHeader header = {internal::kFrameMagic, 2, 0};
  // Plain send() attaches no descriptors, so what the header announces cannot match what arrives.
  ASSERT_GT(send(pipe.handle0.get().value(), &header, sizeof(header), 0), 0);
  EXPECT_EQ(MOJO_RESULT_DATA_LOSS,
            ReadMessageRaw(pipe.handle1.get(), &bytes, &handles));
}

}  // namespace
}  // namespace mojo

// Who may hand a pipe over: only message ports take a relay's switch
// frames; an interface's pipe (a child's service pipe, say) treats every
// control frame as a bad message and closes, and its relays never offer.
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/files/scoped_file.h"
#include "base/functional/bind.h"
#include "base/process/process.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "base/time/time.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/connector.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/bindings/test_support/sample.mojom.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/lib/message_transport.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace mojo {
namespace {

using internal::ControlKind;
using internal::OutgoingMessage;

// Writes a control frame of `kind` with `fds` into `pipe`.
void WriteControlFrame(MessagePipeHandle pipe,
                       uint8_t kind,
                       std::vector<base::ScopedFD> fds) {
  OutgoingMessage frame =
      OutgoingMessage::Control(static_cast<ControlKind>(kind), std::move(fds));
  ASSERT_EQ(OutgoingMessage::Result::kDone, frame.Send(pipe.value()));
}

// One end of a fresh socket pair, for a frame to carry.
base::ScopedFD Descriptor(base::ScopedFD* kept) {
  int fds[2];
  EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds));
  kept->reset(fds[1]);
  return base::ScopedFD(fds[0]);
}

// Whether the peer of `kept` was closed within a few seconds.
bool PeerClosed(const base::ScopedFD& kept) {
  struct pollfd poll_fd = {kept.get(), POLLIN, 0};
  if (poll(&poll_fd, 1, 5000) != 1)
    return false;
  char byte;
  return read(kept.get(), &byte, 1) == 0;
}

TEST(MojoHandOverTest, OnlyMessagePortsTakeASwitch) {
  struct Case {
    const char* description;
    Connector::HandOver hand_over;
    uint8_t kind;
    bool with_descriptor;
    bool bad;
  } cases[] = {
      {"a switch on a port's pipe", Connector::HandOver::kAccepted,
       static_cast<uint8_t>(ControlKind::kSwitch), true, false},
      {"a switch on an interface's pipe", Connector::HandOver::kRefused,
       static_cast<uint8_t>(ControlKind::kSwitch), true, true},
      {"a switch without the pipe", Connector::HandOver::kAccepted,
       static_cast<uint8_t>(ControlKind::kSwitch), false, true},
      // Markers go from an owner to its relay, never to an owner.
      {"a marker", Connector::HandOver::kAccepted,
       static_cast<uint8_t>(ControlKind::kMarker), false, true},
      {"a kind nobody sends", Connector::HandOver::kAccepted, 7, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    base::test::SingleThreadTaskEnvironment environment;
    test::BadMessageObserver observer;
    MessagePipe pipe;
    Connector connector(std::move(pipe.handle1),
                        Connector::SINGLE_THREADED_SEND, nullptr, "test pipe",
                        c.hand_over);
    bool closed = false;
    connector.set_connection_error_handler(
        base::BindOnce([](bool* closed) { *closed = true; }, &closed));
    base::ScopedFD kept;
    std::vector<base::ScopedFD> fds;
    if (c.with_descriptor)
      fds.push_back(Descriptor(&kept));
    WriteControlFrame(pipe.handle0.get(), c.kind, std::move(fds));
    base::RunLoop().RunUntilIdle();

    EXPECT_EQ(c.bad, closed);
    EXPECT_EQ(c.bad ? 1u : 0u, observer.errors().size());
    if (c.bad && c.with_descriptor) {
      // The descriptor that came with it is not kept.
      EXPECT_TRUE(PeerClosed(kept));
    }
    if (!c.bad) {
      // The port now waits for the relay's end, then carries on over the
      // pipe it was given.
      pipe.handle0.reset();
      base::RunLoop().RunUntilIdle();
      EXPECT_FALSE(connector.encountered_error());
      EXPECT_TRUE(connector.is_valid());
    }
  }
}

// An interface's pipe handed on with a backlog is relayed for as long as
// both sides live: no switch is offered to its new owner, which would
// refuse it.
TEST(MojoHandOverTest, AnInterfacePipeHandedOnStaysRelayed) {
  base::test::SingleThreadTaskEnvironment environment;
  test::BadMessageObserver observer;
  MessagePipe pipe;
  struct stat original = {};
  ASSERT_EQ(0, fstat(pipe.handle0.get().value(), &original));
  auto sender = std::make_unique<Connector>(
      std::move(pipe.handle0), Connector::SINGLE_THREADED_SEND, nullptr,
      "interface", Connector::HandOver::kRefused);
  Connector receiver(std::move(pipe.handle1), Connector::SINGLE_THREADED_SEND,
                     nullptr, "interface", Connector::HandOver::kRefused);
  const int size = 1;
  ASSERT_EQ(0, setsockopt(sender->handle().value(), SOL_SOCKET, SO_SNDBUF,
                          &size, sizeof(size)));
  receiver.PauseIncomingMethodCallProcessing();
  for (uint32_t i = 0; i < 200; ++i) {
    Message message(i, 0);
    ASSERT_TRUE(sender->Accept(&message));
  }
  Connector handed_on(sender->PassMessagePipe(),
                      Connector::SINGLE_THREADED_SEND, nullptr, "interface",
                      Connector::HandOver::kRefused);
  sender.reset();

  struct Counter : MessageReceiver {
    bool Accept(Message* message) override {
      names.push_back(message->name());
      if (quit && names.size() == quit_after)
        std::move(quit).Run();
      return true;
    }
    std::vector<uint32_t> names;
    size_t quit_after = 0;
    base::OnceClosure quit;
  } at_receiver, at_owner;
  receiver.set_incoming_receiver(&at_receiver);
  handed_on.set_incoming_receiver(&at_owner);
  Message last(200, 0);
  ASSERT_TRUE(handed_on.Accept(&last));
  base::RunLoop drained;
  at_receiver.quit_after = 201;
  at_receiver.quit = drained.QuitClosure();
  receiver.ResumeIncomingMethodCallProcessing();
  ASSERT_TRUE(test::RunWithHangGuard(drained));
  for (uint32_t i = 0; i <= 200; ++i)
    ASSERT_EQ(i, at_receiver.names[i]);

  // Long after the backlog is gone both ways still work, over the relay.
  base::RunLoop().RunUntilIdle();
  base::RunLoop back;
  at_owner.quit_after = 1;
  at_owner.quit = back.QuitClosure();
  Message reply(7, 0);
  ASSERT_TRUE(receiver.Accept(&reply));
  ASSERT_TRUE(test::RunWithHangGuard(back));
  EXPECT_EQ(std::vector<uint32_t>{7}, at_owner.names);
  struct stat now = {};
  ASSERT_EQ(0, fstat(handed_on.handle().value(), &now));
  EXPECT_NE(original.st_ino, now.st_ino);
  EXPECT_TRUE(observer.errors().empty());
  EXPECT_FALSE(handed_on.encountered_error());
}

// The child writes a relay's switch frame, with a descriptor, to the pipe
// of the interface it serves, and waits. Exit code 0: its connection was
// closed and the descriptor it sent was not kept.
int RunHostileChild(ScopedMessagePipeHandle pipe) {
  base::ScopedFD kept;
  std::vector<base::ScopedFD> fds;
  fds.push_back(Descriptor(&kept));
  OutgoingMessage frame =
      OutgoingMessage::Control(ControlKind::kSwitch, std::move(fds));
  if (frame.Send(pipe.get().value()) != OutgoingMessage::Result::kDone)
    return 2;
  struct pollfd poll_fd = {pipe.get().value(), POLLIN, 0};
  if (poll(&poll_fd, 1, 30000) != 1)
    return 3;
  char byte;
  if (recv(pipe.get().value(), &byte, 1, MSG_DONTWAIT) != 0)
    return 4;
  return PeerClosed(kept) ? 0 : 5;
}

TEST(MojoHandOverTest, AChildSendingASwitchOnItsServicePipeIsCutOff) {
  MessagePipe pipe;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    pipe.handle0.reset();
    _exit(RunHostileChild(std::move(pipe.handle1)));
  }
  pipe.handle1.reset();
  base::Process child(pid);

  {
    base::test::SingleThreadTaskEnvironment environment;
    test::BadMessageObserver observer;
    Remote<sample::mojom::Sample> service(
        PendingRemote<sample::mojom::Sample>(std::move(pipe.handle0), 0));
    base::RunLoop disconnected;
    service.set_disconnect_handler(disconnected.QuitClosure());
    ASSERT_TRUE(test::RunWithHangGuard(disconnected));
    ASSERT_EQ(1u, observer.errors().size());
    EXPECT_NE(std::string::npos,
              observer.errors()[0].find(
                  "malformed data on a pipe of sample.mojom.Sample"))
        << observer.errors()[0];
    EXPECT_FALSE(service.is_connected());

    // This side goes on: its other pipes carry on as before.
    MessagePipe other;
    Connector a(std::move(other.handle0), Connector::SINGLE_THREADED_SEND);
    Connector b(std::move(other.handle1), Connector::SINGLE_THREADED_SEND);
    struct Quitter : MessageReceiver {
      bool Accept(Message* message) override {
        std::move(quit).Run();
        return true;
      }
      base::OnceClosure quit;
    } quitter;
    base::RunLoop delivered;
    quitter.quit = delivered.QuitClosure();
    b.set_incoming_receiver(&quitter);
    Message message(1, 0);
    ASSERT_TRUE(a.Accept(&message));
    EXPECT_TRUE(test::RunWithHangGuard(delivered));
  }

  int exit_code = -1;
  if (!child.WaitForExitWithTimeout(base::Seconds(60), &exit_code)) {
    kill(pid, SIGKILL);
    child.WaitForExit(&exit_code);
    FAIL() << "the child was not cut off";
  }
  EXPECT_EQ(0, exit_code);
}

}  // namespace
}  // namespace mojo

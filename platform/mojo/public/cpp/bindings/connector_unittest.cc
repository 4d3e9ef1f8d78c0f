#include "mojo/public/cpp/bindings/connector.h"

#include <dirent.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "base/threading/test_support/thread_test_util.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/lib/message_transport.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "mojo/public/cpp/system/wait.h"

namespace mojo {
namespace {

// Records the names of the messages it is handed, and how deeply its
// Accept() was nested; `on_message` may act on the connector.
class RecordingReceiver : public MessageReceiver {
 public:
  bool Accept(Message* message) override {
    ++depth_;
    max_depth = std::max(max_depth, depth_);
    names.push_back(message->name());
    bool accepted = true;
    if (on_message)
      accepted = on_message(message->name());
    --depth_;
    if (quit_after && names.size() == quit_after && run_loop)
      run_loop->Quit();
    return accepted;
  }

  std::vector<uint32_t> names;
  int max_depth = 0;
  std::function<bool(uint32_t)> on_message;
  size_t quit_after = 0;
  base::RunLoop* run_loop = nullptr;

 private:
  int depth_ = 0;
};

// Which socket a pipe end is, whatever descriptor names it.
ino_t Inode(MessagePipeHandle handle) {
  struct stat st = {};
  fstat(handle.value(), &st);
  return st.st_ino;
}

int RelayThreads() {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  while (struct dirent* entry = dir ? readdir(dir) : nullptr) {
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name +
                       "/comm");
    std::string name;
    if (std::getline(comm, name) && name == "PipeRelay")
      ++count;
  }
  if (dir)
    closedir(dir);
  return count;
}

// Runs the loop until `done` holds; false after five seconds.
bool RunUntilTrue(const std::function<bool()>& done) {
  for (int i = 0; i < 5000; ++i) {
    base::RunLoop().RunUntilIdle();
    if (done())
      return true;
    usleep(1000);
  }
  return false;
}

std::vector<uint32_t> Sequence(uint32_t count) {
  std::vector<uint32_t> names;
  for (uint32_t i = 0; i < count; ++i)
    names.push_back(i);
  return names;
}

// Sends messages named first..end-1, noting them in `expected`.
void SendNames(Connector* connector,
               uint32_t first,
               uint32_t end,
               std::vector<uint32_t>* expected = nullptr) {
  for (uint32_t name = first; name < end; ++name) {
    Message message(name, 0);
    ASSERT_TRUE(connector->Accept(&message));
    if (expected)
      expected->push_back(name);
  }
}

// Three messages from `from` reach `to`, in order.
void ExpectTheWayBack(Connector* from, RecordingReceiver* to) {
  SendNames(from, 2000, 2003);
  base::RunLoop loop;
  to->run_loop = &loop;
  to->quit_after = to->names.size() + 3;
  ASSERT_TRUE(test::RunWithHangGuard(loop));
  to->run_loop = nullptr;
  EXPECT_EQ((std::vector<uint32_t>{2000, 2001, 2002}),
            std::vector<uint32_t>(to->names.end() - 3, to->names.end()));
}

class MojoConnectorTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    MessagePipe pipe;
    sender_ = std::make_unique<Connector>(std::move(pipe.handle0),
                                          Connector::SINGLE_THREADED_SEND);
    receiver_ = std::make_unique<Connector>(std::move(pipe.handle1),
                                            Connector::SINGLE_THREADED_SEND);
    // Both ways of dispatching must behave alike.
    receiver_->set_dispatch_when_readable(GetParam());
    receiver_->set_incoming_receiver(&recorder_);
  }

  // Every message is in the pipe before the loop first runs.
  void Send(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      Message message(i, 0);
      ASSERT_TRUE(sender_->Accept(&message));
    }
  }

  // A tiny send buffer and a paused peer: most of a burst of 200 stays
  // queued, for a peer of this very thread that a wait would never let
  // read. The sender's pipe then goes to a new connector.
  std::unique_ptr<Connector> HandOnWithABacklog() {
    const int size = 1;
    EXPECT_EQ(0, setsockopt(sender_->handle().value(), SOL_SOCKET, SO_SNDBUF,
                            &size, sizeof(size)));
    receiver_->PauseIncomingMethodCallProcessing();
    Send(200);
    auto handed_on = std::make_unique<Connector>(
        sender_->PassMessagePipe(), Connector::SINGLE_THREADED_SEND);
    sender_.reset();
    return handed_on;
  }

  void RunUntil(size_t received) {
    base::RunLoop run_loop;
    recorder_.run_loop = &run_loop;
    recorder_.quit_after = received;
    ASSERT_TRUE(test::RunWithHangGuard(run_loop));
    recorder_.run_loop = nullptr;
  }

  base::test::SingleThreadTaskEnvironment environment_;
  RecordingReceiver recorder_;
  std::unique_ptr<Connector> sender_;
  std::unique_ptr<Connector> receiver_;
};

TEST_P(MojoConnectorTest, BurstsArriveWholeAndInOrder) {
  // More than one batch's worth, so dispatching resumes after a batch.
  Send(200);
  RunUntil(200);
  EXPECT_EQ(Sequence(200), recorder_.names);
  EXPECT_EQ(1, recorder_.max_depth);
}

TEST_P(MojoConnectorTest, NestedLoopInADispatchDoesNotReenterTheReceiver) {
  Send(5);
  recorder_.on_message = [](uint32_t name) {
    if (name == 0) {
      // Messages 1-4 are already readable; they must wait for this
      // dispatch to return, as the first one has not been handled yet.
      base::RunLoop(base::RunLoop::Type::kNestableTasksAllowed).RunUntilIdle();
    }
    return true;
  };
  RunUntil(5);
  EXPECT_EQ(Sequence(5), recorder_.names);
  EXPECT_EQ(1, recorder_.max_depth);
}

TEST_P(MojoConnectorTest, PauseInADispatchHoldsTheRestUntilResumed) {
  Send(6);
  recorder_.on_message = [this](uint32_t name) {
    if (name == 2)
      receiver_->PauseIncomingMethodCallProcessing();
    return true;
  };
  RunUntil(3);
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(Sequence(3), recorder_.names);

  receiver_->ResumeIncomingMethodCallProcessing();
  RunUntil(6);
  EXPECT_EQ(Sequence(6), recorder_.names);
}

TEST_P(MojoConnectorTest, RejectedMessageClosesThePipeOnce) {
  Send(4);
  int errors = 0;
  base::RunLoop run_loop;
  receiver_->set_connection_error_handler(base::BindOnce(
      [](int* errors, base::RunLoop* loop) {
        ++*errors;
        loop->Quit();
      },
      &errors, &run_loop));
  recorder_.on_message = [](uint32_t name) { return name != 1; };
  ASSERT_TRUE(test::RunWithHangGuard(run_loop));
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(std::vector<uint32_t>({0, 1}), recorder_.names);
  EXPECT_EQ(1, errors);
  EXPECT_TRUE(receiver_->encountered_error());
  EXPECT_FALSE(receiver_->is_valid());
}

TEST_P(MojoConnectorTest, ReceiverMayDestroyTheConnectorInADispatch) {
  Send(4);
  base::RunLoop run_loop;
  recorder_.on_message = [this, &run_loop](uint32_t name) {
    if (name == 1) {
      receiver_.reset();
      run_loop.Quit();
    }
    return true;
  };
  ASSERT_TRUE(test::RunWithHangGuard(run_loop));
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(std::vector<uint32_t>({0, 1}), recorder_.names);
}

TEST_P(MojoConnectorTest, PeerCloseIsReportedAfterEveryMessage) {
  Send(40);
  sender_.reset();
  bool closed = false;
  size_t seen_at_close = 0;
  base::RunLoop run_loop;
  receiver_->set_connection_error_handler(base::BindOnce(
      [](bool* closed, size_t* seen, const RecordingReceiver* recorder,
         base::RunLoop* loop) {
        *closed = true;
        *seen = recorder->names.size();
        loop->Quit();
      },
      &closed, &seen_at_close, &recorder_, &run_loop));
  ASSERT_TRUE(test::RunWithHangGuard(run_loop));
  EXPECT_TRUE(closed);
  EXPECT_EQ(40u, seen_at_close);
  EXPECT_EQ(Sequence(40), recorder_.names);
}

TEST_P(MojoConnectorTest, DispatchAllReadableDeliversWhatAGonePeerLeft) {
  // More than one batch's worth, without the loop running at all.
  Send(300);
  sender_.reset();
  bool closed = false;
  receiver_->set_connection_error_handler(
      base::BindOnce([](bool* closed) { *closed = true; }, &closed));
  EXPECT_FALSE(receiver_->DispatchAllReadable());
  EXPECT_EQ(Sequence(300), recorder_.names);
  // The pipe's end is handled as usual once everything was read.
  EXPECT_TRUE(closed);
}

TEST_P(MojoConnectorTest, DispatchAllReadableStopsWhereThePipeRunsDry) {
  Send(3);
  EXPECT_TRUE(receiver_->DispatchAllReadable());
  EXPECT_EQ(Sequence(3), recorder_.names);
  // A pause in a dispatch holds the rest back.
  Send(3);
  recorder_.on_message = [this](uint32_t) {
    receiver_->PauseIncomingMethodCallProcessing();
    return true;
  };
  EXPECT_TRUE(receiver_->DispatchAllReadable());
  EXPECT_EQ(4u, recorder_.names.size());
}

TEST_P(MojoConnectorTest, APipeHandedOnWithABacklogKeepsOrderBothWays) {
  std::unique_ptr<Connector> handed_on = HandOnWithABacklog();
  RecordingReceiver back;
  handed_on->set_incoming_receiver(&back);
  std::vector<uint32_t> expected = Sequence(200);
  SendNames(handed_on.get(), 1000, 1010, &expected);
  receiver_->ResumeIncomingMethodCallProcessing();
  RunUntil(expected.size());
  EXPECT_EQ(expected, recorder_.names);
  ExpectTheWayBack(receiver_.get(), &back);

  // The new owner letting go reaches the peer as a close.
  base::RunLoop close_loop;
  receiver_->set_connection_error_handler(close_loop.QuitClosure());
  handed_on.reset();
  EXPECT_TRUE(test::RunWithHangGuard(close_loop));
}

TEST_P(MojoConnectorTest, ARelayHandsThePipeOverOnceItsBacklogIsRead) {
  const ino_t original = Inode(sender_->handle());
  const int relays_before = RelayThreads();
  std::unique_ptr<Connector> handed_on = HandOnWithABacklog();
  EXPECT_NE(original, Inode(handed_on->handle()));
  RecordingReceiver back;
  handed_on->set_incoming_receiver(&back);
  receiver_->ResumeIncomingMethodCallProcessing();
  RunUntil(200);

  // The new owner ends up on the pipe itself, and the relay goes.
  ASSERT_TRUE(RunUntilTrue([&] {
    return Inode(handed_on->handle()) == original &&
           RelayThreads() == relays_before;
  }));
  std::vector<uint32_t> expected = Sequence(200);
  SendNames(handed_on.get(), 1000, 1010, &expected);
  RunUntil(expected.size());
  EXPECT_EQ(expected, recorder_.names);
  ExpectTheWayBack(receiver_.get(), &back);
}

// A relayed pipe handed on again with a backlog of its own: the second
// relay passes the first one's offer on, and both go once it is taken.
TEST_P(MojoConnectorTest, ARelayedPipeHandedOnAgainEndsUpDirect) {
  const ino_t original = Inode(sender_->handle());
  const int relays_before = RelayThreads();
  std::unique_ptr<Connector> first = HandOnWithABacklog();
  const int size = 1;
  ASSERT_EQ(0, setsockopt(first->handle().value(), SOL_SOCKET, SO_SNDBUF, &size,
                          sizeof(size)));
  std::vector<uint32_t> expected = Sequence(200);
  SendNames(first.get(), 1000, 1300, &expected);
  auto second = std::make_unique<Connector>(first->PassMessagePipe(),
                                            Connector::SINGLE_THREADED_SEND);
  first.reset();
  RecordingReceiver back;
  second->set_incoming_receiver(&back);
  SendNames(second.get(), 1500, 1510, &expected);
  receiver_->ResumeIncomingMethodCallProcessing();
  RunUntil(expected.size());
  EXPECT_EQ(expected, recorder_.names);
  ASSERT_TRUE(RunUntilTrue([&] {
    return Inode(second->handle()) == original &&
           RelayThreads() == relays_before;
  }));
  ExpectTheWayBack(receiver_.get(), &back);
}

// An owner let go of after it took a relay's offer but before the relay
// finished: what it sent meanwhile, and what its successor sends, follow
// everything sent before, in order; a close reaches the peer after them.
TEST_P(MojoConnectorTest, AnOwnerLetGoOfInTheMiddleOfASwitchKeepsOrder) {
  for (const bool pass_on : {true, false}) {
    SCOPED_TRACE(pass_on ? "passed on" : "closed");
    SetUp();
    recorder_.names.clear();
    const ino_t original = Inode(sender_->handle());
    std::unique_ptr<Connector> owner = HandOnWithABacklog();
    owner->PauseIncomingMethodCallProcessing();
    receiver_->ResumeIncomingMethodCallProcessing();
    RunUntil(200);
    // The offer waits in the paused owner's pipe.
    struct pollfd offer = {owner->handle().value(), POLLIN, 0};
    ASSERT_EQ(1, poll(&offer, 1, 5000));

    // Sent before the owner reads the offer: through the relay, which
    // cannot finish while the peer does not read.
    receiver_->PauseIncomingMethodCallProcessing();
    std::vector<uint32_t> expected = Sequence(200);
    SendNames(owner.get(), 500, 800, &expected);
    owner->ResumeIncomingMethodCallProcessing();
    base::RunLoop().RunUntilIdle();
    // Sent after: held for the pipe itself.
    SendNames(owner.get(), 1000, 1010, &expected);
    std::unique_ptr<Connector> next;
    base::RunLoop closed;
    if (pass_on) {
      next = std::make_unique<Connector>(owner->PassMessagePipe(),
                                         Connector::SINGLE_THREADED_SEND);
      SendNames(next.get(), 3000, 3005, &expected);
    } else {
      receiver_->set_connection_error_handler(closed.QuitClosure());
    }
    owner.reset();
    receiver_->ResumeIncomingMethodCallProcessing();
    RunUntil(expected.size());
    EXPECT_EQ(expected, recorder_.names);
    if (!pass_on) {
      EXPECT_TRUE(test::RunWithHangGuard(closed));
      continue;
    }
    RecordingReceiver back;
    next->set_incoming_receiver(&back);
    ExpectTheWayBack(receiver_.get(), &back);
    EXPECT_TRUE(
        RunUntilTrue([&] { return Inode(next->handle()) == original; }));
  }
}

// A relay whose process ended after offering the pipe, with the owner not
// reading yet: the owner's sends, refused by the relay's end, find the
// offer behind it and go into the pipe itself, in order.
TEST(MojoConnectorSwitchTest, SendsRefusedByAGoneRelayFindItsOffer) {
  base::test::SingleThreadTaskEnvironment environment;
  MessagePipe relayed;
  Connector peer(std::move(relayed.handle1), Connector::SINGLE_THREADED_SEND);
  RecordingReceiver at_peer;
  peer.set_incoming_receiver(&at_peer);
  MessagePipe relay;
  Connector owner(std::move(relay.handle1), Connector::SINGLE_THREADED_SEND);
  RecordingReceiver at_owner;
  owner.set_incoming_receiver(&at_owner);
  owner.PauseIncomingMethodCallProcessing();

  // The relay's offer, and then its end.
  std::vector<base::ScopedFD> offered;
  offered.emplace_back(relayed.handle0.release().value());
  internal::OutgoingMessage offer = internal::OutgoingMessage::Control(
      internal::ControlKind::kSwitch, std::move(offered));
  ASSERT_EQ(internal::OutgoingMessage::Result::kDone,
            offer.Send(relay.handle0.get().value()));
  relay.handle0.reset();

  SendNames(&owner, 0, 10);
  base::RunLoop at_peer_loop;
  at_peer.run_loop = &at_peer_loop;
  at_peer.quit_after = 10;
  ASSERT_TRUE(test::RunWithHangGuard(at_peer_loop));
  EXPECT_EQ(Sequence(10), at_peer.names);

  owner.ResumeIncomingMethodCallProcessing();
  ExpectTheWayBack(&peer, &at_owner);
  EXPECT_FALSE(owner.encountered_error());
}

// A port closed in the middle of reading a message still writes out all
// it queued: the writer that finishes the close reads on from where the
// port stopped, instead of taking the rest of that message for garbage.
TEST(MojoConnectorCloseTest, CloseInTheMiddleOfAReadStillDeliversTheQueue) {
  base::test::SingleThreadTaskEnvironment environment;
  MessagePipe pipe;
  const int by_hand = pipe.handle0.get().value();
  auto closing = std::make_unique<Connector>(std::move(pipe.handle1),
                                             Connector::SINGLE_THREADED_SEND);
  RecordingReceiver recorder;
  closing->set_incoming_receiver(&recorder);
  const int size = 1;
  ASSERT_EQ(0, setsockopt(closing->handle().value(), SOL_SOCKET, SO_SNDBUF,
                          &size, sizeof(size)));

  // The first of the three datagrams of one message.
  constexpr size_t kBody = 3 * internal::kMaxDatagramBytes - 100;
  const internal::FrameHeader header = {internal::kFrameMagic, 0, kBody};
  std::vector<uint8_t> datagram(internal::kMaxDatagramBytes, 7);
  memcpy(datagram.data(), &header, sizeof(header));
  ASSERT_EQ(static_cast<ssize_t>(datagram.size()),
            send(by_hand, datagram.data(), datagram.size(), 0));
  base::RunLoop().RunUntilIdle();
  ASSERT_TRUE(recorder.names.empty());

  // More than its pipe takes, for a peer that does not read yet.
  for (uint32_t name = 0; name < 100; ++name) {
    Message message(name, 0);
    ASSERT_TRUE(closing->Accept(&message));
  }
  closing.reset();

  // The rest of the message it had begun to read.
  size_t left = kBody - (internal::kMaxDatagramBytes - sizeof(header));
  while (left > 0) {
    const size_t chunk = std::min(left, internal::kMaxDatagramBytes);
    ASSERT_EQ(static_cast<ssize_t>(chunk),
              send(by_hand, datagram.data(), chunk, 0));
    left -= chunk;
  }

  std::vector<uint32_t> names;
  for (;;) {
    ASSERT_EQ(MOJO_RESULT_OK,
              Wait(pipe.handle0.get(), MOJO_HANDLE_SIGNAL_READABLE |
                                           MOJO_HANDLE_SIGNAL_PEER_CLOSED));
    std::vector<uint8_t> bytes;
    std::vector<ScopedHandle> handles;
    const MojoResult result =
        ReadMessageRaw(pipe.handle0.get(), &bytes, &handles);
    if (result == MOJO_RESULT_FAILED_PRECONDITION)
      break;
    ASSERT_EQ(MOJO_RESULT_OK, result);
    std::string error;
    Message message =
        Message::CreateFromReceivedData(std::move(bytes), {}, &error);
    ASSERT_FALSE(message.IsNull()) << error;
    names.push_back(message.name());
  }
  EXPECT_EQ(Sequence(100), names);
}

// Closing with a backlog needs a writer thread; without one the rest is
// dropped, and the peer still learns of the close.
TEST(MojoConnectorNoThreadTest, CloseWithABacklogStillReachesThePeer) {
  EXPECT_EQ(0, base::test::RunWithThreadsRefused([] {
              base::test::SingleThreadTaskEnvironment environment;
              MessagePipe pipe;
              auto sender = std::make_unique<Connector>(
                  std::move(pipe.handle0), Connector::SINGLE_THREADED_SEND);
              Connector receiver(std::move(pipe.handle1),
                                 Connector::SINGLE_THREADED_SEND);
              const int size = 1;
              setsockopt(sender->handle().value(), SOL_SOCKET, SO_SNDBUF, &size,
                         sizeof(size));
              for (uint32_t i = 0; i < 200; ++i) {
                Message message(i, 0);
                sender->Accept(&message);
              }
              sender.reset();
              RecordingReceiver recorder;
              receiver.set_incoming_receiver(&recorder);
              base::RunLoop loop;
              receiver.set_connection_error_handler(loop.QuitClosure());
              if (!test::RunWithHangGuard(loop))
                return 1;
              return recorder.names.size() < 200 ? 0 : 2;
            }))
      << "1: no close; 2: nothing was queued";
}

INSTANTIATE_TEST_SUITE_P(DispatchWays,
                         MojoConnectorTest,
                         testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("WhenReadable")
                                             : std::string("InTasks");
                         });

}  // namespace
}  // namespace mojo

/*
 * Tests pipe bindings end to end, with a remote and its receiver on the two ends of a pipe and
 * both on the test's one thread. Calls are asynchronous, so effects show only after that thread
 * has run its tasks: a test waits for an echo, flushes a remote, runs the loop until idle, or lets
 * a disconnect handler quit a RunLoop. RecordingTestService is the usual implementing end and
 * remembers the values it was notified of. The cases go from plain calls and handles through
 * disconnects, pausing and bad messages to the sets and self-owned receivers.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/run_loop.h"
#include "base/task/sequenced_task_runner.h"
#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/receiver_set.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/bindings/remote_set.h"
#include "mojo/public/cpp/bindings/self_owned_receiver.h"
#include "mojo/public/cpp/bindings/test_support/test_service.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/platform_handle.h"

namespace mojo {
namespace {

using test::EchoAndWait;
using test::RecordingTestService;
using test::RunWithHangGuard;
using test::TestRecord;
using test::TestService;

// The task environment is a fixture member, so it exists before the remotes and services of a test
// body and is destroyed after them.
class MojoBindingsTest : public testing::Test {
 protected:
  base::test::SingleThreadTaskEnvironment environment_;
};

// Sets only the name; the other fields keep the defaults of TestRecord.
TestRecord RecordNamed(std::string name) {
  TestRecord record;
  record.name = std::move(name);
  return record;
}

TEST_F(MojoBindingsTest, CallsAndRepliesCarryValuesAndHandles) {
  RecordingTestService service("got:");
  Remote<TestService> remote;
  service.Bind(remote.BindNewPipeAndPassReceiver());
  EXPECT_TRUE(remote.is_bound());
  EXPECT_TRUE(remote.is_connected());

  base::ScopedFD file = test::CreateFileWithContents("data");
  ASSERT_TRUE(file.is_valid());
  struct stat sent_info;
  // Must come before the descriptor is moved into the record, after which `file` no longer owns
  // it.
  ASSERT_EQ(0, fstat(file.get(), &sent_info));

  TestRecord record = RecordNamed("one");
  record.file = WrapPlatformFile(std::move(file));
  record.numbers = {1, 2, 3};
  base::RunLoop loop;
  TestRecord reply;
  remote->Echo(std::move(record),
               base::BindOnce(
                   [](TestRecord* out, base::OnceClosure quit, TestRecord r) {
                     *out = std::move(r);
                     // The reply is stored before quitting, since the test reads it once the loop
                     // returns.
                     std::move(quit).Run();
                   },
                   &reply, loop.QuitClosure()));
  ASSERT_TRUE(RunWithHangGuard(loop));
  EXPECT_EQ("got:one", reply.name);
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), reply.numbers);
  // The descriptor went there and back: still the same file.
  ASSERT_TRUE(reply.file.is_valid());
  struct stat received_info;
  ASSERT_EQ(0, fstat(reply.file.get().value(), &received_info));
  // The descriptor number may change on the way, so the inode number is compared instead.
  EXPECT_EQ(sent_info.st_ino, received_info.st_ino);

  // Calls without replies arrive in order.
  for (int i = 0; i < 5; ++i)
    remote->Notify(i);
  // Notify has no reply to wait for; the flush returns once the calls sent before it have been
  // handled.
  remote.FlushForTesting();
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4}), service.notifications());
}

TEST_F(MojoBindingsTest, PipeEndsTravelInsideMessages) {
  RecordingTestService service("main:");
  Remote<TestService> remote;
  service.Bind(remote.BindNewPipeAndPassReceiver());

  // A second pipe whose receiving end is bound by the service on arrival.
  Remote<TestService> second;
  remote->BindReceiver(second.BindNewPipeAndPassReceiver());
  // Sent before the other end is bound: waits in the pipe.
  second->Notify(42);
  // The echo follows the Notify on the same pipe, so its reply also shows that 42 was delivered,
  // and the next check needs no flush.
  EXPECT_EQ("main:via second", EchoAndWait(second, "via second"));
  EXPECT_EQ((std::vector<int32_t>{42}), service.notifications());
}

TEST_F(MojoBindingsTest, LargeMessagesQueueUntilThePeerReads) {
  RecordingTestService service;
  Remote<TestService> remote;
  service.Bind(remote.BindNewPipeAndPassReceiver());
  // Larger than any socket buffer: the sender queues, and both ends are on
  // this one thread, so nothing may block.
  const std::string big(4 * 1024 * 1024, 'q');
  // The service sends the same 4,194,304 characters back, so the reply has to queue just as the
  // request did.
  EXPECT_EQ(big, EchoAndWait(remote, big));
}

// The end that closes the pipe; the opposite end is the one expected to be told.
enum class Side { kRemote, kReceiver };
// kReset empties the binding but keeps the object around it, while kDestroy deletes the Remote or
// the service itself.
enum class Close { kResetWithReason, kReset, kDestroy };

// One way of closing, with what the other side must then receive. An explicit reason travels as
// given, here 3 and "text"; a plain reset or a destruction arrives as 0 and an empty description.
struct DisconnectCase {
  const char* description;
  Side closing_side;
  Close how;
  uint32_t expected_reason;
  const char* expected_description;
};

TEST_F(MojoBindingsTest, DisconnectReasonReachesTheOtherSide) {
  const DisconnectCase cases[] = {
      {"remote resets with reason", Side::kRemote, Close::kResetWithReason, 3,
       "text"},
      {"receiver resets with reason", Side::kReceiver, Close::kResetWithReason,
       3, "text"},
      {"remote plain reset", Side::kRemote, Close::kReset, 0, ""},
      {"receiver plain reset", Side::kReceiver, Close::kReset, 0, ""},
      {"remote destroyed", Side::kRemote, Close::kDestroy, 0, ""},
      {"receiver destroyed", Side::kReceiver, Close::kDestroy, 0, ""},
  };
  for (const DisconnectCase& c : cases) {
    SCOPED_TRACE(c.description);
    // Both ends live on the heap so that the kDestroy rows can delete one of them in the middle of
    // the test.
    auto service = std::make_unique<RecordingTestService>();
    auto remote = std::make_unique<Remote<TestService>>();
    service->Bind(remote->BindNewPipeAndPassReceiver());

    // The reason starts at a value that no row expects, so a 0 found later must have come from the
    // handler.
    struct Seen {
      bool called = false;
      uint32_t reason = 12345;
      std::string description;
    } remote_seen, receiver_seen;
    base::RunLoop loop;
    auto record = [](Seen* seen, base::OnceClosure quit, uint32_t reason,
                     const std::string& description) {
      seen->called = true;
      seen->reason = reason;
      seen->description = description;
      std::move(quit).Run();
    };
    // Both ends get a handler, so the test can also tell when the closing side is called, which
    // must not happen.
    remote->set_disconnect_with_reason_handler(
        base::BindOnce(record, &remote_seen, loop.QuitClosure()));
    service->receiver().set_disconnect_with_reason_handler(
        base::BindOnce(record, &receiver_seen, loop.QuitClosure()));

    if (c.closing_side == Side::kRemote) {
      // The arrow acts on the Remote and the dot on the unique_ptr: `remote->reset()` closes the
      // pipe and keeps the object, `remote.reset()` deletes the object. The service branch below
      // makes the same distinction.
      if (c.how == Close::kResetWithReason)
        remote->ResetWithReason(3, "text");
      else if (c.how == Close::kReset)
        remote->reset();
      else
        remote.reset();
    } else {
      if (c.how == Close::kResetWithReason)
        service->receiver().ResetWithReason(3, "text");
      else if (c.how == Close::kReset)
        service->receiver().reset();
      else
        service.reset();
    }
    ASSERT_TRUE(RunWithHangGuard(loop));

    // Only the other side hears about it; the closing side's handler is
    // dropped with the binding.
    Seen& other = c.closing_side == Side::kRemote ? receiver_seen : remote_seen;
    Seen& closer =
        c.closing_side == Side::kRemote ? remote_seen : receiver_seen;
    EXPECT_TRUE(other.called);
    EXPECT_EQ(c.expected_reason, other.reason);
    EXPECT_EQ(c.expected_description, other.description);
    EXPECT_FALSE(closer.called);
    // When the receiver side closed, the Remote object still exists and must report the lost
    // connection.
    if (remote && c.closing_side == Side::kReceiver) {
      EXPECT_FALSE(remote->is_connected());
    }
  }
}

TEST_F(MojoBindingsTest, PendingEndsCanCloseWithReason) {
  Remote<TestService> remote;
  PendingReceiver<TestService> receiver = remote.BindNewPipeAndPassReceiver();
  base::RunLoop loop;
  uint32_t seen_reason = 0;
  std::string seen_description;
  remote.set_disconnect_with_reason_handler(base::BindOnce(
      [](uint32_t* reason, std::string* description, base::OnceClosure quit,
         uint32_t r, const std::string& d) {
        *reason = r;
        *description = d;
        std::move(quit).Run();
      },
      &seen_reason, &seen_description, loop.QuitClosure()));
  // No implementation was ever bound to this end, yet closing it still carries a reason: the
  // remote's handler gets 7 and the text.
  receiver.ResetWithReason(7, "never bound");
  ASSERT_TRUE(RunWithHangGuard(loop));
  EXPECT_EQ(7u, seen_reason);
  EXPECT_EQ("never bound", seen_description);
}

TEST_F(MojoBindingsTest, PausedReceiverKeepsMessagesAndDisconnectInOrder) {
  RecordingTestService service;
  Remote<TestService> remote;
  service.Bind(remote.BindNewPipeAndPassReceiver());
  std::vector<std::string> events;
  service.set_on_notify(base::BindRepeating(
      [](std::vector<std::string>* events, RecordingTestService* service) {
        // The service has already recorded the value when it runs this callback, so back() is the
        // notification being dispatched.
        events->push_back(std::to_string(service->notifications().back()));
        // Pausing inside a dispatch stops before the next message.
        if (service->notifications().back() == 2)
          service->receiver().Pause();
      },
      &events, &service));
  base::RunLoop disconnected;
  service.receiver().set_disconnect_handler(base::BindOnce(
      [](std::vector<std::string>* events, base::OnceClosure quit) {
        events->push_back("disconnect");
        std::move(quit).Run();
      },
      &events, disconnected.QuitClosure()));

  service.receiver().Pause();
  for (int i = 1; i <= 4; ++i)
    remote->Notify(i);
  // The remote goes away with four calls undelivered. While the receiver is paused, neither they
  // nor the disconnect may reach it, so `events` stays empty.
  remote.reset();
  base::RunLoop().RunUntilIdle();
  EXPECT_TRUE(events.empty());

  // Dispatches 1 and 2; the callback pauses again at 2, which holds back 3, 4 and the disconnect.
  service.receiver().Resume();
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ((std::vector<std::string>{"1", "2"}), events);

  // Dispatches 3 and 4, and only then the disconnect, whose handler ends the loop.
  service.receiver().Resume();
  ASSERT_TRUE(RunWithHangGuard(disconnected));
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "disconnect"}),
            events);
}

TEST_F(MojoBindingsTest, UnboundReceiverLeavesUnreadMessagesInThePipe) {
  RecordingTestService first;
  RecordingTestService second;
  Remote<TestService> remote;
  first.Bind(remote.BindNewPipeAndPassReceiver());
  remote->Notify(1);
  // Makes sure that 1 is handled before the pause, so that exactly 2 and 3 are left for the next
  // binding.
  remote.FlushForTesting();
  first.receiver().Pause();
  remote->Notify(2);
  remote->Notify(3);
  base::RunLoop().RunUntilIdle();

  // The pipe moves over with 2 and 3 still unread. What `first` has handled is not replayed, so
  // `second` does not see 1.
  second.Bind(first.receiver().Unbind());
  EXPECT_FALSE(first.receiver().is_bound());
  // The remote needs no rebinding: its pipe is the same one, and the flush is now answered through
  // `second`.
  remote.FlushForTesting();
  EXPECT_EQ((std::vector<int32_t>{1}), first.notifications());
  EXPECT_EQ((std::vector<int32_t>{2, 3}), second.notifications());
}

TEST_F(MojoBindingsTest, ReportBadMessageClosesThePipe) {
  // Gathers the texts of bad-message reports, which the test compares at the end.
  test::BadMessageObserver observer;
  RecordingTestService service;
  Remote<TestService> remote;
  service.Bind(remote.BindNewPipeAndPassReceiver());
  // ReportBadMessage refers to the message being dispatched, so it has to be called from within
  // the handler.
  service.set_on_notify(
      base::BindRepeating([] { ReportBadMessage("value out of range"); }));
  base::RunLoop loop;
  remote.set_disconnect_handler(loop.QuitClosure());
  // Both calls are sent before the loop runs, so 2 is already on its way when 1 is reported.
  remote->Notify(1);
  remote->Notify(2);
  ASSERT_TRUE(RunWithHangGuard(loop));
  EXPECT_EQ(std::vector<std::string>{"value out of range"}, observer.errors());
  // Nothing after the bad message is dispatched.
  EXPECT_EQ((std::vector<int32_t>{1}), service.notifications());
  // The reporting side loses its end too, not just the remote.
  EXPECT_FALSE(service.receiver().internal_state()->is_valid());
}

TEST_F(MojoBindingsTest, BadMessageCallbackWorksAfterTheDispatch) {
  test::BadMessageObserver observer;
  RecordingTestService service;
  Remote<TestService> remote;
  service.Bind(remote.BindNewPipeAndPassReceiver());
  // GetBadMessageCallback must be called during a dispatch, because it ties itself to the current
  // message. The callback it returns may be kept and run after that dispatch has ended.
  ReportBadMessageCallback later;
  service.set_on_notify(base::BindRepeating(
      [](ReportBadMessageCallback* later) { *later = GetBadMessageCallback(); },
      &later));
  remote->Notify(1);
  remote.FlushForTesting();
  ASSERT_TRUE(later);
  // Taking the callback does no harm by itself; the pipe stays open until the callback is run.
  EXPECT_TRUE(remote.is_connected());

  base::RunLoop loop;
  remote.set_disconnect_handler(loop.QuitClosure());
  std::move(later).Run("checked later");
  ASSERT_TRUE(RunWithHangGuard(loop));
  EXPECT_EQ(std::vector<std::string>{"checked later"}, observer.errors());
}

// Keeps reply callbacks without running them.
class HoldingService : public RecordingTestService {
 public:
  void Echo(TestRecord record, EchoCallback callback) override {
    // Kept unanswered until the service is destroyed together with this vector.
    held_.push_back(std::move(callback));
  }
  std::vector<EchoCallback> held_;
};

TEST_F(MojoBindingsTest, ReplyCallbacksAreDroppedWhenThePipeCloses) {
  auto service = std::make_unique<HoldingService>();
  Remote<TestService> remote;
  service->Bind(remote.BindNewPipeAndPassReceiver());

  bool ran = false;
  bool destroyed = false;
  // Bound into the reply callback, so its destructor shows that the callback was deleted even
  // though it never ran.
  struct Flag {
    explicit Flag(bool* flag) : flag(flag) {}
    ~Flag() { *flag = true; }
    bool* flag;
  };
  remote->Echo(RecordNamed("never answered"),
               base::BindOnce([](std::unique_ptr<Flag>, bool* ran,
                                 TestRecord) { *ran = true; },
                              std::make_unique<Flag>(&destroyed), &ran));
  // The call must have reached the service before the service goes away, or no held reply would be
  // tested.
  remote.FlushForTesting();
  ASSERT_EQ(1u, service->held_.size());

  base::RunLoop loop;
  remote.set_disconnect_handler(loop.QuitClosure());
  service.reset();
  ASSERT_TRUE(RunWithHangGuard(loop));
  // A lost call gets no substitute reply: the callback is deleted without running, and the Flag
  // with it.
  EXPECT_FALSE(ran);
  EXPECT_TRUE(destroyed);
}

// Sets the caller's flag on destruction, so a test can see when the service is deleted by an owner
// other than itself. The flag must outlive the service.
class CountedService : public RecordingTestService {
 public:
  explicit CountedService(bool* destroyed) : destroyed_(destroyed) {}
  ~CountedService() override { *destroyed_ = true; }

 private:
  bool* const destroyed_;
};

TEST_F(MojoBindingsTest, SelfOwnedReceiverLivesAsLongAsItsRemote) {
  bool destroyed = false;
  Remote<TestService> remote;
  // The service now belongs to the self-owned receiver. `ref` does not keep it alive and tests
  // false once it is gone.
  SelfOwnedReceiverRef<TestService> ref =
      MakeSelfOwnedReceiver(std::make_unique<CountedService>(&destroyed),
                            remote.BindNewPipeAndPassReceiver());
  ASSERT_TRUE(ref);
  EXPECT_EQ("x", EchoAndWait(remote, "x"));

  remote.reset();
  // The remote has been reset and no handler is set on this side, so the loop simply runs until
  // the disconnect has arrived and deleted the service.
  base::RunLoop().RunUntilIdle();
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(ref);

  // Closed from this side: the remote is told.
  bool second_destroyed = false;
  Remote<TestService> second;
  auto second_ref =
      MakeSelfOwnedReceiver(std::make_unique<CountedService>(&second_destroyed),
                            second.BindNewPipeAndPassReceiver());
  base::RunLoop loop;
  second.set_disconnect_handler(loop.QuitClosure());
  // Deletes the service before returning, which is why the flag is checked before the loop runs;
  // the remote learns of it later, from a task.
  second_ref->Close();
  EXPECT_TRUE(second_destroyed);
  ASSERT_TRUE(RunWithHangGuard(loop));

  // An invalid receiver binds nothing.
  bool third_destroyed = false;
  EXPECT_FALSE(
      MakeSelfOwnedReceiver(std::make_unique<CountedService>(&third_destroyed),
                            PendingReceiver<TestService>()));
  // Ownership passed with the call, so the service is deleted even though nothing was bound.
  EXPECT_TRUE(third_destroyed);
}

// Records which receiver of a set each call came through.
class SetService : public RecordingTestService {
 public:
  void Notify(int32_t value) override {
    // Read during the dispatch, current_context() is the string given to Add for the receiver in
    // use: value 1 through "a" is recorded as "a:1".
    calls_.push_back(set_.current_context() + ":" + std::to_string(value));
  }
  // Receivers added here point back to this service, and as a member the set goes away with it.
  ReceiverSet<TestService, std::string> set_;
  std::vector<std::string> calls_;
};

TEST_F(MojoBindingsTest, ReceiverSetTellsWhichReceiverIsCalling) {
  SetService service;
  Remote<TestService> a;
  Remote<TestService> b;
  const ReceiverId id_a =
      service.set_.Add(&service, a.BindNewPipeAndPassReceiver(), "a");
  const ReceiverId id_b =
      service.set_.Add(&service, b.BindNewPipeAndPassReceiver(), "b");
  EXPECT_NE(id_a, id_b);
  EXPECT_EQ(2u, service.set_.size());

  a->Notify(1);
  b->Notify(2);
  a->Notify(3);
  // A flush covers only its own pipe, so each remote needs one.
  a.FlushForTesting();
  b.FlushForTesting();
  std::vector<std::string> calls = service.calls_;
  // Order holds within a pipe but not between two, so "b:2" may arrive anywhere among the calls of
  // a; sorting removes that difference.
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ((std::vector<std::string>{"a:1", "a:3", "b:2"}), calls);

  base::RunLoop loop;
  std::vector<std::string> gone;
  service.set_.set_disconnect_handler(base::BindRepeating(
      [](SetService* service, std::vector<std::string>* gone,
         base::RepeatingClosure quit) {
        // During the disconnect handler the context is that of the receiver that was lost.
        gone->push_back(service->set_.current_context());
        quit.Run();
      },
      &service, &gone, loop.QuitClosure()));
  b.reset();
  ASSERT_TRUE(RunWithHangGuard(loop));
  EXPECT_EQ(std::vector<std::string>{"b"}, gone);
  // The set dropped the entry of b by itself; the handler did not remove it.
  EXPECT_EQ(1u, service.set_.size());
  EXPECT_TRUE(service.set_.HasReceiver(id_a));
  EXPECT_FALSE(service.set_.HasReceiver(id_b));

  EXPECT_TRUE(service.set_.Remove(id_a));
  // The id is no longer in the set, so a second removal just returns false.
  EXPECT_FALSE(service.set_.Remove(id_a));
  EXPECT_TRUE(service.set_.empty());
}

TEST_F(MojoBindingsTest, RemoteSetDropsDisconnectedRemotes) {
  RecordingTestService first;
  RecordingTestService second;
  RemoteSet<TestService> remotes;
  Remote<TestService> remote;
  first.Bind(remote.BindNewPipeAndPassReceiver());
  // A set takes a bound Remote, as here, or a pending one, as below, and returns an id for it.
  const RemoteSetElementId first_id = remotes.Add(std::move(remote));
  PendingRemote<TestService> pending;
  second.Bind(pending.InitWithNewPipeAndPassReceiver());
  const RemoteSetElementId second_id = remotes.Add(std::move(pending));

  // `entry.second` is the remote held by the set, unrelated to the service named `second` above.
  for (auto& entry : remotes)
    entry.second->Notify(9);
  remotes.FlushForTesting();
  EXPECT_EQ((std::vector<int32_t>{9}), first.notifications());
  EXPECT_EQ((std::vector<int32_t>{9}), second.notifications());

  base::RunLoop loop;
  std::vector<RemoteSetElementId> gone;
  // Unlike the handler of ReceiverSet, this one is passed the id of the lost element as an
  // argument.
  remotes.set_disconnect_handler(base::BindRepeating(
      [](std::vector<RemoteSetElementId>* gone, base::RepeatingClosure quit,
         RemoteSetElementId id) {
        gone->push_back(id);
        quit.Run();
      },
      &gone, loop.QuitClosure()));
  // Closes only the receiving end; the service object itself lives on.
  first.receiver().reset();
  ASSERT_TRUE(RunWithHangGuard(loop));
  EXPECT_EQ(std::vector<RemoteSetElementId>{first_id}, gone);
  EXPECT_FALSE(remotes.Contains(first_id));
  EXPECT_TRUE(remotes.Contains(second_id));
  EXPECT_EQ(1u, remotes.size());
}

TEST_F(MojoBindingsTest, UnboundAndInvalidEnds) {
  Remote<TestService> remote;
  EXPECT_FALSE(remote.is_bound());
  EXPECT_FALSE(remote.is_connected());
  // Binding an invalid end is allowed and leaves the remote unbound. Unbinding it then returns an
  // invalid end instead of failing.
  remote.Bind(PendingRemote<TestService>());
  EXPECT_FALSE(remote.is_bound());
  EXPECT_FALSE(remote.Unbind().is_valid());

  RecordingTestService service;
  service.Bind(PendingReceiver<TestService>());
  EXPECT_FALSE(service.receiver().is_bound());

  // A remote moved to another Remote keeps working there.
  Remote<TestService> first;
  service.Bind(first.BindNewPipeAndPassReceiver());
  // Unbind gives up the pipe as a pending end, so `first` is empty while the service's end stays
  // bound and answers the new owner.
  Remote<TestService> moved(first.Unbind());
  EXPECT_FALSE(first.is_bound());
  EXPECT_EQ("again", EchoAndWait(moved, "again"));
}

}  // namespace
}  // namespace mojo

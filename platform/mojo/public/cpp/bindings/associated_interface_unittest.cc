// Associated interfaces: several interfaces on one pipe through the routers
// of its two ends (test_support/sample.mojom's Hub as the pipe's primary
// interface, associated Samples beside it).
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "base/threading/thread.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "mojo/public/cpp/bindings/lib/multiplex_router.h"
#include "mojo/public/cpp/bindings/lib/serialization.h"
#include "mojo/public/cpp/bindings/test_support/sample.mojom.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace sample::mojom {
namespace {

using mojo::internal::MultiplexRouter;
using mojo::test::RunWithHangGuard;

// Wraps raw bytes as a message argument. Only encoded_message is set, which is all these tests
// compare.
mojo::CloneableMessage Bytes(std::vector<uint8_t> bytes) {
  mojo::CloneableMessage message;
  message.encoded_message = std::move(bytes);
  return message;
}

// Records what arrives, tagged with its own name.
class RecordingSample : public Sample {
 public:
  explicit RecordingSample(std::vector<std::string>* log, std::string tag)
      : log_(log), tag_(std::move(tag)) {}

  // Logs "tag:channel" before running on_post, so a hook that pauses the receiver does so with the
  // current call already recorded.
  void Post(bool internal,
            const std::string& channel,
            mojo::CloneableMessage arguments) override {
    log_->push_back(tag_ + ":" + channel);
    if (on_post)
      on_post.Run();
  }
  // Sends the arguments straight back, so a caller can tell its own reply by the bytes it sent.
  void Invoke(bool internal,
              const std::string& channel,
              mojo::CloneableMessage arguments,
              InvokeCallback callback) override {
    std::move(callback).Run(std::move(arguments));
  }
  using Sample::GetZoom;
  // The hook runs before the reply is sent, so what it posts goes out ahead of the reply. With
  // drop_reply set, the receiver is closed and the callback is left unrun: the caller sees its end
  // disconnect instead of an answer.
  void GetZoom(GetZoomCallback callback) override {
    if (before_reply)
      before_reply.Run();
    if (drop_reply) {
      receiver.reset();
      return;
    }
    std::move(callback).Run(zoom);
  }
  void Regions(std::vector<RegionPtr> regions) override {}
  void Echo(MixedPtr mixed, EchoCallback callback) override {}
  void Forward(const std::string& channel,
               mojo::TransferableMessage message) override {}
  void Bind(mojo::PendingReceiver<Sample> receiver,
            mojo::PendingRemote<Sample> peer) override {}

  // Bound by whoever creates the sample; until then the object only exists and receives nothing.
  mojo::AssociatedReceiver<Sample> receiver{this};
  base::RepeatingClosure on_post;
  base::RepeatingClosure before_reply;
  bool drop_reply = false;
  double zoom = 1.5;

 private:
  // Not owned: the log has to outlive the sample, and several samples write to the same one.
  std::vector<std::string>* const log_;
  const std::string tag_;
};

// The far end of the channel: serves each attached Sample under the name
// "child<n>", keeps what it is offered, or keeps ends pending when told.
class HubImpl : public Hub {
 public:
  explicit HubImpl(std::vector<std::string>* log) : log_(log) {}

  // The name comes from the number of samples already served, so the first end attached is
  // "child0" and the second "child1". Tests rely on this to tell the interfaces apart in the
  // shared log. on_attach runs in both branches, after the end has been stored.
  void Attach(mojo::PendingAssociatedReceiver<Sample> receiver) override {
    if (keep_pending) {
      pending.push_back(std::move(receiver));
    } else {
      auto sample = std::make_unique<RecordingSample>(
          log_, "child" + std::to_string(samples.size()));
      sample->receiver.Bind(std::move(receiver));
      samples.push_back(std::move(sample));
    }
    if (on_attach)
      on_attach.Run();
  }
  void Offer(mojo::PendingAssociatedRemote<Sample> remote) override {
    offered.Bind(std::move(remote));
    if (on_attach)
      on_attach.Run();
  }

  // Starts serving an end that Attach only stored. The moved-from entry stays in the vector, so
  // the indexes of the others do not shift; the same index must not be bound twice.
  void BindPending(size_t index) {
    auto sample = std::make_unique<RecordingSample>(
        log_, "pending" + std::to_string(index));
    sample->receiver.Bind(std::move(pending[index]));
    samples.push_back(std::move(sample));
  }

  mojo::AssociatedReceiver<Hub> receiver{this};
  std::vector<std::unique_ptr<RecordingSample>> samples;
  // Filled only while keep_pending is set. Nothing reads from these ends until BindPending binds
  // them.
  std::vector<mojo::PendingAssociatedReceiver<Sample>> pending;
  mojo::AssociatedRemote<Sample> offered;
  base::RepeatingClosure on_attach;
  bool keep_pending = false;

 private:
  std::vector<std::string>* const log_;
};

// Both routers on this thread.
class AssociatedInterfaceTest : public testing::Test {
 protected:
  // Joins two routers by one message pipe, one for each side, and puts Hub on the primary handles.
  // The caller's end is bound on the browser side and the implementation on the child side, so a
  // call on hub_ crosses the pipe although everything runs on one thread.
  AssociatedInterfaceTest() {
    mojo::MessagePipe pipe;
    browser_ = base::MakeRefCounted<MultiplexRouter>(
        std::move(pipe.handle0), MultiplexRouter::Side::kA, "browser side");
    child_ = base::MakeRefCounted<MultiplexRouter>(
        std::move(pipe.handle1), MultiplexRouter::Side::kB, "child side");
    hub_.Bind(mojo::PendingAssociatedRemote<Hub>(browser_->TakePrimaryHandle(),
                                                 0));
    hub_impl_.receiver.Bind(
        mojo::PendingAssociatedReceiver<Hub>(child_->TakePrimaryHandle()));
  }

  // A Sample served on the child side, as hub_impl_ serves them.
  mojo::AssociatedRemote<Sample> AttachSample() {
    mojo::ScopedInterfaceEndpointHandle local;
    mojo::ScopedInterfaceEndpointHandle remote;
    // Both ends start in the browser's router. The local one is used at once, while the remote one
    // travels to the child as an argument of Attach.
    browser_->CreateEndpointHandlePair(&local, &remote);
    mojo::AssociatedRemote<Sample> sample(
        mojo::PendingAssociatedRemote<Sample>(std::move(local), 0));
    // Attach is only queued here, so hub_impl_.samples grows later; tests wait for that before
    // they index into it.
    hub_->Attach(mojo::PendingAssociatedReceiver<Sample>(std::move(remote)));
    return sample;
  }

  // Runs queued tasks until the condition holds. The limit of 2000 passes turns a condition that
  // never comes true into a failed assertion instead of a hang.
  void RunUntil(std::function<bool()> done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      // A RunLoop can be run only once, hence a new one for each pass.
      base::RunLoop loop;
      loop.RunUntilIdle();
    }
    ASSERT_TRUE(done());
  }

  base::test::SingleThreadTaskEnvironment environment_;
  scoped_refptr<MultiplexRouter> browser_;
  scoped_refptr<MultiplexRouter> child_;
  // Declared ahead of hub_impl_, which keeps a pointer to it and is destroyed first.
  std::vector<std::string> log_;
  mojo::AssociatedRemote<Hub> hub_;
  HubImpl hub_impl_{&log_};
};

TEST_F(AssociatedInterfaceTest, InterfacesShareThePipeAndKeepTheirOwnOrder) {
  // Calls made before the receiving end went out wait for it and follow.
  mojo::ScopedInterfaceEndpointHandle local;
  mojo::ScopedInterfaceEndpointHandle remote;
  browser_->CreateEndpointHandlePair(&local, &remote);
  mojo::AssociatedRemote<Sample> first(
      mojo::PendingAssociatedRemote<Sample>(std::move(local), 0));
  // Sent while the other end is still held by this test, so nobody can receive it yet.
  first->Post(false, "early", Bytes({}));
  hub_->Attach(mojo::PendingAssociatedReceiver<Sample>(std::move(remote)));
  mojo::AssociatedRemote<Sample> second = AttachSample();

  // The calls are interleaved on purpose: if the two interfaces were mixed up, the separate lists
  // below would show it.
  for (int i = 0; i < 3; ++i) {
    first->Post(false, "a" + std::to_string(i), Bytes({}));
    second->Post(false, "b" + std::to_string(i), Bytes({}));
  }
  // One early call and three on each of the two interfaces: 1 + 2 * 3 = 7.
  RunUntil([&] { return log_.size() == 7; });
  std::vector<std::string> child0;
  std::vector<std::string> child1;
  // Splits the log by interface, because only the order within each one is checked, not how the
  // two interleave. An entry with an unexpected tag lands in child1 and fails that comparison.
  for (const std::string& entry : log_)
    (entry.rfind("child0:", 0) == 0 ? child0 : child1).push_back(entry);
  EXPECT_EQ((std::vector<std::string>{"child0:early", "child0:a0", "child0:a1",
                                      "child0:a2"}),
            child0);
  EXPECT_EQ((std::vector<std::string>{"child1:b0", "child1:b1", "child1:b2"}),
            child1);

  // Replies find their way back to the endpoint that asked.
  std::vector<uint8_t> reply;
  // The callback copies the reply before it quits the loop, so the vector is filled once the loop
  // returns.
  base::RunLoop loop;
  second->Invoke(false, "x", Bytes({7}),
                 base::BindOnce(
                     [](std::vector<uint8_t>* out, base::OnceClosure done,
                        mojo::CloneableMessage message) {
                       *out = message.encoded_message;
                       std::move(done).Run();
                     },
                     &reply, loop.QuitClosure()));
  ASSERT_TRUE(RunWithHangGuard(loop));
  EXPECT_EQ(std::vector<uint8_t>{7}, reply);
}

TEST_F(AssociatedInterfaceTest, AnEndNotBoundYetKeepsItsMessagesInOrder) {
  // Has to be set before the Attach call arrives, or the end would be bound at once.
  hub_impl_.keep_pending = true;
  mojo::AssociatedRemote<Sample> sample = AttachSample();
  for (const char* channel : {"1", "2", "3"})
    sample->Post(false, channel, Bytes({}));
  RunUntil([&] { return hub_impl_.pending.size() == 1; });
  // The three calls were written to the same pipe ahead of this flush, so an empty log afterwards
  // means that they are being held, not that they are still on the way. It also shows that Hub is
  // not blocked by an end nobody has bound.
  hub_.FlushForTesting();
  EXPECT_TRUE(log_.empty());

  hub_impl_.BindPending(0);
  // A paused receiver holds them again; resuming delivers the rest.
  hub_impl_.samples[0]->on_post = base::BindRepeating(
      [](RecordingSample* sample) {
        // Pauses from inside the first delivery, so the second call is already waiting when the
        // receiver stops.
        if (sample->receiver.is_bound())
          sample->receiver.Pause();
      },
      hub_impl_.samples[0].get());
  RunUntil([&] { return log_.size() == 1; });
  // Gives the two remaining calls a chance to be delivered wrongly before the log is checked.
  hub_.FlushForTesting();
  EXPECT_EQ(std::vector<std::string>{"pending0:1"}, log_);
  // Removed before resuming, or the next delivery would pause the receiver again and the third
  // call would never be logged.
  hub_impl_.samples[0]->on_post.Reset();
  hub_impl_.samples[0]->receiver.Resume();
  RunUntil([&] { return log_.size() == 3; });
  EXPECT_EQ((std::vector<std::string>{"pending0:1", "pending0:2", "pending0:3"}),
            log_);
}

TEST_F(AssociatedInterfaceTest, ClosingOneEndLeavesTheOthersWorking) {
  mojo::AssociatedRemote<Sample> closing = AttachSample();
  mojo::AssociatedRemote<Sample> staying = AttachSample();
  // Both ends must be served before samples[0] is used. It belongs to the first one attached,
  // which is the remote named closing.
  RunUntil([&] { return hub_impl_.samples.size() == 2; });

  uint32_t reason = 0;
  std::string description;
  base::RunLoop loop;
  // The handler copies the values out, then quits the loop, so they can be checked once the loop
  // has returned.
  closing.set_disconnect_with_reason_handler(base::BindOnce(
      [](uint32_t* reason, std::string* description, base::OnceClosure done,
         uint32_t custom_reason, const std::string& text) {
        *reason = custom_reason;
        *description = text;
        std::move(done).Run();
      },
      &reason, &description, loop.QuitClosure()));
  // Closes from the receiving side. The number and text have to cross the pipe to reach the
  // remote's handler.
  hub_impl_.samples[0]->receiver.ResetWithReason(42, "frame gone");
  ASSERT_TRUE(RunWithHangGuard(loop));
  EXPECT_EQ(42u, reason);
  EXPECT_EQ("frame gone", description);
  EXPECT_FALSE(closing.is_connected());

  // The second end attached is "child1"; its call arriving shows that the pipe survived the
  // closing of the other interface.
  staying->Post(false, "still", Bytes({}));
  RunUntil([&] { return log_.size() == 1; });
  EXPECT_EQ(std::vector<std::string>{"child1:still"}, log_);
  EXPECT_TRUE(hub_.is_connected());

  // An end dropped before it was ever sent disconnects its twin at once,
  // without the peer.
  mojo::ScopedInterfaceEndpointHandle local;
  mojo::ScopedInterfaceEndpointHandle remote;
  browser_->CreateEndpointHandlePair(&local, &remote);
  mojo::AssociatedRemote<Sample> orphan(
      mojo::PendingAssociatedRemote<Sample>(std::move(local), 0));
  base::RunLoop orphan_loop;
  orphan.set_disconnect_handler(orphan_loop.QuitClosure());
  // The remote end was never passed to Attach, so the child does not know of it and the browser's
  // router has to report the loss itself.
  remote.reset();
  ASSERT_TRUE(RunWithHangGuard(orphan_loop));
}

TEST_F(AssociatedInterfaceTest, TheChannelBreakingDisconnectsEveryEnd) {
  mojo::AssociatedRemote<Sample> sample = AttachSample();
  RunUntil([&] { return hub_impl_.samples.size() == 1; });
  // Counts both the associated Sample and the Hub, so the 2 awaited below means that the primary
  // interface was told as well.
  int disconnects = 0;
  bool channel_error = false;
  // Set on the router and not on an interface: it reports the loss of the whole pipe.
  browser_->set_connection_error_handler(
      base::BindOnce([](bool* error) { *error = true; }, &channel_error));
  sample.set_disconnect_handler(
      base::BindOnce([](int* count) { ++*count; }, &disconnects));
  hub_.set_disconnect_handler(
      base::BindOnce([](int* count) { ++*count; }, &disconnects));
  // The child's end of the pipe goes (its process died).
  child_->CloseChannel();
  RunUntil([&] { return disconnects == 2; });
  EXPECT_TRUE(channel_error);
  EXPECT_TRUE(browser_->encountered_error());

  // Ends made afterwards are closed from the start.
  mojo::AssociatedRemote<Sample> late = AttachSample();
  EXPECT_FALSE(hub_.is_connected());
}

// The browser side of a channel whose other end the test writes by hand, as
// a compromised child could.
struct HandWrittenPeer {
  // Only handle0 gets a router. The test keeps handle1 and writes whole messages into it, so ids
  // and flags that a router would not produce can be sent.
  HandWrittenPeer() {
    mojo::MessagePipe pipe;
    peer = std::move(pipe.handle1);
    router = base::MakeRefCounted<MultiplexRouter>(
        std::move(pipe.handle0), MultiplexRouter::Side::kA, "browser side");
    // A repeating callback that collects each report, so a test can check how many there were as
    // well as what they said.
    router->set_bad_message_handler(base::BindRepeating(
        [](std::vector<std::string>* errors, const std::string& error) {
          errors->push_back(error);
        },
        &errors));
    router->set_connection_error_handler(
        base::BindOnce([](bool* closed) { *closed = true; }, &closed));
    hub_impl.receiver.Bind(
        mojo::PendingAssociatedReceiver<Hub>(router->TakePrimaryHandle()));
  }

  // Sends the message's bytes with no handles attached. The header goes out just as the test set
  // it.
  void Write(mojo::Message message) {
    ASSERT_EQ(MOJO_RESULT_OK,
              mojo::WriteMessageRaw(peer.get(), message.data(),
                                    message.data_num_bytes(), {}));
  }

  // Unlike the fixture's helper, this one does not assert at the end: it gives up after 2000
  // passes and the caller's own expectations say what was missing.
  void RunUntil(std::function<bool()> done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      base::RunLoop loop;
      loop.RunUntilIdle();
    }
  }

  mojo::ScopedMessagePipeHandle peer;
  scoped_refptr<MultiplexRouter> router;
  std::vector<std::string> log;
  HubImpl hub_impl{&log};
  std::vector<std::string> errors;
  bool closed = false;
};

// Hub.Attach carrying interface id `id`.
mojo::Message Attach(uint32_t id) {
  // Writes the id straight into the parameters, so no endpoint needs to exist for it. Unless the
  // caller sets another interface id, the message is addressed to Hub itself.
  mojo::Message message(internal::kHub_Attach_Name, 0);
  mojo::internal::Serializer serializer(&message);
  serializer.AllocateStruct<internal::Hub_Attach_Params_Data>()
      ->receiver.value = id;
  return message;
}

// Sends each broken sequence over a channel of its own and expects the same outcome: one error, a
// closed channel and a disconnected Hub. The router under test is side kA. Ids with the top bit
// set, such as 0x80000001, are ends made by the peer; ids without it, such as 5 or 7, would be its
// own.
TEST(MisbehavingPeerTest, IdsThePeerHasNoBusinessWithCloseTheChannel) {
  base::test::SingleThreadTaskEnvironment environment;
  struct Case {
    const char* description;
    // A lambda without captures converts to this pointer, so the messages are built only when the
    // case's turn comes.
    std::vector<mojo::Message> (*messages)();
    const char* error;
  };
  const Case cases[] = {
      {"a message for an id of this side that was never made",
       [] {
         std::vector<mojo::Message> messages;
         // The payload is a valid Attach; only the interface the message is addressed to is wrong.
         messages.push_back(Attach(0x80000001));
         messages.back().set_interface_id(5);
         return messages;
       },
       "interface id 5, which was never made"},
      {"an end of this side given back as the peer's",
       [] {
         std::vector<mojo::Message> messages;
         // 7 lacks the top bit, so it names an end on the router's own side, which the peer cannot
         // hand over as its own.
         messages.push_back(Attach(7));
         return messages;
       },
       "VALIDATION_ERROR_DESERIALIZATION_FAILED"},
      {"the peer's end given twice",
       [] {
         std::vector<mojo::Message> messages;
         // The first message is acceptable and claims the id; the second is the one that must be
         // refused.
         messages.push_back(Attach(0x80000003));
         messages.push_back(Attach(0x80000003));
         return messages;
       },
       "VALIDATION_ERROR_DESERIALIZATION_FAILED"},
      {"the primary interface as an end",
       [] {
         std::vector<mojo::Message> messages;
         messages.push_back(Attach(0));
         return messages;
       },
       "VALIDATION_ERROR_ILLEGAL_INTERFACE_ID"},
      {"a router control message with flags",
       [] {
         std::vector<mojo::Message> messages;
         // Two structs are allocated here against one in the short case further down, so it is the
         // flag and not the length that gets the message refused.
         messages.emplace_back(1, mojo::kMessageExpectsResponse);
         mojo::internal::Serializer serializer(&messages.back());
         serializer.AllocateStruct<mojo::internal::RunMessageParams_Data>();
         serializer.AllocateStruct<mojo::internal::RunMessageParams_Data>();
         messages.back().set_interface_id(mojo::kRouterControlInterfaceId);
         return messages;
       },
       "VALIDATION_ERROR_MESSAGE_HEADER_INVALID_FLAGS"},
      {"a router control message that is too short",
       [] {
         std::vector<mojo::Message> messages;
         messages.emplace_back(1, 0);
         mojo::internal::Serializer serializer(&messages.back());
         serializer.AllocateStruct<mojo::internal::RunMessageParams_Data>();
         messages.back().set_interface_id(mojo::kRouterControlInterfaceId);
         return messages;
       },
       "VALIDATION_ERROR_UNEXPECTED_STRUCT_HEADER"},
      {"a message for no interface",
       [] {
         std::vector<mojo::Message> messages;
         // Well formed again apart from its address, so the error can only come from the routing.
         messages.push_back(Attach(0x80000001));
         messages.back().set_interface_id(mojo::kInvalidInterfaceId);
         return messages;
       },
       "a message for no interface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    mojo::test::BadMessageObserver observer;
    // A new peer for each case, since the channel does not survive the one before.
    HandWrittenPeer channel;
    bool hub_disconnected = false;
    channel.hub_impl.receiver.set_disconnect_handler(base::BindOnce(
        [](bool* disconnected) { *disconnected = true; }, &hub_disconnected));
    for (mojo::Message& message : c.messages())
      channel.Write(std::move(message));
    // Waits for both, because the channel's error and the Hub's disconnection may be reported in
    // separate passes.
    channel.RunUntil([&] { return channel.closed && hub_disconnected; });
    EXPECT_TRUE(channel.closed);
    EXPECT_TRUE(hub_disconnected);
    // Exactly one, including the case that writes two messages. Being an ASSERT, it also guards
    // the access to errors[0] below.
    ASSERT_EQ(1u, channel.errors.size());
    // The report may hold more than the expected text, so only a part of it has to match.
    EXPECT_NE(std::string::npos, channel.errors[0].find(c.error))
        << channel.errors[0];
    EXPECT_TRUE(channel.log.empty());
  }
}

// Writes a call for an end first and the Attach that introduces the end second, then expects the
// call to be delivered once the end is bound.
TEST(MisbehavingPeerTest, EndsThePeerMakesAreServedInOrderOfArrival) {
  base::test::SingleThreadTaskEnvironment environment;
  HandWrittenPeer channel;
  // The peer may send on an end before the message that gives it: those
  // messages wait for the claim.
  mojo::Message early(internal::kSample_Post_Name, 0);
  {
    // Builds the parameters of Post by hand: the struct first, then the string and the arguments
    // it points to. The inner scope ends the serializer before the message is sent, and keeps the
    // string named channel from clashing with the peer of the same name.
    mojo::internal::Serializer serializer(&early);
    auto params =
        serializer.AllocateStruct<internal::Sample_Post_Params_Data>();
    auto channel = serializer.SerializeString("before-claim");
    params->channel.Set(channel.data());
    mojo::CloneableMessage empty;
    auto arguments =
        mojo::internal::SerializeCloneableMessage(empty, &serializer);
    params->arguments.Set(arguments.data());
  }
  // Addresses the call to the end that the Attach below will claim, using an id from the peer's
  // half.
  early.set_interface_id(0x80000001);
  channel.Write(std::move(early));
  channel.Write(Attach(0x80000001));
  channel.RunUntil([&] { return !channel.log.empty(); });
  // "child0" because the claimed end is the first one that the Hub serves.
  EXPECT_EQ(std::vector<std::string>{"child0:before-claim"}, channel.log);
  EXPECT_TRUE(channel.errors.empty());
  EXPECT_FALSE(channel.closed);
}

// Synchronous calls: the child side on a thread of its own.
TEST(AssociatedSyncCallTest, BlocksForTheReplyAndDispatchesTheRestAfter) {
  base::test::SingleThreadTaskEnvironment environment;
  // The browser's thread blocks during a synchronous call, so the side that answers needs a thread
  // of its own.
  base::Thread child_thread("ChildSide");
  ASSERT_TRUE(child_thread.StartAndWaitForTesting());
  // Waits until the task has run. That is why the tasks below can take plain pointers to local
  // variables, and why the two threads do not use those variables at the same time.
  auto on_child = [&child_thread](base::OnceClosure task) {
    mojo::test::RunAndWait(child_thread.task_runner(), std::move(task));
  };

  mojo::MessagePipe pipe;
  auto browser = base::MakeRefCounted<MultiplexRouter>(
      std::move(pipe.handle0), MultiplexRouter::Side::kA, "browser side");
  std::vector<std::string> child_log;
  std::unique_ptr<HubImpl> hub_impl;
  scoped_refptr<MultiplexRouter> child;
  // The child's router and Hub are created on the child thread, so their messages are handled
  // there.
  on_child(base::BindOnce(
      [](mojo::ScopedMessagePipeHandle pipe,
         scoped_refptr<MultiplexRouter>* child,
         std::unique_ptr<HubImpl>* hub_impl, std::vector<std::string>* log) {
        *child = base::MakeRefCounted<MultiplexRouter>(
            std::move(pipe), MultiplexRouter::Side::kB, "child side");
        *hub_impl = std::make_unique<HubImpl>(log);
        (*hub_impl)->receiver.Bind(mojo::PendingAssociatedReceiver<Hub>(
            (*child)->TakePrimaryHandle()));
      },
      std::move(pipe.handle1), &child, &hub_impl, &child_log));

  mojo::AssociatedRemote<Hub> hub(
      mojo::PendingAssociatedRemote<Hub>(browser->TakePrimaryHandle(), 0));
  // A Sample the child calls back on, served here.
  std::vector<std::string> browser_log;
  RecordingSample back(&browser_log, "back");
  {
    // The reverse of Attach: the end kept here receives, and the end sent away is the one the
    // child makes calls on.
    mojo::ScopedInterfaceEndpointHandle local;
    mojo::ScopedInterfaceEndpointHandle remote;
    browser->CreateEndpointHandlePair(&local, &remote);
    back.receiver.Bind(
        mojo::PendingAssociatedReceiver<Sample>(std::move(local)));
    hub->Offer(mojo::PendingAssociatedRemote<Sample>(std::move(remote), 0));
  }
  mojo::ScopedInterfaceEndpointHandle local;
  mojo::ScopedInterfaceEndpointHandle remote;
  browser->CreateEndpointHandlePair(&local, &remote);
  mojo::AssociatedRemote<Sample> sample(
      mojo::PendingAssociatedRemote<Sample>(std::move(local), 0));
  hub->Attach(mojo::PendingAssociatedReceiver<Sample>(std::move(remote)));
  // Offer and Attach have both been handled once this returns, so samples[0] and offered are ready
  // for the tasks below.
  hub.FlushForTesting();

  // Before replying, the child calls back on another interface of the
  // channel: that call waits until the synchronous call has returned.
  on_child(base::BindOnce(
      [](HubImpl* hub_impl) {
        // The only end attached so far, so it is the one serving the synchronous calls.
        RecordingSample* served = hub_impl->samples[0].get();
        served->before_reply = base::BindRepeating(
            [](HubImpl* hub_impl) {
              // Runs on the child thread while the browser is blocked in GetZoom, and is written
              // to the pipe ahead of the reply.
              hub_impl->offered->Post(false, "during-wait", Bytes({}));
            },
            hub_impl);
      },
      hub_impl.get()));
  double zoom = 0;
  // The form without a callback: it blocks this thread and returns false if no reply can come.
  EXPECT_TRUE(sample->GetZoom(&zoom));
  EXPECT_EQ(1.5, zoom);
  // The call back was sent before the reply, yet it must not be dispatched from inside the wait;
  // it is only queued.
  EXPECT_TRUE(browser_log.empty());
  // Runs the queued call now that the wait is over, with a limit so that a lost call fails the
  // check instead of hanging.
  for (int i = 0; i < 100 && browser_log.empty(); ++i) {
    base::RunLoop loop;
    loop.RunUntilIdle();
  }
  EXPECT_EQ(std::vector<std::string>{"back:during-wait"}, browser_log);

  // The child closing its end instead of replying ends the wait.
  on_child(base::BindOnce(
      [](HubImpl* hub_impl) { hub_impl->samples[0]->drop_reply = true; },
      hub_impl.get()));
  // A value the implementation never returns, to show that a failed call leaves the output alone.
  // before_reply is still set, so "during-wait" is posted again, but the log is not checked after
  // this point.
  zoom = 7;
  EXPECT_FALSE(sample->GetZoom(&zoom));
  EXPECT_EQ(7, zoom);
  // And the channel itself carries on.
  hub.FlushForTesting();
  // Only the Sample's end was closed, so the primary interface on the same pipe still answers.
  EXPECT_TRUE(hub.is_connected());

  // Taken down on the child thread, where these objects were made, and before that thread stops.
  // The Hub and its receivers go first, while their router still exists, then the channel is
  // closed and the reference dropped.
  on_child(base::BindOnce(
      [](std::unique_ptr<HubImpl>* hub_impl,
         scoped_refptr<MultiplexRouter>* child) {
        hub_impl->reset();
        (*child)->CloseChannel();
        *child = nullptr;
      },
      &hub_impl, &child));
  child_thread.Stop();
}

}  // namespace
}  // namespace sample::mojom

// The bindings tools/gen-mojom writes, through test_support/sample.mojom:
// the bytes of what the proxy sends, the round trip through a pipe, the
// blocking form of synchronous calls, validation and failed reads.
#include <stdint.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "base/threading/thread.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/lib/validation_errors.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/bindings/test_support/sample.mojom.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace sample::mojom {
namespace {

using mojo::test::ReadPayloadAt;

// Where the reference at `offset` of the payload points.
size_t Follow(const mojo::Message& message, size_t offset) {
  // The stored value is a distance from the reference's own position, not from the start of the
  // payload: a reference at 16 holding 16 leads to 32. Zero stands for null, and since this is an
  // EXPECT, a null reference is reported and `offset` itself comes back.
  const uint64_t relative = ReadPayloadAt<uint64_t>(message, offset);
  EXPECT_NE(0u, relative) << "null reference at " << offset;
  return offset + relative;
}

mojo::CloneableMessage Cloneable(std::vector<uint8_t> bytes) {
  mojo::CloneableMessage message;
  message.encoded_message = std::move(bytes);
  return message;
}

// `draggable` and `width` are the caller's, so that a test can tell two regions apart after a
// round trip; the other bounds are fixed.
RegionPtr MakeRegion(bool draggable, int32_t width) {
  auto region = std::make_unique<Region>();
  region->draggable = draggable;
  region->bounds = std::make_unique<Box>();
  region->bounds->x = 1;
  region->bounds->y = 2;
  region->bounds->width = width;
  region->bounds->height = 4;
  return region;
}

// `name`, `regions` and `file` stay unset on purpose: the layout test checks how absent values are
// encoded, and the round-trip test fills them in itself.
MixedPtr MakeMixed() {
  auto mixed = std::make_unique<Mixed>();
  mixed->a = -7;
  // Needs more than 32 bits; a field cut to its low half would read back as 0.
  mixed->b = int64_t{1} << 40;
  mixed->c = 0x0c0c0c0c;
  // `d` and `e` differ so that swapped bits would show: `e` alone in bit 1 makes the shared byte
  // 2, while `d` alone would make it 1.
  mixed->d = false;
  mixed->e = true;
  mixed->f = 0.5f;
  mixed->g = -2.25;
  mixed->nested = {{"x", "y"}, {}, {""}};
  mixed->shade = Shade::kDark;
  return mixed;
}

// A reply callback that does nothing.
template <typename... Args>
base::OnceCallback<void(Args...)> Ignored() {
  // The argument types can't be deduced from an empty parameter list, so callers name them, as in
  // Ignored<MixedPtr>().
  return base::BindOnce([](Args...) {});
}

// Sends on `proxy`-shaped calls and keeps what would go into the pipe.
struct Recorded {
  // Declared before `proxy`, which keeps a pointer to it: it is built first and destroyed last.
  mojo::test::MessageRecorder recorder;
  SampleProxy proxy{&recorder};
};

// Encodes calls without a pipe or a loop and reads the payloads back by offset. Messages are taken
// in the order they were sent, so the checks below follow the three calls.
TEST(GeneratedBindingsTest, MessageParametersHaveTheFrameworkLayout) {
  Recorded sent;
  sent.proxy.Post(false, "", Cloneable({1, 2, 3}));
  sent.proxy.Post(true, "ch", Cloneable({}));
  sent.proxy.Invoke(false, "x", Cloneable({}),
                    Ignored<mojo::CloneableMessage>());
  ASSERT_EQ(3u, sent.recorder.size());

  mojo::Message empty = sent.recorder.TakeMessage();
  EXPECT_EQ(0x587d7c19u, empty.name());
  EXPECT_EQ(0u, empty.flags());
  // 8 bytes of struct header, 8 for the bool with its padding, and two references of 8 each, at 16
  // and 24.
  EXPECT_EQ(32u, ReadPayloadAt<uint32_t>(empty, 0));
  EXPECT_EQ(0u, ReadPayloadAt<uint32_t>(empty, 4));
  EXPECT_EQ(0u, ReadPayloadAt<uint64_t>(empty, 8)) << "bool and its padding";
  // An empty channel is a header-only string, not a null reference.
  const size_t channel = Follow(empty, 16);
  // An array starts with its size in bytes, these 8 header bytes included, and then its element
  // count. Strings are laid out the same way.
  EXPECT_EQ(8u, ReadPayloadAt<uint32_t>(empty, channel));
  EXPECT_EQ(0u, ReadPayloadAt<uint32_t>(empty, channel + 4));
  const size_t arguments = Follow(empty, 24);
  // The nested struct has an 8-byte header too, so its first field, the reference to the bytes, is
  // at `arguments` + 8.
  EXPECT_EQ(24u, ReadPayloadAt<uint32_t>(empty, arguments));
  const size_t bytes = Follow(empty, arguments + 8);
  // The size is the header plus the three bytes, 11, and is not rounded up to the alignment of
  // what follows.
  EXPECT_EQ(8u + 3u, ReadPayloadAt<uint32_t>(empty, bytes));
  EXPECT_EQ(3u, ReadPayloadAt<uint32_t>(empty, bytes + 4));
  EXPECT_EQ(0, memcmp(empty.payload() + bytes + 8, "\1\2\3", 3));

  mojo::Message internal = sent.recorder.TakeMessage();
  EXPECT_EQ(1u, ReadPayloadAt<uint64_t>(internal, 8)) << "bit 0, the rest zero";
  const size_t ch = Follow(internal, 16);
  // 8 of header and 2 characters; no terminating zero is counted.
  EXPECT_EQ(10u, ReadPayloadAt<uint32_t>(internal, ch));
  EXPECT_EQ(0, memcmp(internal.payload() + ch + 8, "ch", 2));

  mojo::Message invoke = sent.recorder.TakeMessage();
  EXPECT_EQ(0x2600163cu, invoke.name());
  // Invoke takes a reply callback, so its message asks for a response, where Post's flags above
  // are 0. Validation refuses a message whose flags don't fit its method.
  EXPECT_EQ(mojo::kMessageExpectsResponse, invoke.flags());
}

TEST(GeneratedBindingsTest, FieldsFillGapsAndBoolsShareBytes) {
  Recorded sent;
  sent.proxy.Echo(MakeMixed(), Ignored<MixedPtr>());
  std::vector<RegionPtr> none;
  sent.proxy.Regions(std::move(none));
  mojo::Message echo = sent.recorder.TakeMessage();
  // The parameter struct holds a single reference, right after its 8-byte header.
  const size_t mixed = Follow(echo, 8);
  // The header takes 0-7, then a 8, c 12, b 16, the bools 24, f 28, g 32, the references to name,
  // nested and regions 40, 48 and 56, shade 64 and the file 68, which ends at 72.
  EXPECT_EQ(72u, ReadPayloadAt<uint32_t>(echo, mixed));
  EXPECT_EQ(-7, ReadPayloadAt<int32_t>(echo, mixed + 8));
  // c goes into the gap before b.
  EXPECT_EQ(0x0c0c0c0c, ReadPayloadAt<int32_t>(echo, mixed + 12));
  EXPECT_EQ(int64_t{1} << 40, ReadPayloadAt<int64_t>(echo, mixed + 16));
  // d and e: bits 0 and 1 of one byte.
  EXPECT_EQ(2u, ReadPayloadAt<uint8_t>(echo, mixed + 24));
  // A float needs 4-byte alignment, so the three bytes after the bools' byte are left as padding.
  EXPECT_EQ(0.5f, ReadPayloadAt<float>(echo, mixed + 28));
  EXPECT_EQ(-2.25, ReadPayloadAt<double>(echo, mixed + 32));
  EXPECT_EQ(0u, ReadPayloadAt<uint64_t>(echo, mixed + 40)) << "no name: null";
  EXPECT_EQ(0u, ReadPayloadAt<uint64_t>(echo, mixed + 56))
      << "no regions: null";
  EXPECT_EQ(5, ReadPayloadAt<int32_t>(echo, mixed + 64));
  // A handle is not a reference but a 32-bit value in the struct itself, and its "none" is all
  // ones rather than zero.
  EXPECT_EQ(0xffffffffu, ReadPayloadAt<uint32_t>(echo, mixed + 68))
      << "no file";
  const size_t nested = Follow(echo, mixed + 48);
  EXPECT_EQ(8u + 3u * 8u, ReadPayloadAt<uint32_t>(echo, nested));
  EXPECT_EQ(3u, ReadPayloadAt<uint32_t>(echo, nested + 4));
  // Elements of the outer list are references of 8 bytes after the 8-byte header, so the second
  // one is at 8 + 8 = 16.
  const size_t second = Follow(echo, nested + 16);
  EXPECT_EQ(8u, ReadPayloadAt<uint32_t>(echo, second)) << "an empty inner list";

  // An empty list of regions is an 8-byte array with no elements.
  mojo::Message regions = sent.recorder.TakeMessage();
  const size_t list = Follow(regions, 8);
  EXPECT_EQ(8u, ReadPayloadAt<uint32_t>(regions, list));
  EXPECT_EQ(0u, ReadPayloadAt<uint32_t>(regions, list + 4));
}

// Answers as told; keeps what it was sent.
class SampleImpl : public Sample {
 public:
  void Post(bool internal,
            const std::string& channel,
            mojo::CloneableMessage arguments) override {
    // Flattens a call into one string to compare: true, "a" and two bytes give "internal:a:2".
    posts.push_back((internal ? "internal:" : "") + channel + ":" +
                    std::to_string(arguments.encoded_message.size()));
    Done();
  }
  void Invoke(bool internal,
              const std::string& channel,
              mojo::CloneableMessage arguments,
              InvokeCallback callback) override {
    // Returning here destroys `callback` without running it. Done() is still called, as the test
    // waits for the call itself and not for a reply.
    if (drop_replies) {
      Done();
      return;
    }
    // The added byte shows that both the payload and the flag arrived: {4} with `internal` set is
    // answered with {4, 1}.
    arguments.encoded_message.push_back(internal ? 1 : 0);
    std::move(callback).Run(std::move(arguments));
    Done();
  }
  using Sample::GetZoom;
  void GetZoom(GetZoomCallback callback) override {
    if (drop_replies) {
      // The caller waits on a reply that never comes; the end of the
      // connection releases it.
      receiver.reset();
      return;
    }
    std::move(callback).Run(zoom);
  }
  void Regions(std::vector<RegionPtr> regions) override {
    received_regions = std::move(regions);
    Done();
  }
  // Doesn't call Done(), so a test has to wait for the reply and not with WaitForCall().
  void Echo(MixedPtr mixed, EchoCallback callback) override {
    std::move(callback).Run(std::move(mixed));
  }
  void Forward(const std::string& channel,
               mojo::TransferableMessage message) override {
    forwarded_ports = message.ports.size();
    Done();
  }
  // The parameter hides the member of the same name; the pending receiver is dropped on return and
  // nothing gets bound.
  void Bind(mojo::PendingReceiver<Sample> receiver,
            mojo::PendingRemote<Sample> peer) override {
    bound_peer = peer.is_valid();
    Done();
  }

  void Done() {
    // Moving the closure out leaves `quit` null, so further calls are handled without touching a
    // loop that has ended, until WaitForCall() sets a new one.
    if (quit)
      std::move(quit).Run();
  }

  // Left unbound here, since the thread that binds it differs: the fixture binds it on the test's
  // own thread, the blocking test on a worker.
  mojo::Receiver<Sample> receiver{this};
  base::OnceClosure quit;
  // Invoke then drops its reply and keeps the connection, while GetZoom ends the connection. Echo
  // takes no notice of it.
  bool drop_replies = false;
  double zoom = 1.5;
  std::vector<std::string> posts;
  std::vector<RegionPtr> received_regions;
  size_t forwarded_ports = 0;
  bool bound_peer = false;
};

class GeneratedBindingsPipeTest : public ::testing::Test {
 protected:
  GeneratedBindingsPipeTest() {
    // Both ends live on one thread, so a call made on `remote_` is handled when a loop next runs,
    // not during the call.
    impl_.receiver.Bind(remote_.BindNewPipeAndPassReceiver());
  }

  // Runs until the implementation has handled one more call.
  void WaitForCall() {
    base::RunLoop loop;
    // Set after the call was sent but before the loop runs, which is early enough because the
    // implementation can't run in between. A failed assertion below leaves this helper, not the
    // test that called it.
    impl_.quit = loop.QuitClosure();
    ASSERT_TRUE(mojo::test::RunWithHangGuard(loop));
  }

  // Comes first so that the task environment exists before the two ends are bound and goes after
  // they are destroyed.
  base::test::SingleThreadTaskEnvironment environment_;
  SampleImpl impl_;
  mojo::Remote<Sample> remote_;
};

TEST_F(GeneratedBindingsPipeTest, ValuesComeThroughUnchanged) {
  remote_->Post(true, "a", Cloneable({9, 9}));
  WaitForCall();
  EXPECT_EQ(std::vector<std::string>{"internal:a:2"}, impl_.posts);

  std::vector<RegionPtr> regions;
  regions.push_back(MakeRegion(true, 30));
  regions.push_back(MakeRegion(false, 40));
  remote_->Regions(std::move(regions));
  WaitForCall();
  ASSERT_EQ(2u, impl_.received_regions.size());
  EXPECT_TRUE(impl_.received_regions[0]->draggable);
  EXPECT_FALSE(impl_.received_regions[1]->draggable);
  EXPECT_EQ(40, impl_.received_regions[1]->bounds->width);
  EXPECT_EQ(4, impl_.received_regions[1]->bounds->height);

  MixedPtr mixed = MakeMixed();
  mixed->name = "named";
  // Turns the absent list into a present, empty one; without it there is no vector to push into.
  mixed->regions.emplace();
  mixed->regions->push_back(MakeRegion(true, 5));
  // Any valid handle will do. The other end of the temporary pipe closes when this statement ends.
  mixed->file = mojo::ScopedHandle::From(mojo::MessagePipe().handle0);
  MixedPtr echoed;
  base::RunLoop loop;
  remote_->Echo(std::move(mixed),
                base::BindOnce(
                    [](MixedPtr* out, base::OnceClosure done, MixedPtr value) {
                      *out = std::move(value);
                      std::move(done).Run();
                    },
                    &echoed, loop.QuitClosure()));
  ASSERT_TRUE(mojo::test::RunWithHangGuard(loop));
  // The fields are read through this pointer below, so a missing reply has to stop the test here.
  ASSERT_TRUE(echoed);
  EXPECT_EQ(-7, echoed->a);
  EXPECT_EQ(int64_t{1} << 40, echoed->b);
  EXPECT_EQ(0x0c0c0c0c, echoed->c);
  EXPECT_FALSE(echoed->d);
  EXPECT_TRUE(echoed->e);
  EXPECT_EQ(0.5f, echoed->f);
  EXPECT_EQ(-2.25, echoed->g);
  EXPECT_EQ("named", echoed->name);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"x", "y"}, {}, {""}}),
            echoed->nested);
  ASSERT_TRUE(echoed->regions);
  ASSERT_EQ(1u, echoed->regions->size());
  EXPECT_EQ(5, (*echoed->regions)[0]->bounds->width);
  EXPECT_EQ(Shade::kDark, echoed->shade);
  EXPECT_TRUE(echoed->file.is_valid());

  mojo::MessagePortDescriptorPair ports;
  mojo::TransferableMessage transferable;
  transferable.ports.push_back(ports.TakePort0());
  remote_->Forward("p", std::move(transferable));
  WaitForCall();
  EXPECT_EQ(1u, impl_.forwarded_ports);

  mojo::Remote<Sample> unused;
  // The receiver must carry a handle, but the peer may be empty and has to arrive as an invalid
  // remote instead of failing validation.
  remote_->Bind(unused.BindNewPipeAndPassReceiver(),
                mojo::PendingRemote<Sample>());
  WaitForCall();
  EXPECT_FALSE(impl_.bound_peer);
}

TEST_F(GeneratedBindingsPipeTest, RepliesComeBackAndDroppedOnesNever) {
  std::vector<uint8_t> result;
  base::RunLoop loop;
  remote_->Invoke(true, "c", Cloneable({4}),
                  base::BindOnce(
                      [](std::vector<uint8_t>* out, base::OnceClosure done,
                         mojo::CloneableMessage reply) {
                        *out = reply.encoded_message;
                        std::move(done).Run();
                      },
                      &result, loop.QuitClosure()));
  ASSERT_TRUE(mojo::test::RunWithHangGuard(loop));
  EXPECT_EQ((std::vector<uint8_t>{4, 1}), result);

  // The callback form of a synchronous method.
  double zoom = 0;
  // A RunLoop can be run once, so the second wait needs its own.
  base::RunLoop zoom_loop;
  remote_->GetZoom(base::BindOnce(
      [](double* out, base::OnceClosure done, double value) {
        *out = value;
        std::move(done).Run();
      },
      &zoom, zoom_loop.QuitClosure()));
  ASSERT_TRUE(mojo::test::RunWithHangGuard(zoom_loop));
  EXPECT_EQ(1.5, zoom);

  // A reply callback dropped unrun sends nothing.
  impl_.drop_replies = true;
  bool replied = false;
  remote_->Invoke(
      false, "c", Cloneable({}),
      base::BindOnce(
          [](bool* replied, mojo::CloneableMessage) { *replied = true; },
          &replied));
  WaitForCall();
  // WaitForCall() returns as soon as the implementation has dropped the callback. The flush makes
  // a further round trip, so a reply sent by mistake would have arrived before the check.
  remote_.FlushForTesting();
  EXPECT_FALSE(replied);
}

TEST(GeneratedBindingsTest, SynchronousCallsBlockUntilTheReply) {
  base::test::SingleThreadTaskEnvironment environment;
  base::Thread worker("SampleWorker");
  ASSERT_TRUE(worker.StartAndWaitForTesting());
  // Waits for the task to finish, which is why `impl` can be read on this thread right after the
  // task that fills it.
  auto on_worker = [&worker](base::OnceClosure task) {
    mojo::test::RunAndWait(worker.task_runner(), std::move(task));
  };

  // Owned here but created, used and destroyed on the worker, because its receiver is bound there
  // and must stay on that sequence.
  std::unique_ptr<SampleImpl> impl;
  mojo::Remote<Sample> remote;
  mojo::PendingReceiver<Sample> receiver = remote.BindNewPipeAndPassReceiver();
  on_worker(base::BindOnce(
      [](std::unique_ptr<SampleImpl>* impl,
         mojo::PendingReceiver<Sample> receiver) {
        *impl = std::make_unique<SampleImpl>();
        (*impl)->receiver.Bind(std::move(receiver));
      },
      &impl, std::move(receiver)));

  double zoom = 0;
  // No loop runs on this thread; the call itself blocks while the worker answers.
  EXPECT_TRUE(remote->GetZoom(&zoom));
  EXPECT_EQ(1.5, zoom);

  // A connection that ends before the reply fails the call and leaves the
  // output alone.
  on_worker(base::BindOnce([](SampleImpl* impl) { impl->drop_replies = true; },
                           impl.get()));
  // Neither the earlier answer nor the implementation's value, so a write by the failed call would
  // show.
  zoom = 7;
  EXPECT_FALSE(remote->GetZoom(&zoom));
  EXPECT_EQ(7, zoom);

  // Has to come before Stop(): once the worker is gone, the receiver could no longer be destroyed
  // on its own thread.
  on_worker(base::BindOnce(
      [](std::unique_ptr<SampleImpl>* impl) { impl->reset(); }, &impl));
  worker.Stop();
}

// Validates `message` as a request of Sample; the error, or NONE.
mojo::internal::ValidationError ValidateRequest(mojo::Message* message) {
  // The context gets the payload's bounds and the number of handles, which are what references and
  // handle values are checked against.
  mojo::internal::ValidationContext context(
      message->payload(), message->payload_num_bytes(),
      message->handles().size(), message, Sample::Name_);
  const bool valid = Sample::ValidateRequest_(message, &context);
  // The verdict and the recorded error must agree: a refusal without an error, or an error on an
  // accepted message, fails here.
  EXPECT_EQ(valid, context.error() == mojo::internal::VALIDATION_ERROR_NONE);
  return context.error();
}

TEST(GeneratedBindingsTest, RequestsThatDoNotFitAreRefused) {
  struct Case {
    const char* description;
    // `send` encodes a real message through the proxy and `corrupt` then changes one thing in its
    // bytes or header. Plain function pointers suffice as the lambdas capture nothing.
    void (*send)(SampleProxy& proxy);
    void (*corrupt)(mojo::Message& message);
    mojo::internal::ValidationError expected;
  };
  // The offsets are those of Post's 32-byte parameter struct: the channel reference at 16, the
  // arguments reference at 24. Writing 24 to byte 0 shrinks the stated size from 32 to 24, and
  // 0x10 in byte 25, the second lowest of the arguments reference, makes it point at least 4096
  // bytes ahead, far past the end of so short a message.
  const Case cases[] = {
      {"a well-formed Post",
       [](SampleProxy& p) { p.Post(false, "c", Cloneable({})); },
       [](mojo::Message& m) {}, mojo::internal::VALIDATION_ERROR_NONE},
      {"Invoke without the expects-response flag",
       [](SampleProxy& p) {
         p.Invoke(false, "c", Cloneable({}), Ignored<mojo::CloneableMessage>());
       },
       [](mojo::Message& m) { m.set_flags(0); },
       mojo::internal::VALIDATION_ERROR_MESSAGE_HEADER_INVALID_FLAGS},
      {"Post with the expects-response flag",
       [](SampleProxy& p) { p.Post(false, "c", Cloneable({})); },
       [](mojo::Message& m) { m.set_flags(mojo::kMessageExpectsResponse); },
       mojo::internal::VALIDATION_ERROR_MESSAGE_HEADER_INVALID_FLAGS},
      {"an id the interface does not have",
       [](SampleProxy& p) { p.Post(false, "c", Cloneable({})); },
       [](mojo::Message& m) { m.mutable_header()->name = 0x587d7c1a; },
       mojo::internal::VALIDATION_ERROR_MESSAGE_HEADER_UNKNOWN_METHOD},
      {"a null channel",
       [](SampleProxy& p) { p.Post(false, "c", Cloneable({})); },
       [](mojo::Message& m) { memset(m.mutable_payload() + 16, 0, 8); },
       mojo::internal::VALIDATION_ERROR_UNEXPECTED_NULL_POINTER},
      {"a parameter struct shorter than its fields",
       [](SampleProxy& p) { p.Post(false, "c", Cloneable({})); },
       [](mojo::Message& m) { m.mutable_payload()[0] = 24; },
       mojo::internal::VALIDATION_ERROR_UNEXPECTED_STRUCT_HEADER},
      {"a reference out of the message",
       [](SampleProxy& p) { p.Post(false, "c", Cloneable({})); },
       [](mojo::Message& m) { m.mutable_payload()[24 + 1] = 0x10; },
       mojo::internal::VALIDATION_ERROR_ILLEGAL_MEMORY_RANGE},
      {"a receiver without its handle",
       [](SampleProxy& p) {
         p.Bind(mojo::PendingReceiver<Sample>(), mojo::PendingRemote<Sample>());
       },
       [](mojo::Message& m) {},
       mojo::internal::VALIDATION_ERROR_UNEXPECTED_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // New for each case, so the message taken is the one this case sent.
    Recorded sent;
    c.send(sent.proxy);
    mojo::Message message = sent.recorder.TakeMessage();
    c.corrupt(message);
    EXPECT_EQ(c.expected, ValidateRequest(&message));
  }
}

TEST(GeneratedBindingsTest, UnreadableValuesAreBadMessages) {
  base::test::SingleThreadTaskEnvironment environment;
  mojo::test::BadMessageObserver observer;
  // An enum value the interface does not know passes validation but not
  // the read: the receiving end reports it and closes.
  Recorded sent;
  sent.proxy.Echo(MakeMixed(), Ignored<MixedPtr>());
  mojo::Message echo = sent.recorder.TakeMessage();
  // The same step as Follow(): the reference is at 8 and counts from there.
  const size_t mixed = 8 + ReadPayloadAt<uint64_t>(echo, 8);
  const int32_t unknown = 3;
  // 64 is where `shade` lies in the struct, as the layout test checks; the valid 5 is overwritten
  // in place, so sizes and references stay right and validation has nothing to object to.
  memcpy(echo.mutable_payload() + mixed + 64, &unknown, sizeof(unknown));
  // The message was recorded and not sent through a remote, which would have numbered it, so a
  // request id is set by hand.
  echo.set_request_id(1);

  SampleImpl impl;
  mojo::MessagePipe pipe;
  impl.receiver.Bind(mojo::PendingReceiver<Sample>(std::move(pipe.handle1)));
  base::RunLoop loop;
  impl.receiver.set_disconnect_handler(loop.QuitClosure());
  // Written to the pipe as raw bytes, past any proxy. No handles go along, as the message has no
  // file.
  ASSERT_EQ(MOJO_RESULT_OK,
            mojo::WriteMessageRaw(pipe.handle0.get(), echo.data(),
                                  echo.data_num_bytes(), {}));
  // The peer's end goes when the receiver closes on the bad message.
  pipe.handle0.reset();
  ASSERT_TRUE(mojo::test::RunWithHangGuard(loop));
  // Exactly one report is expected, and the check below indexes it.
  ASSERT_EQ(1u, observer.errors().size());
  EXPECT_NE(
      std::string::npos,
      observer.errors()[0].find("Validation failed for sample.mojom.Sample.4 "
                                "[VALIDATION_ERROR_DESERIALIZATION_FAILED]"))
      << observer.errors()[0];
}

}  // namespace
}  // namespace sample::mojom

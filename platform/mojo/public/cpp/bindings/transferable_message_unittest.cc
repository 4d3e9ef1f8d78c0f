/*
 * Tests port messages from the bytes up to a working channel. Most cases serialize a message, send
 * it through a real pipe with Transmit and deserialize what arrives; malformed ones are built by
 * altering a good message or by giving it a port that cannot travel. The later tests cover the
 * descriptor that lends its pipe and takes it back, and two Connectors that exchange port messages
 * over such lent pipes until one message is rejected.
 */
#include "mojo/public/cpp/bindings/transferable_message.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/connector.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "mojo/public/cpp/system/platform_handle.h"

namespace mojo {
namespace {

// Through a real pipe, as between processes.
Message Transmit(Message message) {
  // Both ends live in this function, so the message is already waiting when it is read and no run
  // loop is needed. The carrying pipe closes on return, while the handles read from it live on in
  // the result. `error` is dropped: a message with bad framing comes back null, which the callers
  // notice.
  MessagePipe pipe;
  std::vector<ScopedHandle> handles = message.TakeHandles();
  std::vector<uint8_t> bytes = message.TakeData();
  EXPECT_EQ(MOJO_RESULT_OK, WriteMessageRaw(pipe.handle0.get(), bytes.data(),
                                            bytes.size(), std::move(handles)));
  EXPECT_EQ(MOJO_RESULT_OK,
            ReadMessageRaw(pipe.handle1.get(), &bytes, &handles));
  std::string error;
  return Message::CreateFromReceivedData(std::move(bytes), std::move(handles),
                                         &error);
}

TransferableMessage MessageWithBytes(std::vector<uint8_t> bytes) {
  TransferableMessage message;
  message.encoded_message = std::move(bytes);
  return message;
}

TEST(MojoTransferableMessageTest, BytesTokenAndPortsRoundTrip) {
  MessagePortDescriptorPair first;
  MessagePortDescriptorPair second;
  // The tokens are read before TakePort0, which leaves the pair's own descriptor in its default
  // state.
  const base::UnguessableToken first_id = first.port0().id();
  const base::UnguessableToken second_id = second.port0().id();
  const base::UnguessableToken cluster = base::UnguessableToken::Create();

  TransferableMessage message = MessageWithBytes({0xFF, 0x13, 0xFF, 0x0F, 'T'});
  message.sender_agent_cluster_id = cluster;
  message.ports.push_back(first.TakePort0());
  message.ports.push_back(second.TakePort0());

  Message wire = SerializeTransferableMessage(std::move(message));
  EXPECT_EQ(0u, wire.name());
  EXPECT_EQ(0u, wire.flags());
  // One handle for each port; the token and the bytes travel in the payload.
  EXPECT_EQ(2u, wire.handles().size());

  Message received = Transmit(std::move(wire));
  TransferableMessage out;
  ASSERT_TRUE(DeserializeTransferableMessage(&received, &out));
  EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x13, 0xFF, 0x0F, 'T'}),
            out.encoded_message);
  EXPECT_EQ(cluster, out.sender_agent_cluster_id);
  ASSERT_EQ(2u, out.ports.size());
  EXPECT_EQ(first_id, out.ports[0].id());
  EXPECT_EQ(second_id, out.ports[1].id());
  // A new port starts at 1, and being transferred does not change the number.
  EXPECT_EQ(1u, out.ports[0].sequence_number());

  // The transferred end still reaches the end kept here.
  const char ping[] = "ping";
  // sizeof counts the terminating zero, so 5 bytes are sent and the string comparison below finds
  // its end within them.
  ASSERT_EQ(MOJO_RESULT_OK, WriteMessageRaw(out.ports[0].handle().get(), ping,
                                            sizeof(ping), {}));
  std::vector<uint8_t> bytes;
  std::vector<ScopedHandle> handles;
  ASSERT_EQ(MOJO_RESULT_OK,
            ReadMessageRaw(first.port1().handle().get(), &bytes, &handles));
  EXPECT_STREQ(ping, reinterpret_cast<const char*>(bytes.data()));
}

TEST(MojoTransferableMessageTest, EmptyMessageHasNoTokenAndNoPorts) {
  Message received =
      Transmit(SerializeTransferableMessage(TransferableMessage()));
  TransferableMessage out;
  // A leftover byte, to show that an empty message replaces old content rather than leaving it.
  out.encoded_message = {1};
  ASSERT_TRUE(DeserializeTransferableMessage(&received, &out));
  EXPECT_TRUE(out.encoded_message.empty());
  EXPECT_TRUE(out.sender_agent_cluster_id.is_empty());
  EXPECT_TRUE(out.ports.empty());
}

// No sender writes a larger value; a forged one is refused, one at the
// limit still read. (Not through a pipe: the copies would take a gigabyte.)
TEST(MojoTransferableMessageTest, ValuesBeyondTheMessageLimitAreRefused) {
  // The two sizes on either side of the boundary: the limit itself must be read, one byte more
  // must not.
  for (size_t bytes : {kMaxEncodedValueBytes, kMaxEncodedValueBytes + 1}) {
    SCOPED_TRACE(bytes);
    // The serializer does not enforce the limit, which is what lets the test build the larger
    // message.
    Message message = SerializeTransferableMessage(
        MessageWithBytes(std::vector<uint8_t>(bytes, 7)));
    TransferableMessage out;
    const bool fits = bytes <= kMaxEncodedValueBytes;
    ASSERT_EQ(fits, DeserializeTransferableMessage(&message, &out));
    if (fits) {
      // Must be an ASSERT: back() on an empty vector is undefined.
      ASSERT_EQ(bytes, out.encoded_message.size());
      EXPECT_EQ(7, out.encoded_message.back());
    }
  }
}

// A malformed message, made on demand: `build` is called when its case runs, so the handles it
// needs are opened just then.
struct MalformedCase {
  const char* description;
  std::function<Message()> build;
};

TEST(MojoTransferableMessageTest, MalformedPortMessagesAreRefused) {
  const MalformedCase cases[] = {
      {"another message id",
       [] {
         Message message =
             SerializeTransferableMessage(MessageWithBytes({1, 2}));
         // The serializer writes id 0, so another id has to be put into the finished header.
         message.mutable_header()->name = 1;
         return message;
       }},
      {"a reply flag",
       [] {
         Message message =
             SerializeTransferableMessage(MessageWithBytes({1, 2}));
         message.set_flags(kMessageIsResponse);
         return message;
       }},
      {"a port whose handle is not a pipe end",
       [] {
         int fds[2];
         // EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and this lambda
         // must return a Message.
         EXPECT_EQ(0, pipe2(fds, O_CLOEXEC));
         close(fds[1]);
         TransferableMessage message;
         // A valid descriptor wrapped as if it were a pipe end. Its index passes validation, and
         // the refusal comes when the pipe is taken from the message.
         message.ports.push_back(MessagePortDescriptor(
             ScopedMessagePipeHandle(MessagePipeHandle(fds[0])),
             base::UnguessableToken::Create(), 1));
         return SerializeTransferableMessage(std::move(message));
       }},
      {"a port without a token",
       [] {
         MessagePipe pipe;
         TransferableMessage message;
         // The empty token is written as a null reference, so this case already fails in
         // validation.
         message.ports.push_back(MessagePortDescriptor(
             std::move(pipe.handle0), base::UnguessableToken(), 1));
         return SerializeTransferableMessage(std::move(message));
       }},
      {"a port without its pipe",
       [] {
         MessagePortDescriptorPair pair;
         MessagePortDescriptor port = pair.TakePort0();
         // With the pipe lent out, `port` keeps its token but has no handle to attach.
         ScopedMessagePipeHandle lent = port.TakeHandleToEntangle();
         TransferableMessage message;
         message.ports.push_back(std::move(port));
         return SerializeTransferableMessage(std::move(message));
       }},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.description);
    Message received = Transmit(c.build());
    // The framing must be intact, otherwise the refusal below would prove nothing about the port
    // message checks.
    ASSERT_FALSE(received.IsNull());
    TransferableMessage out;
    // A marker value: the comparison after the call shows that a refused message leaves `out` as
    // it was.
    out.encoded_message = {9};
    EXPECT_FALSE(DeserializeTransferableMessage(&received, &out));
    EXPECT_EQ(std::vector<uint8_t>{9}, out.encoded_message);
  }

  // Cut anywhere, the payload is refused rather than read past its end.
  Message full = SerializeTransferableMessage(MessageWithBytes({1, 2, 3}));
  std::vector<uint8_t> bytes = full.TakeData();
  // Steps of 8 keep the cuts on object boundaries. The payload here is 24 + 24 + 16 + 8 = 72
  // bytes: the two structs, the padded byte array and the header of the empty ports array. Even
  // the longest cut loses that last header. The full length is left out because it is valid.
  for (size_t size = 32; size < bytes.size(); size += 8) {
    std::string error;
    Message cut = Message::CreateFromReceivedData(
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + size), {}, &error);
    ASSERT_FALSE(cut.IsNull());
    TransferableMessage out;
    EXPECT_FALSE(DeserializeTransferableMessage(&cut, &out)) << size;
  }
}

TEST(MojoTransferableMessageTest, DescriptorLendsItsPipeAndCountsReturns) {
  MessagePortDescriptorPair pair;
  MessagePortDescriptor port = pair.TakePort0();
  EXPECT_TRUE(pair.port0().IsDefault());
  ASSERT_TRUE(port.IsValid());
  EXPECT_FALSE(port.IsEntangled());
  const base::UnguessableToken id = port.id();

  // Lending moves the pipe out but leaves the identity behind, so the descriptor can still be
  // recognised and can take the pipe back.
  ScopedMessagePipeHandle pipe = port.TakeHandleToEntangleWithEmbedder();
  EXPECT_TRUE(pipe.is_valid());
  EXPECT_TRUE(port.IsEntangled());
  EXPECT_EQ(id, port.id());
  // The pipe is already out, so a second request yields an invalid handle.
  EXPECT_FALSE(port.TakeHandleToEntangle().is_valid());

  port.GiveDisentangledHandle(std::move(pipe));
  EXPECT_FALSE(port.IsEntangled());
  // The count went from 1 to 2 because the pipe came back; lending it did not count.
  EXPECT_EQ(2u, port.sequence_number());

  port.Reset();
  EXPECT_TRUE(port.IsDefault());
  EXPECT_FALSE(port.handle().is_valid());
  // The peer sees the close.
  EXPECT_TRUE(pair.port1().handle()->QuerySignalsState().peer_closed());
}

// A port's connector as a parent port uses it: paused at once, messages
// posted meanwhile wait, and a message that does not decode breaks the
// channel.
class PortReceiver : public MessageReceiver {
 public:
  // Returning false is what makes the connector treat the message as bad and break the channel.
  bool Accept(Message* message) override {
    TransferableMessage decoded;
    if (!DeserializeTransferableMessage(message, &decoded))
      return false;
    received.emplace_back(decoded.encoded_message.begin(),
                          decoded.encoded_message.end());
    // Unset while the connector is paused and set just before it resumes.
    if (on_message)
      on_message.Run();
    return true;
  }
  std::vector<std::string> received;
  base::RepeatingClosure on_message;
};

TEST(MojoTransferableMessageTest, PausedPortConnectorDeliversInOrder) {
  base::test::SingleThreadTaskEnvironment environment;
  MessagePortDescriptorPair pair;
  MessagePortDescriptor host = pair.TakePort0();
  MessagePortDescriptor child = pair.TakePort1();

  Connector child_connector(child.TakeHandleToEntangleWithEmbedder(),
                            Connector::SINGLE_THREADED_SEND);
  // Paused before the host has written anything, so no message can slip through early.
  child_connector.PauseIncomingMethodCallProcessing();
  PortReceiver child_receiver;
  child_connector.set_incoming_receiver(&child_receiver);

  Connector host_connector(host.TakeHandleToEntangleWithEmbedder(),
                           Connector::SINGLE_THREADED_SEND);
  for (const char* text : {"one", "two", "three"}) {
    Message message = SerializeTransferableMessage(
        MessageWithBytes(std::vector<uint8_t>(text, text + strlen(text))));
    ASSERT_TRUE(host_connector.Accept(&message));
  }
  // Gives the child connector every chance to read; the list staying empty is then due to the
  // pause.
  base::RunLoop().RunUntilIdle();
  EXPECT_TRUE(child_receiver.received.empty());

  base::RunLoop three;
  child_receiver.on_message = base::BindRepeating(
      [](PortReceiver* receiver, base::RepeatingClosure quit) {
        // Messages arrive one at a time, so the count passes through 3 exactly once in this phase.
        if (receiver->received.size() == 3)
          quit.Run();
      },
      &child_receiver, three.QuitClosure());
  child_connector.ResumeIncomingMethodCallProcessing();
  ASSERT_TRUE(test::RunWithHangGuard(three));
  EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}),
            child_receiver.received);

  // Something that is not a port message: the child side rejects it and
  // both ends see the channel break.
  test::BadMessageObserver observer;
  base::RunLoop host_broken;
  host_connector.set_connection_error_handler(host_broken.QuitClosure());
  bool child_broken = false;
  child_connector.set_connection_error_handler(
      base::BindOnce([](bool* flag) { *flag = true; }, &child_broken));
  // Id 5 is turned away by the id check in DeserializeTransferableMessage, before the empty
  // payload matters.
  Message not_a_port_message(5, 0);
  // Accept succeeds because the host merely writes the message; the refusal happens later, on the
  // child side.
  ASSERT_TRUE(host_connector.Accept(&not_a_port_message));
  ASSERT_TRUE(test::RunWithHangGuard(host_broken));
  // The host learns of the break through the closed pipe, by which time the child's own handler
  // has run.
  EXPECT_TRUE(child_broken);
  EXPECT_EQ(1u, observer.errors().size());

  // The pipe goes back to the descriptor that lent it.
  child.GiveDisentangledHandle(child_connector.PassMessagePipe());
  // The channel broke above, so the connector had no open pipe left to give back.
  EXPECT_FALSE(child.handle().is_valid());
}

}  // namespace
}  // namespace mojo

// The bytes of the framework's interfaces between browser and frames, laid
// out by hand from their wire format: header (32 bytes: size, version 1,
// interface id, message id, flags, reserved, request id), then the
// parameter struct and what it refers to, each 8-byte aligned, depth first
// in field order. A reference is the offset from the field to its target.
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "base/unguessable_token.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "shell/common/api/api.mojom.h"

namespace kestrune::mojom {
namespace {

// Little-endian bytes, written field by field.
class Wire {
 public:
  // A message header.
  Wire& Header(uint32_t name, uint32_t flags, uint64_t request_id = 0) {
    // The interface id is 0, that of the pipe's primary interface. A request id of 0 fits recorded
    // messages, which get an id only where a test sets one.
    return U32(32).U32(1).U32(0).U32(name).U32(flags).U32(0).U64(request_id);
  }
  // A struct or array header.
  Wire& Size(uint32_t num_bytes, uint32_t version_or_count) {
    // The size counts this 8-byte header but not trailing padding; the second word is a struct's
    // version or an array's element count. An array of one byte is therefore Size(9, 1), followed
    // by the byte and, through Align, seven zeros.
    return U32(num_bytes).U32(version_or_count);
  }
  Wire& U8(uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  Wire& U16(uint16_t value) { return Raw(&value, sizeof(value)); }
  Wire& U32(uint32_t value) { return Raw(&value, sizeof(value)); }
  Wire& I32(int32_t value) { return Raw(&value, sizeof(value)); }
  Wire& U64(uint64_t value) { return Raw(&value, sizeof(value)); }
  Wire& F32(float value) { return Raw(&value, sizeof(value)); }
  Wire& F64(double value) { return Raw(&value, sizeof(value)); }
  Wire& Text(const std::string& text) { return Raw(text.data(), text.size()); }
  // Zeros up to the next 8-byte boundary.
  Wire& Align() {
    // Counts from the start of the message. As the header is 32 bytes, this is the same as
    // aligning within the payload, on which the offsets in these tests are based.
    while (bytes_.size() % 8)
      bytes_.push_back(0);
    return *this;
  }
  // A string: its array header, the bytes, the padding.
  Wire& String(const std::string& text) {
    // "ping" gives size 12 and count 4, then four characters and four zeros, 16 bytes in all; an
    // empty text is the header alone.
    return Size(8 + static_cast<uint32_t>(text.size()),
                static_cast<uint32_t>(text.size()))
        .Text(text)
        .Align();
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  // Appends the value as it lies in memory, which is little-endian only on such a host, and adds
  // no padding: callers place each field at its own alignment or call Align.
  Wire& Raw(const void* data, size_t size) {
    const auto* begin = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), begin, begin + size);
    return *this;
  }

  std::vector<uint8_t> bytes_;
};

// Includes the header, so id, flags and request id are compared along with the payload.
std::vector<uint8_t> BytesOf(const mojo::Message& message) {
  return std::vector<uint8_t>(message.data(),
                              message.data() + message.data_num_bytes());
}

mojo::CloneableMessage Cloneable(std::vector<uint8_t> bytes) {
  mojo::CloneableMessage message;
  message.encoded_message = std::move(bytes);
  return message;
}

// The payload of the frame messages that carry (internal, channel,
// arguments): 32 bytes, the channel string, the cloneable message (24
// bytes) and its encoded bytes; no agent-cluster token.
Wire& MessageParams(Wire& wire,
                    bool internal,
                    const std::string& channel,
                    const std::vector<uint8_t>& encoded) {
  // Array header plus characters rounded up to 8: 16 bytes for "ping", 8 for an empty channel.
  const uint32_t channel_bytes = 8 + ((channel.size() + 7) / 8) * 8;
  wire.Size(32, 0).U8(internal ? 1 : 0).Align();
  wire.U64(16);                        // channel, right after the struct
  // This field is at payload 24 and the channel at 32, so the distance is 8 plus the channel's
  // padded length: for "ping", 24 + 24 = 48.
  wire.U64(8 + channel_bytes);         // arguments, after the channel
  wire.String(channel);
  // The first reference sits 8 bytes into the struct, so 16 leads to the struct's end at 24. The 0
  // is a null reference.
  wire.Size(24, 0).U64(16).U64(0);     // encoded bytes follow; no token
  wire.Size(8 + static_cast<uint32_t>(encoded.size()),
            static_cast<uint32_t>(encoded.size()));
  for (uint8_t byte : encoded)
    wire.U8(byte);
  return wire.Align();
}

template <typename Proxy>
struct Recorded {
  // Declared before the proxy, which is built with its address. Messages sent through the proxy
  // stay in the recorder, and Take hands them out in the order of the calls.
  mojo::test::MessageRecorder recorder;
  Proxy proxy{&recorder};
  mojo::Message Take() { return recorder.TakeMessage(); }
};

TEST(ApiMojomEncodingTest, MessagesCarryingArgumentsHaveTheSharedLayout) {
  Recorded<KestruneRendererProxy> renderer;
  renderer.proxy.Message(true, "ping", Cloneable({0xff, 0x0d}));
  Wire expected;
  MessageParams(expected.Header(0x5ae7b6e9, 0), true, "ping", {0xff, 0x0d});
  EXPECT_EQ(expected.bytes(), BytesOf(renderer.Take()));

  // The same parameters from the frame, for the three IPC messages that
  // carry them; only the id and the flags tell them apart. An empty channel
  // is a zero-length string, not a null reference.
  Recorded<KestruneApiIPCProxy> ipc;
  ipc.proxy.Message(false, "", Cloneable({}));
  ipc.proxy.Invoke(false, "", Cloneable({}),
                   base::BindOnce([](mojo::CloneableMessage) {}));
  // The blocking form, as callers use it (no reply comes here).
  mojo::CloneableMessage unused;
  // Nothing answers a recorder, so the blocking call returns false, but its request is recorded
  // all the same.
  EXPECT_FALSE(ipc.proxy.MessageSync(false, "", Cloneable({}), &unused));
  // In the order of the calls above, since Take follows it. Flag 1 is expects-response and 4 is
  // sync, so the blocking form has 1 + 4 = 5 and the plain message 0.
  const struct {
    uint32_t id;
    uint32_t flags;
  } ipc_messages[] = {{0x587d7c19, 0}, {0x2600163c, 1}, {0x44192aec, 5}};
  for (const auto& m : ipc_messages) {
    Wire wire;
    MessageParams(wire.Header(m.id, m.flags), false, "", {});
    EXPECT_EQ(wire.bytes(), BytesOf(ipc.Take())) << std::hex << m.id;
  }

  // MessageHost: no internal flag, 24 bytes.
  ipc.proxy.MessageHost("host", Cloneable({1}));
  Wire host;
  // The channel reference at 8 leads to 24, the arguments reference at 16 to 40, past the 16 bytes
  // that "host" takes with its padding.
  host.Header(0x685a832f, 0).Size(24, 0).U64(16).U64(8 + 16);
  host.String("host").Size(24, 0).U64(16).U64(0).Size(9, 1).U8(1).Align();
  EXPECT_EQ(host.bytes(), BytesOf(ipc.Take()));
}

TEST(ApiMojomEncodingTest, PortMessagesCarryTheValueAndThePorts) {
  std::optional<base::UnguessableToken> token =
      base::UnguessableToken::Deserialize(0x1122334455667788ull,
                                          0x99aabbccddeeff00ull);
  ASSERT_TRUE(token);
  // Both directions use the same parameters and must give the same payload; only the message id in
  // the header differs.
  for (bool from_frame : {false, true}) {
    SCOPED_TRACE(from_frame ? "KestruneApiIPC" : "KestruneRenderer");
    mojo::TransferableMessage transferable;
    transferable.encoded_message = {7};
    mojo::MessagePipe pipe;
    transferable.ports.emplace_back(std::move(pipe.handle0), *token, 4);
    mojo::Message message;
    if (from_frame) {
      Recorded<KestruneApiIPCProxy> ipc;
      ipc.proxy.ReceivePortMessage("p", std::move(transferable));
      message = ipc.Take();
    } else {
      Recorded<KestruneRendererProxy> renderer;
      renderer.proxy.ReceivePortMessage("p", std::move(transferable));
      message = renderer.Take();
    }
    // The pipe end travels beside the bytes, which hold only its index in this list.
    ASSERT_EQ(1u, message.handles().size());
    Wire wire;
    wire.Header(from_frame ? 0x210e7f7e : 0x4f784d68, 0);
    // Parameters (24): channel at 16 past, message after the channel.
    wire.Size(24, 0).U64(16).U64(8 + 16).String("p");      // payload 24..40
    // TransferableMessage (24) at 40: its cloneable message right after
    // it (64), the port array after that message and its bytes (104).
    wire.Size(24, 0).U64(16).U64(104 - 56);
    // The cloneable message is at 64..88 and its one-byte array, padded, at 88..104; this is why
    // the port reference, stored at 56, is 104 - 56 = 48.
    wire.Size(24, 0).U64(16).U64(0).Size(9, 1).U8(7).Align();  // 64..104
    // One port: array of one reference (104), the descriptor (120), its
    // token (152).
    wire.Size(16, 1).U64(8);
    // The handle's index 0, 4 bytes of padding, the token reference at 136 leading to 152, and the
    // 4 given to emplace_back.
    wire.Size(32, 0).U32(0).U32(0).U64(16).U64(4);
    wire.Size(24, 0).U64(0x1122334455667788ull).U64(0x99aabbccddeeff00ull);
    EXPECT_EQ(wire.bytes(), BytesOf(message));
  }
}

TEST(ApiMojomEncodingTest, SmallMessagesOfTheOtherInterfaces) {
  Recorded<KestruneRendererProxy> renderer;
  // The temporary pipe goes at once, closing its other end; only the encoding of the handle
  // matters here.
  renderer.proxy.TakeHeapSnapshot(
      mojo::ScopedHandle::From(mojo::MessagePipe().handle0),
      base::BindOnce([](bool) {}));
  Wire snapshot;
  // Index 0 of the handle list, then padding to 8 bytes. The flag is 1 because the method has a
  // reply.
  snapshot.Header(0x67f9196b, 1).Size(16, 0).U32(0).U32(0);
  EXPECT_EQ(snapshot.bytes(), BytesOf(renderer.Take()));

  Recorded<KestruneAutofillAgentProxy> agent;
  agent.proxy.AcceptDataListSuggestion(u"h\u00e9");
  Wire suggestion;
  suggestion.Header(0x17c6634a, 0).Size(16, 0).U64(8);
  // A UTF-16 string is a struct holding an array of 16-bit units, unlike the plain byte array of a
  // channel. Size 12 is the array header plus two units; the count is in units, not bytes.
  suggestion.Size(16, 0).U64(8).Size(8 + 4, 2).U16(u'h').U16(u'\u00e9').Align();
  EXPECT_EQ(suggestion.bytes(), BytesOf(agent.Take()));

  Recorded<KestruneAutofillDriverProxy> driver;
  driver.proxy.ShowAutofillPopup(gfx::RectF(1.5f, 2, 30, 40), {u"a"},
                                 {u"b", u"c"});
  driver.proxy.HideAutofillPopup();
  Wire popup;
  popup.Header(0x63a0fa3c, 0).Size(32, 0);
  // bounds at 32, values at 56, labels at 104.
  popup.U64(32 - 8).U64(56 - 16).U64(104 - 24);
  popup.Size(24, 0).F32(1.5f).F32(2).F32(30).F32(40);
  popup.Size(16, 1).U64(8);                               // 56: values
  popup.Size(16, 0).U64(8).Size(10, 1).U16(u'a').Align(); // 72..104
  // The references at 112 and 120 lead to 128 and 160, as each one-letter string takes 32 bytes: a
  // 16-byte struct and a padded 16-byte array.
  popup.Size(24, 2).U64(16).U64(16 + 24);                 // 104: labels
  popup.Size(16, 0).U64(8).Size(10, 1).U16(u'b').Align(); // 128
  popup.Size(16, 0).U64(8).Size(10, 1).U16(u'c').Align(); // 160
  EXPECT_EQ(popup.bytes(), BytesOf(driver.Take()));
  Wire hide;
  // A message without parameters still has a struct, made of its header alone.
  hide.Header(0x6df135e7, 0).Size(8, 0);
  EXPECT_EQ(hide.bytes(), BytesOf(driver.Take()));

  Recorded<KestruneWebContentsUtilityProxy> utility;
  utility.proxy.NotifyFirstNonEmptyLayout();
  utility.proxy.SetTemporaryZoomLevel(-1.5);
  double level = 0;
  EXPECT_FALSE(utility.proxy.DoGetZoomLevel(&level));
  Wire layout;
  layout.Header(0x6ffe7c6c, 0).Size(8, 0);
  EXPECT_EQ(layout.bytes(), BytesOf(utility.Take()));
  Wire zoom;
  zoom.Header(0x1fd13ae4, 0).Size(16, 0).F64(-1.5);
  EXPECT_EQ(zoom.bytes(), BytesOf(utility.Take()));
  Wire get_zoom;
  get_zoom.Header(0x613240dd, 5).Size(8, 0);
  EXPECT_EQ(get_zoom.bytes(), BytesOf(utility.Take()));
}

TEST(ApiMojomEncodingTest, DraggableRegionsAreAListOfRecords) {
  Recorded<KestruneWebContentsUtilityProxy> utility;
  std::vector<DraggableRegionPtr> regions;
  for (bool draggable : {true, false}) {
    auto region = std::make_unique<DraggableRegion>();
    region->draggable = draggable;
    region->bounds = gfx::Rect(-5, 6, 100, draggable ? 30 : 0);
    regions.push_back(std::move(region));
  }
  utility.proxy.UpdateDraggableRegions(std::move(regions));
  utility.proxy.UpdateDraggableRegions({});

  Wire wire;
  wire.Header(0x5dd28961, 0).Size(16, 0).U64(8);
  // The references at 24 and 32 lead to 40 and 88: a region and its rectangle take 24 bytes each,
  // and the pair comes before the next region.
  wire.Size(8 + 2 * 8, 2).U64(16).U64(8 + 48);   // array at 16; elements
  // The flag fills one byte of an 8-byte slot; the reference at 56 then leads to 64.
  wire.Size(24, 0).U8(1).Align().U64(8);          // 40: region, rect at 64
  wire.Size(24, 0).I32(-5).I32(6).I32(100).I32(30);
  wire.Size(24, 0).U8(0).Align().U64(8);          // 88
  wire.Size(24, 0).I32(-5).I32(6).I32(100).I32(0);
  EXPECT_EQ(wire.bytes(), BytesOf(utility.Take()));

  // No regions: an empty array, 8 bytes, not a null reference.
  Wire empty;
  empty.Header(0x5dd28961, 0).Size(16, 0).U64(8).Size(8, 0);
  EXPECT_EQ(empty.bytes(), BytesOf(utility.Take()));
}

// Validates `message` as a request of `Interface`.
template <typename Interface>
mojo::internal::ValidationError Validate(mojo::Message& message) {
  mojo::internal::ValidationContext context(
      message.payload(), message.payload_num_bytes(), message.handles().size(),
      &message, Interface::Name_);
  // The result is not used: what failed is kept in the context.
  Interface::ValidateRequest_(&message, &context);
  return context.error();
}

TEST(ApiMojomEncodingTest, FlagsMustFitTheMethod) {
  Recorded<KestruneApiIPCProxy> ipc;
  ipc.proxy.Invoke(false, "c", Cloneable({}),
                   base::BindOnce([](mojo::CloneableMessage) {}));
  mojo::Message invoke = ipc.Take();
  // Accepted as sent, so the error below comes from the changed flags alone.
  EXPECT_EQ(mojo::internal::VALIDATION_ERROR_NONE,
            Validate<KestruneApiIPC>(invoke));
  invoke.set_flags(0);
  EXPECT_EQ(mojo::internal::VALIDATION_ERROR_MESSAGE_HEADER_INVALID_FLAGS,
            Validate<KestruneApiIPC>(invoke));

  ipc.proxy.Message(false, "c", Cloneable({}));
  mojo::Message message = ipc.Take();
  message.set_flags(mojo::kMessageExpectsResponse);
  EXPECT_EQ(mojo::internal::VALIDATION_ERROR_MESSAGE_HEADER_INVALID_FLAGS,
            Validate<KestruneApiIPC>(message));

  // Each interface knows only its own ids.
  Recorded<KestruneRendererProxy> renderer;
  // Same method name and parameters as KestruneApiIPC's Message, but another id, which is what the
  // check goes by.
  renderer.proxy.Message(false, "c", Cloneable({}));
  mojo::Message to_frame = renderer.Take();
  EXPECT_EQ(mojo::internal::VALIDATION_ERROR_MESSAGE_HEADER_UNKNOWN_METHOD,
            Validate<KestruneApiIPC>(to_frame));
}

// Browser-side ends that answer, for the replies' bytes.
class Utility : public KestruneWebContentsUtility {
 public:
  void NotifyFirstNonEmptyLayout() override {}
  void UpdateDraggableRegions(
      std::vector<DraggableRegionPtr> regions) override {
    ++updates;
  }
  void SetTemporaryZoomLevel(double zoom_level) override {}
  using KestruneWebContentsUtility::DoGetZoomLevel;
  // This override would hide the base's blocking overload of the same name without the
  // using-declaration above; MessageSync in Ipc is alike.
  void DoGetZoomLevel(DoGetZoomLevelCallback callback) override {
    std::move(callback).Run(2.5);
  }
  int updates = 0;
};

class Ipc : public KestruneApiIPC {
 public:
  void Message(bool internal,
               const std::string& channel,
               mojo::CloneableMessage arguments) override {}
  void Invoke(bool internal,
              const std::string& channel,
              mojo::CloneableMessage arguments,
              InvokeCallback callback) override {
    // Invoke answers 3 and MessageSync 4, so that the replies can be told apart.
    std::move(callback).Run(Cloneable({3}));
  }
  void ReceivePortMessage(const std::string& channel,
                          mojo::TransferableMessage message) override {}
  using KestruneApiIPC::MessageSync;
  void MessageSync(bool internal,
                   const std::string& channel,
                   mojo::CloneableMessage arguments,
                   MessageSyncCallback callback) override {
    std::move(callback).Run(Cloneable({4}));
  }
  void MessageHost(const std::string& channel,
                   mojo::CloneableMessage arguments) override {}
};

class Renderer : public KestruneRenderer {
 public:
  void Message(bool internal,
               const std::string& channel,
               mojo::CloneableMessage arguments) override {}
  void ReceivePortMessage(const std::string& channel,
                          mojo::TransferableMessage message) override {}
  void TakeHeapSnapshot(mojo::ScopedHandle file,
                        TakeHeapSnapshotCallback callback) override {
    std::move(callback).Run(true);
  }
};

// Writes `request` into a pipe whose other end `Interface`'s receiver
// serves, and returns the bytes of the reply.
template <typename Interface>
std::vector<uint8_t> ReplyTo(Interface* impl, mojo::Message request) {
  mojo::MessagePipe pipe;
  mojo::Receiver<Interface> receiver(
      impl, mojo::PendingReceiver<Interface>(std::move(pipe.handle1)));
  std::vector<mojo::ScopedHandle> handles = request.TakeHandles();
  EXPECT_EQ(MOJO_RESULT_OK,
            mojo::WriteMessageRaw(pipe.handle0.get(), request.data(),
                                  request.data_num_bytes(),
                                  std::move(handles)));
  std::vector<uint8_t> reply;
  std::vector<mojo::ScopedHandle> reply_handles;
  // The read fails until the reply is there, so each round runs what is pending and tries again.
  // The bound makes a missing reply end in a failed comparison instead of a hang.
  for (int i = 0; i < 1000; ++i) {
    base::RunLoop loop;
    loop.RunUntilIdle();
    if (mojo::ReadMessageRaw(pipe.handle0.get(), &reply, &reply_handles) ==
        MOJO_RESULT_OK) {
      break;
    }
  }
  return reply;
}

TEST(ApiMojomEncodingTest, RepliesAnswerTheirRequest) {
  // The receiver and the run loops in ReplyTo need it; the tests above only record or validate
  // messages.
  base::test::SingleThreadTaskEnvironment environment;
  Utility utility;
  Ipc ipc;
  Renderer renderer;

  Recorded<KestruneWebContentsUtilityProxy> get_zoom;
  double level = 0;
  EXPECT_FALSE(get_zoom.proxy.DoGetZoomLevel(&level));
  mojo::Message zoom_request = get_zoom.Take();
  // Eight different bytes, so that a lost half or a changed order in the echoed id would show.
  zoom_request.set_request_id(0x0102030405060708ull);
  Wire zoom;
  // A synchronous call's reply: is-response and sync (6), same request id.
  zoom.Header(0x613240dd, 6, 0x0102030405060708ull).Size(16, 0).F64(2.5);
  EXPECT_EQ(zoom.bytes(), ReplyTo<KestruneWebContentsUtility>(
                              &utility, std::move(zoom_request)));

  // Invoke's and MessageSync's reply: a 16-byte struct referring to the
  // cloneable message (one encoded byte here).
  Recorded<KestruneApiIPCProxy> calls;
  calls.proxy.Invoke(true, "i", Cloneable({}),
                     base::BindOnce([](mojo::CloneableMessage) {}));
  mojo::CloneableMessage unused;
  EXPECT_FALSE(calls.proxy.MessageSync(false, "s", Cloneable({}), &unused));
  // Again in call order. A reply has 2 in place of the request's 1 and keeps the sync flag: 1
  // becomes 2, 5 becomes 6.
  const struct {
    uint32_t id;
    uint32_t reply_flags;
    uint8_t answer;
  } calls_replied[] = {{0x2600163c, 2, 3}, {0x44192aec, 6, 4}};
  uint64_t request_id = 9;
  for (const auto& call : calls_replied) {
    mojo::Message request = calls.Take();
    request.set_request_id(request_id);
    Wire reply;
    // The increment takes effect after this reply's id is read: the first pair uses 9, the second
    // 10.
    reply.Header(call.id, call.reply_flags, request_id++).Size(16, 0).U64(8);
    reply.Size(24, 0).U64(16).U64(0).Size(9, 1).U8(call.answer).Align();
    EXPECT_EQ(reply.bytes(), ReplyTo<KestruneApiIPC>(&ipc, std::move(request)));
  }

  Recorded<KestruneRendererProxy> snapshot;
  snapshot.proxy.TakeHeapSnapshot(
      mojo::ScopedHandle::From(mojo::MessagePipe().handle0),
      base::BindOnce([](bool) {}));
  mojo::Message snapshot_request = snapshot.Take();
  snapshot_request.set_request_id(11);
  Wire snapshot_reply;
  // Not a blocking call, so the flag is 2 alone; the bool is one byte padded to 8.
  snapshot_reply.Header(0x67f9196b, 2, 11).Size(16, 0).U8(1).Align();
  EXPECT_EQ(snapshot_reply.bytes(),
            ReplyTo<KestruneRenderer>(&renderer, std::move(snapshot_request)));
}

TEST(ApiMojomEncodingTest, ARegionWithANegativeSizeSpoilsTheWholeUpdate) {
  base::test::SingleThreadTaskEnvironment environment;
  // Must exist before the message is handled, to collect the error it causes.
  mojo::test::BadMessageObserver observer;
  Utility utility;
  mojo::MessagePipe pipe;
  mojo::Receiver<KestruneWebContentsUtility> receiver(
      &utility,
      mojo::PendingReceiver<KestruneWebContentsUtility>(
          std::move(pipe.handle1)));
  base::RunLoop loop;
  receiver.set_disconnect_handler(loop.QuitClosure());

  Wire wire;
  wire.Header(0x5dd28961, 0).Size(16, 0).U64(8);
  wire.Size(8 + 2 * 8, 2).U64(16).U64(8 + 48);
  wire.Size(24, 0).U8(1).Align().U64(8);
  wire.Size(24, 0).I32(0).I32(0).I32(100).I32(30);
  wire.Size(24, 0).U8(0).Align().U64(8);
  // A width of -1 is well-formed on the wire but no valid gfx::Rect, so it fails on conversion,
  // after the layout has been validated.
  wire.Size(24, 0).I32(0).I32(0).I32(-1).I32(30);
  ASSERT_EQ(MOJO_RESULT_OK,
            mojo::WriteMessageRaw(pipe.handle0.get(), wire.bytes().data(),
                                  wire.bytes().size(), {}));
  // The message is already queued and is read before the close is noticed, so the loop ends
  // whether the update is accepted or refused; the checks below tell which.
  pipe.handle0.reset();
  ASSERT_TRUE(mojo::test::RunWithHangGuard(loop));
  // The list is converted whole before the method is called.
  EXPECT_EQ(0, utility.updates) << "not even the first region";
  ASSERT_EQ(1u, observer.errors().size());
  EXPECT_NE(std::string::npos,
            observer.errors()[0].find(
                "Validation failed for kestrune.mojom."
                "KestruneWebContentsUtility.1 "
                "[VALIDATION_ERROR_DESERIALIZATION_FAILED]"))
      << observer.errors()[0];
}

}  // namespace
}  // namespace kestrune::mojom

/*
 * Feeds damaged messages to a bound TestService and checks how they are refused. The table of
 * cases starts from well-formed messages, overwrites a few bytes at known offsets and names the
 * validation error expected; the main test writes the result raw into a pipe and expects one
 * report, no delivered call and a disconnect on both sides. A companion test shows that the
 * undamaged fixtures pass, so a refusal is due to the damage. The remaining tests drive
 * ValidationContext directly, for nesting depth and for the order of handle claims.
 */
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
#include "mojo/public/cpp/bindings/lib/serialization.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/lib/validation_util.h"
#include "mojo/public/cpp/bindings/test_support/test_service.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "mojo/public/cpp/system/platform_handle.h"

namespace mojo {
namespace {

using test::TestRecord;

// Offsets in the bytes of an Echo request: the header, the parameter struct,
// then the record.
constexpr size_t kParams = 32;
// The parameter struct takes 16 bytes, a header of 8 and one reference, which puts the record at
// 48. The reference at 40 therefore holds 8.
constexpr size_t kRecord = kParams + 16;

// Copies the bytes, so `offset` need not suit T's alignment. There is no bounds check: the whole
// value must fit inside `bytes`.
template <typename T>
void WriteAt(std::vector<uint8_t>& bytes, size_t offset, T value) {
  memcpy(bytes.data() + offset, &value, sizeof(T));
}

template <typename T>
T ReadAt(const std::vector<uint8_t>& bytes, size_t offset) {
  T value;
  memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// Absolute position of what the reference at `field` points to.
size_t Target(const std::vector<uint8_t>& bytes, size_t field) {
  // References are relative to their own field: the one at 40 holding 8 leads to 48. This gives a
  // usable position just for non-null references, since zero would lead back to the field.
  return field + ReadAt<uint64_t>(bytes, field);
}

// A message taken apart, so that its bytes can be changed before they are written to a pipe.
struct WireMessage {
  std::vector<uint8_t> bytes;
  std::vector<ScopedHandle> handles;
};

WireMessage FromMessage(Message message) {
  WireMessage wire;
  wire.handles = message.TakeHandles();
  wire.bytes = message.TakeData();
  return wire;
}

WireMessage ValidEcho() {
  // The name and both lists have content, so the cases below find real targets behind these
  // references.
  TestRecord record;
  record.name = "name";
  record.tags = {"tag"};
  record.numbers = {7};
  return FromMessage(test::BuildEchoRequestForTesting(std::move(record)));
}

// Works for requests whose one parameter is a handle. The struct is filled directly, so a case can
// send an empty handle or one of the wrong kind.
WireMessage HandleRequest(uint32_t name, uint32_t flags, ScopedHandle handle) {
  Message message(name, flags);
  internal::Serializer serializer(&message);
  auto params =
      serializer
          .AllocateStruct<test::internal::TestService_Handle_Params_Data>();
  params->handle = serializer.AttachHandle(std::move(handle));
  return FromMessage(std::move(message));
}

ScopedHandle PlainPipeEnd() {
  int fds[2];
  EXPECT_EQ(0, pipe2(fds, O_CLOEXEC));
  // One end is enough: what matters is an open descriptor that is not a message pipe end.
  close(fds[1]);
  return WrapPlatformFile(base::ScopedFD(fds[0]));
}

struct BadMessageCase {
  const char* description;
  std::function<WireMessage()> build;
  const char* expected_error;
};

// The edits rely on the record's layout: the handle at 20, then the references to name, tags and
// numbers at 24, 32 and 40. A change to TestRecord that moves these fields must be followed here.
// Cases alter one thing where they can, so that an earlier check does not answer for the one
// meant.
std::vector<BadMessageCase> BadMessageCases() {
  return {
      {"header cut short",
       [] {
         WireMessage wire = ValidEcho();
         // Shorter than the 32-byte header.
         wire.bytes.resize(20);
         return wire;
       },
       "VALIDATION_ERROR_MESSAGE_HEADER_INVALID"},
      {"record cut short",
       [] {
         WireMessage wire = ValidEcho();
         // Ends right before the numbers reference at offset 40, so the record's fields no longer
         // fit.
         wire.bytes.resize(kRecord + 40);
         return wire;
       },
       "VALIDATION_ERROR_ILLEGAL_MEMORY_RANGE"},
      {"reference outside the message",
       [] {
         WireMessage wire = ValidEcho();
         // A multiple of 8, so alignment is fine and the range check has to catch it.
         WriteAt<uint64_t>(wire.bytes, kParams + 8, 1 << 20);
         return wire;
       },
       "VALIDATION_ERROR_ILLEGAL_MEMORY_RANGE"},
      {"reference far past the end of any buffer",
       [] {
         WireMessage wire = ValidEcho();
         // Still aligned, but so large that a check must cope with the size of the number as well
         // as with the end of the buffer.
         WriteAt<uint64_t>(wire.bytes, kParams + 8, uint64_t{1} << 62);
         return wire;
       },
       "VALIDATION_ERROR_ILLEGAL_MEMORY_RANGE"},
      {"misaligned reference",
       [] {
         WireMessage wire = ValidEcho();
         // 40 + 12 = 52 lies inside the message but is not a multiple of 8.
         WriteAt<uint64_t>(wire.bytes, kParams + 8, 12);
         return wire;
       },
       "VALIDATION_ERROR_MISALIGNED_OBJECT"},
      {"reference pointing backwards",
       [] {
         // Stored unsigned, -24 is 2^64 - 24; added to the field at 72 it wraps round to 48. That
         // place is aligned and inside the message, so the direction is the one thing wrong.
         WireMessage wire = ValidEcho();
         // From the name field back to the start of the record.
         WriteAt<uint64_t>(wire.bytes, kRecord + 24,
                           static_cast<uint64_t>(-24));
         return wire;
       },
       "VALIDATION_ERROR_ILLEGAL_POINTER"},
      {"reference into an object already read",
       [] {
         WireMessage wire = ValidEcho();
         // numbers pointed at the tags array, which comes before it.
         const size_t tags = Target(wire.bytes, kRecord + 32);
         // The distance is positive and aligned, but the tags were claimed when the previous field
         // was checked, and claimed bytes cannot be claimed again.
         WriteAt<uint64_t>(wire.bytes, kRecord + 40, tags - (kRecord + 40));
         return wire;
       },
       "VALIDATION_ERROR_ILLEGAL_MEMORY_RANGE"},
      {"array count larger than its bytes",
       [] {
         WireMessage wire = ValidEcho();
         const size_t numbers = Target(wire.bytes, kRecord + 40);
         // The count sits 4 bytes into the array header. 100 numbers need 8 + 400 = 408 bytes,
         // while the byte size in front of it still covers one number.
         WriteAt<uint32_t>(wire.bytes, numbers + 4, 100);
         return wire;
       },
       "VALIDATION_ERROR_UNEXPECTED_ARRAY_HEADER"},
      {"array larger than the message",
       [] {
         WireMessage wire = ValidEcho();
         const size_t numbers = Target(wire.bytes, kRecord + 40);
         // Byte size and count are changed together, 4008 bytes for 1000 numbers, so the header
         // agrees with itself and the failure comes from the end of the message.
         WriteAt<uint32_t>(wire.bytes, numbers, 8 + 4 * 1000);
         WriteAt<uint32_t>(wire.bytes, numbers + 4, 1000);
         return wire;
       },
       "VALIDATION_ERROR_ILLEGAL_MEMORY_RANGE"},
      {"struct smaller than its fields",
       [] {
         WireMessage wire = ValidEcho();
         // The first word of a struct is its size; 16 is too small for a record whose last
         // reference starts at 40.
         WriteAt<uint32_t>(wire.bytes, kRecord, 16);
         return wire;
       },
       "VALIDATION_ERROR_UNEXPECTED_STRUCT_HEADER"},
      {"unknown message id",
       [] {
         WireMessage wire = ValidEcho();
         WriteAt<uint32_t>(wire.bytes, offsetof(internal::MessageHeader, name),
                           0x7777);
         return wire;
       },
       "VALIDATION_ERROR_MESSAGE_HEADER_UNKNOWN_METHOD"},
      {"request with a reply sent without the expects-response flag",
       [] {
         WireMessage wire = ValidEcho();
         // Clears the flag that the Echo fixture carries; without it no reply could be sent back.
         WriteAt<uint32_t>(wire.bytes, offsetof(internal::MessageHeader, flags),
                           0);
         return wire;
       },
       "VALIDATION_ERROR_MESSAGE_HEADER_INVALID_FLAGS"},
      {"request without a reply sent with the expects-response flag",
       [] {
         // The opposite mismatch needs a method without a reply, hence Notify instead of the Echo
         // fixture.
         WireMessage wire = FromMessage(test::BuildNotifyRequestForTesting(1));
         WriteAt<uint32_t>(wire.bytes, offsetof(internal::MessageHeader, flags),
                           kMessageExpectsResponse);
         return wire;
       },
       "VALIDATION_ERROR_MESSAGE_HEADER_INVALID_FLAGS"},
      {"handle index beyond the handles sent",
       [] {
         WireMessage wire = ValidEcho();
         // The fixture attaches no handle, so index 3 refers to nothing.
         WriteAt<uint32_t>(wire.bytes, kRecord + 20, 3);
         return wire;
       },
       "VALIDATION_ERROR_ILLEGAL_HANDLE"},
      {"null reference where one is required",
       [] {
         WireMessage wire = ValidEcho();
         // Zero is the null reference, and the name is a required field.
         WriteAt<uint64_t>(wire.bytes, kRecord + 24, 0);
         return wire;
       },
       "VALIDATION_ERROR_UNEXPECTED_NULL_POINTER"},
      {"no handle where one is required",
       [] {
         return HandleRequest(test::internal::kTestService_ReadFile_Name,
                              kMessageExpectsResponse, ScopedHandle());
       },
       "VALIDATION_ERROR_UNEXPECTED_INVALID_HANDLE"},
      {"a file where a pipe end is required",
       [] {
         // The index is valid and passes validation; the kind of handle is found out while the
         // parameters are read, hence the different error.
         return HandleRequest(test::internal::kTestService_BindReceiver_Name, 0,
                              PlainPipeEnd());
       },
       "VALIDATION_ERROR_DESERIALIZATION_FAILED"},
  };
}

TEST(MojoValidationTest, MalformedMessagesAreRejectedAndClose) {
  base::test::SingleThreadTaskEnvironment environment;
  for (BadMessageCase& bad : BadMessageCases()) {
    SCOPED_TRACE(bad.description);
    // A new observer, service and pipe for each case, so that reports and recorded calls cannot
    // carry over.
    test::BadMessageObserver observer;
    test::RecordingTestService service;
    MessagePipe pipe;
    service.Bind(PendingReceiver<test::TestService>(std::move(pipe.handle1)));
    bool receiver_disconnected = false;
    service.receiver().set_disconnect_handler(base::BindOnce(
        [](bool* flag) { *flag = true; }, &receiver_disconnected));

    WireMessage wire = bad.build();
    // Written raw, because the bytes must reach the receiver exactly as damaged.
    ASSERT_EQ(MOJO_RESULT_OK,
              WriteMessageRaw(pipe.handle0.get(), wire.bytes.data(),
                              wire.bytes.size(), std::move(wire.handles)));

    base::RunLoop loop;
    // Takes over the sending end after the write, just to notice when the receiver closes its
    // side.
    Connector sender(std::move(pipe.handle0), Connector::SINGLE_THREADED_SEND);
    sender.set_connection_error_handler(loop.QuitClosure());
    ASSERT_TRUE(test::RunWithHangGuard(loop)) << "the sender saw no disconnect";

    // Exactly one report; an ASSERT because the next line reads the first entry.
    ASSERT_EQ(1u, observer.errors().size());
    EXPECT_NE(std::string::npos, observer.errors()[0].find(bad.expected_error))
        << observer.errors()[0];
    // The refusal must come before the implementation is called, not halfway through.
    EXPECT_TRUE(service.echoed_names().empty());
    EXPECT_TRUE(receiver_disconnected);
  }
}

TEST(MojoValidationTest, UnmodifiedFixturesAreValid) {
  // The bad messages above are built from these.
  MessagePipe pipe;
  // The second fixture is the BindReceiver request with a real pipe end, the counterpart of the
  // case that sends a plain file.
  WireMessage fixtures[] = {
      ValidEcho(),
      HandleRequest(test::internal::kTestService_BindReceiver_Name, 0,
                    ScopedHandle::From(std::move(pipe.handle0)))};
  for (WireMessage& wire : fixtures) {
    std::string error;
    // Two stages, as on the receiving side: the header is checked while the message is created,
    // the payload by ValidateRequest_.
    Message message = Message::CreateFromReceivedData(
        std::move(wire.bytes), std::move(wire.handles), &error);
    ASSERT_FALSE(message.IsNull()) << error;
    internal::ValidationContext context(
        message.payload(), message.payload_num_bytes(),
        message.handles().size(), &message, test::TestService::Name_);
    EXPECT_TRUE(test::TestService::ValidateRequest_(&message, &context))
        << context.ErrorString();
  }
}

// A self-referential struct to nest references deeply.
struct Chain_Data {
  internal::StructHeader header;
  internal::Pointer<Chain_Data> next;
  static bool Validate(const void* data, internal::ValidationContext* context) {
    if (!internal::ValidateStructHeaderAndClaimMemory(data, sizeof(Chain_Data),
                                                      context)) {
      return false;
    }
    // A null `next` is allowed and ends the chain. Otherwise ValidateStruct goes one level deeper
    // and comes back to this function for the next link.
    return internal::ValidateStruct(static_cast<const Chain_Data*>(data)->next,
                                    true, "next", context);
  }
};

// Builds `links` structs joined by `links` - 1 references and returns the error found, if any.
internal::ValidationError ValidateChain(int links) {
  Message message(1, 0);
  internal::Serializer serializer(&message);
  auto previous = serializer.AllocateStruct<Chain_Data>();
  for (int i = 1; i < links; ++i) {
    auto link = serializer.AllocateStruct<Chain_Data>();
    // The new link is allocated behind the previous one, so the reference points forward as
    // validation requires.
    previous->next.Set(link.data());
    previous = link;
  }
  internal::ValidationContext context(message.payload(),
                                      message.payload_num_bytes(), 0);
  const bool valid = Chain_Data::Validate(message.payload(), &context);
  // The result and the recorded error must tell the same story: a failure without an error, or the
  // reverse, is itself a fault.
  EXPECT_EQ(valid, context.error() == internal::VALIDATION_ERROR_NONE);
  return context.error();
}

TEST(MojoValidationTest, NestingDepthIsLimited) {
  // The first struct is validated directly and adds no depth, so kMaxValidationDepth + 1 structs
  // follow exactly kMaxValidationDepth references. One more struct goes over the limit.
  EXPECT_EQ(internal::VALIDATION_ERROR_NONE,
            ValidateChain(internal::kMaxValidationDepth + 1));
  EXPECT_EQ(internal::VALIDATION_ERROR_MAX_RECURSION_DEPTH,
            ValidateChain(internal::kMaxValidationDepth + 2));
}

TEST(MojoValidationTest, HandlesMustBeClaimedInOrderAndOnce) {
  // No payload is needed, since handle claims depend on the handle count alone; 3 handles give the
  // indexes 0 to 2.
  internal::ValidationContext context(nullptr, 0, 3);
  // Skipping index 0 is accepted, but it cannot be claimed afterwards: a claim has to be higher
  // than the last one.
  EXPECT_TRUE(context.ClaimHandle(internal::Handle_Data{1}));
  EXPECT_FALSE(context.ClaimHandle(internal::Handle_Data{1}));
  EXPECT_FALSE(context.ClaimHandle(internal::Handle_Data{0}));
  EXPECT_TRUE(context.ClaimHandle(internal::Handle_Data{2}));
  // Higher than the last claim, but one past the final index.
  EXPECT_FALSE(context.ClaimHandle(internal::Handle_Data{3}));
  // "No handle" is not a claim.
  EXPECT_TRUE(context.ClaimHandle(internal::Handle_Data{}));
}

}  // namespace
}  // namespace mojo

/*
 * Checks the wire format from two sides: by reading a built request's bytes at fixed offsets, and
 * by passing a request through a real message pipe and reading it back. Both start from a
 * TestRecord given to BuildEchoRequestForTesting. The round trips follow the receiver's order:
 * wrap the received bytes and handles in a Message, validate the payload with a ValidationContext,
 * and only then cast it and deserialize, since the readers rely on validated input.
 */
#include "mojo/public/cpp/bindings/lib/serialization.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/test_support/test_service.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "mojo/public/cpp/system/platform_handle.h"

namespace mojo {
namespace {

using test::Point;
using test::TestRecord;

// Copies the value out, so the address needs no particular alignment for T. The offset counts from
// the payload, after the message header, and is not checked against the payload size.
template <typename T>
T ReadAt(const Message& message, size_t payload_offset) {
  T value;
  memcpy(&value, message.payload() + payload_offset, sizeof(T));
  return value;
}

ino_t InodeOf(int fd) {
  struct stat info;
  EXPECT_EQ(0, fstat(fd, &info));
  return info.st_ino;
}

// Leaves file unset, so a test that wants a handle adds one itself. The layout test depends on
// these values: the five letters of the name give 13 bytes plus 3 of padding, and the empty second
// tag gives a header with no elements.
TestRecord MakeRecord() {
  TestRecord record;
  record.value = -5;
  record.flag = true;
  record.name = "alpha";
  record.tags = {"x", "", "yz"};
  record.numbers = {1, -2, 3};
  record.origin = Point{4, 5};
  record.path = {Point{1, 2}, Point{3, 4}};
  return record;
}

// Sends the message's bytes and handles through a real pipe and wraps what
// arrives, as the receiving side does.
Message SendThroughPipe(Message message) {
  MessagePipe pipe;
  std::vector<ScopedHandle> handles = message.TakeHandles();
  std::vector<uint8_t> bytes = message.TakeData();
  // EXPECT rather than ASSERT, because the fatal macros return without a value and this function
  // has to return a Message.
  EXPECT_EQ(MOJO_RESULT_OK, WriteMessageRaw(pipe.handle0.get(), bytes.data(),
                                            bytes.size(), std::move(handles)));
  std::vector<ScopedHandle> received_handles;
  EXPECT_EQ(MOJO_RESULT_OK,
            ReadMessageRaw(pipe.handle1.get(), &bytes, &received_handles));
  std::string error;
  return Message::CreateFromReceivedData(std::move(bytes),
                                         std::move(received_handles), &error);
}

TEST(MojoSerializationTest, RecordRoundTripsThroughAPipe) {
  TestRecord record = MakeRecord();
  base::ScopedFD file = test::CreateFileWithContents("payload");
  // Taken before the file moves into the record. The descriptor that comes out of the pipe may
  // have another number, so the inode is what identifies the file.
  const ino_t inode = InodeOf(file.get());
  record.file = WrapPlatformFile(std::move(file));

  Message received =
      SendThroughPipe(test::BuildEchoRequestForTesting(std::move(record)));
  ASSERT_FALSE(received.IsNull());
  ASSERT_EQ(1u, received.handles().size());

  // The context covers the payload only, which begins with the parameter struct; the handle count
  // is the bound for the encoded indices.
  internal::ValidationContext context(
      received.payload(), received.payload_num_bytes(),
      received.handles().size(), &received, test::TestService::Name_);
  ASSERT_TRUE(test::TestService::ValidateRequest_(&received, &context))
      << context.ErrorString();

  const auto* params =
      reinterpret_cast<const test::internal::TestService_Record_Params_Data*>(
          received.payload());
  TestRecord out;
  ASSERT_TRUE(test::internal::DeserializeTestRecord(params->record.Get(),
                                                    &received, &out));
  EXPECT_EQ(-5, out.value);
  EXPECT_TRUE(out.flag);
  EXPECT_EQ("alpha", out.name);
  EXPECT_EQ((std::vector<std::string>{"x", "", "yz"}), out.tags);
  EXPECT_EQ((std::vector<int32_t>{1, -2, 3}), out.numbers);
  ASSERT_TRUE(out.origin.has_value());
  EXPECT_EQ((Point{4, 5}), *out.origin);
  EXPECT_EQ((std::vector<Point>{{1, 2}, {3, 4}}), out.path);
  ASSERT_TRUE(out.file.is_valid());
  EXPECT_EQ(inode, InodeOf(out.file.get().value()));

  // A handle index can be taken only once.
  EXPECT_FALSE(
      internal::TakeHandle(&received, internal::Handle_Data{0}).is_valid());
}

TEST(MojoSerializationTest, LayoutFollowsTheWireRules) {
  TestRecord input = MakeRecord();
  // Sets up the null nested struct; the record's file is already unset, which gives the encoded
  // invalid handle below.
  input.origin.reset();
  Message message = test::BuildEchoRequestForTesting(std::move(input));

  const internal::MessageHeader* header = message.header();
  EXPECT_EQ(32u, header->num_bytes);
  EXPECT_EQ(1u, header->version);
  EXPECT_EQ(test::internal::kTestService_Echo_Name, header->name);
  EXPECT_EQ(kMessageExpectsResponse, header->flags);
  // No handle: encoded as the invalid index, nothing attached.
  EXPECT_TRUE(message.handles().empty());

  // Parameter struct: 16 bytes, its reference relative to the field itself.
  EXPECT_EQ(16u, ReadAt<uint32_t>(message, 0));
  EXPECT_EQ(0u, ReadAt<uint32_t>(message, 4));
  // The field sits at payload offset 8, so 8 + 8 = 16 is where the record starts.
  EXPECT_EQ(8u, ReadAt<uint64_t>(message, 8));

  // The record right after it.
  const size_t record = 16;
  EXPECT_EQ(64u, ReadAt<uint32_t>(message, record));
  // Compared as 64 unsigned bits: -5 must be sign-extended to fill all eight bytes.
  EXPECT_EQ(static_cast<uint64_t>(-5), ReadAt<uint64_t>(message, record + 8));
  EXPECT_EQ(1u, ReadAt<uint8_t>(message, record + 16));
  EXPECT_EQ(internal::kEncodedInvalidHandleValue,
            ReadAt<uint32_t>(message, record + 20));
  // A null nested struct is offset 0.
  EXPECT_EQ(0u, ReadAt<uint64_t>(message, record + 48));

  // The name follows the record: from the field at record+24 to record+64.
  EXPECT_EQ(40u, ReadAt<uint64_t>(message, record + 24));
  const size_t name = record + 64;
  // The declared size is the header plus the letters, 13 bytes; the object still takes up 16,
  // which is why tags starts at name + 16.
  EXPECT_EQ(8u + 5u, ReadAt<uint32_t>(message, name));
  EXPECT_EQ(5u, ReadAt<uint32_t>(message, name + 4));
  EXPECT_EQ(0, memcmp(message.payload() + name + 8, "alpha", 5));
  // Padding to the next 8-byte boundary is zero.
  EXPECT_EQ(0u, ReadAt<uint8_t>(message, name + 13));

  // tags: an array of three references; its second string is empty, a
  // header with no bytes rather than a null reference.
  const size_t tags = record + 32 + ReadAt<uint64_t>(message, record + 32);
  EXPECT_EQ(name + 16, tags);
  EXPECT_EQ(8u + 3u * 8u, ReadAt<uint32_t>(message, tags));
  EXPECT_EQ(3u, ReadAt<uint32_t>(message, tags + 4));
  // Elements begin at tags + 8 and take 8 bytes each, so the second reference is at tags + 16, and
  // its offset counts from there, not from the start of the array.
  const size_t second_tag = tags + 16 + ReadAt<uint64_t>(message, tags + 16);
  EXPECT_EQ(8u, ReadAt<uint32_t>(message, second_tag));
  EXPECT_EQ(0u, ReadAt<uint32_t>(message, second_tag + 4));

  // numbers: header size counts the elements, not the padding.
  const size_t numbers = record + 40 + ReadAt<uint64_t>(message, record + 40);
  EXPECT_EQ(8u + 3u * 4u, ReadAt<uint32_t>(message, numbers));
  EXPECT_EQ(3u, ReadAt<uint32_t>(message, numbers + 4));
  // Element 1 is 8 + 1 * 4 = 12 bytes into the array.
  EXPECT_EQ(-2, ReadAt<int32_t>(message, numbers + 12));
  EXPECT_EQ(0u, numbers % 8);

  // Everything is 8-byte aligned and the message ends on a boundary.
  EXPECT_EQ(0u, message.data_num_bytes() % 8);
}

// The file and origin stay unset and must come back so; the empty name, tags and path are values,
// not absences, and must still pass validation.
TEST(MojoSerializationTest, NullablePartsRoundTripAsAbsent) {
  TestRecord record;
  record.name = "";
  Message received =
      SendThroughPipe(test::BuildEchoRequestForTesting(std::move(record)));
  internal::ValidationContext context(
      received.payload(), received.payload_num_bytes(),
      received.handles().size(), &received, test::TestService::Name_);
  ASSERT_TRUE(test::TestService::ValidateRequest_(&received, &context))
      << context.ErrorString();
  const auto* params =
      reinterpret_cast<const test::internal::TestService_Record_Params_Data*>(
          received.payload());
  TestRecord out;
  ASSERT_TRUE(test::internal::DeserializeTestRecord(params->record.Get(),
                                                    &received, &out));
  EXPECT_FALSE(out.file.is_valid());
  EXPECT_FALSE(out.origin.has_value());
  EXPECT_TRUE(out.name.empty());
  EXPECT_TRUE(out.tags.empty());
  EXPECT_TRUE(out.path.empty());
}

}  // namespace
}  // namespace mojo

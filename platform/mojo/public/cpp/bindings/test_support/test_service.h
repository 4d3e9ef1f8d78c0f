/*
 * Defines a small test interface in two forms: C++ values for callers and services, and the _Data
 * structs that fix how those values lie in a message. TestServiceProxy writes the values into the
 * structs and sends them through its receiver; TestServiceStub reads them at the other end and
 * calls the TestService set as its sink. Proxy and service share one abstract class, so a caller
 * can use either in the same way. A payload has to pass its struct's Validate before it is read,
 * because reading is a plain cast.
 */
#ifndef MOJO_PUBLIC_CPP_BINDINGS_TEST_SUPPORT_TEST_SERVICE_H_
#define MOJO_PUBLIC_CPP_BINDINGS_TEST_SUPPORT_TEST_SERVICE_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/serialization.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/system/handle.h"

// A hand-written interface for the bindings' tests, covering what real
// interfaces use: scalars, strings, arrays, nested and nullable structs,
// handles, pipe ends, replies and a synchronous method.
//
//   interface mojo.test.TestService {
//     Notify(int32 value);
//     Echo(TestRecord record) => (TestRecord record);
//     [Sync] EchoSync(string text) => (string text);
//     ReadFile(handle file) => (bool ok, string contents);
//     BindReceiver(pending_receiver<TestService> receiver);
//     Quit(uint32 reason);
//   };

namespace mojo {
namespace test {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point& other) const {
    return x == other.x && y == other.y;
  }
};

struct TestRecord {
  TestRecord();
  // Declaring the move operations removes the copy ones, which suits a record that owns a file
  // handle. Pass it with std::move.
  TestRecord(TestRecord&&);
  TestRecord& operator=(TestRecord&&);
  ~TestRecord();

  int64_t value = 0;
  bool flag = false;
  ScopedHandle file;  // May be invalid.
  std::string name;
  std::vector<std::string> tags;
  std::vector<int32_t> numbers;
  std::optional<Point> origin;
  std::vector<Point> path;
};

namespace internal {

using mojo::internal::Array_Data;
using mojo::internal::Handle_Data;
using mojo::internal::Pointer;
using mojo::internal::String_Data;
using mojo::internal::StructHeader;
using mojo::internal::ValidationContext;

// The name stored in a message picks the case in the validators and the stub, so these values must
// differ from each other and be the same at both ends. They are separate from the method indices
// in failure reports, where Echo is 1.
inline constexpr uint32_t kTestService_Notify_Name = 0x1001;
inline constexpr uint32_t kTestService_Echo_Name = 0x1002;
inline constexpr uint32_t kTestService_EchoSync_Name = 0x1003;
inline constexpr uint32_t kTestService_ReadFile_Name = 0x1004;
inline constexpr uint32_t kTestService_BindReceiver_Name = 0x1005;
inline constexpr uint32_t kTestService_Quit_Name = 0x1006;

struct Point_Data {
  StructHeader header;
  int32_t x;
  int32_t y;
  static bool Validate(const void* data, ValidationContext* context);
};
// An 8-byte header plus 4 bytes each for x and y. Payloads are read by casting, so a change of
// size would change the message format; the asserts turn that into a build error.
static_assert(sizeof(Point_Data) == 16);

// After the 8-byte header, value is at 8, flag at 16 and file at 20, in the gap that flag would
// otherwise leave. Five 8-byte pointers follow at 24, 32, 40, 48 and 56, ending at 64.
struct TestRecord_Data {
  StructHeader header;
  int64_t value;
  uint8_t flag;
  // Three bytes after flag bring file to offset 20, a multiple of 4. Naming them makes the gap an
  // explicit part of the layout.
  uint8_t padding[3];
  Handle_Data file;
  Pointer<String_Data> name;
  Pointer<Array_Data<Pointer<String_Data>>> tags;
  Pointer<Array_Data<int32_t>> numbers;
  Pointer<Point_Data> origin;
  Pointer<Array_Data<Pointer<Point_Data>>> path;
  static bool Validate(const void* data, ValidationContext* context);
};
static_assert(sizeof(TestRecord_Data) == 64);
static_assert(offsetof(TestRecord_Data, file) == 20);
static_assert(offsetof(TestRecord_Data, name) == 24);
static_assert(offsetof(TestRecord_Data, path) == 56);

struct TestService_Notify_Params_Data {
  StructHeader header;
  int32_t value;
  // Fills the struct up to 16 bytes: 8 of header, 4 of value, 4 of padding.
  uint32_t padding;
  static bool Validate(const void* data, ValidationContext* context);
};

// Echo request and reply.
struct TestService_Record_Params_Data {
  StructHeader header;
  Pointer<TestRecord_Data> record;
  static bool Validate(const void* data, ValidationContext* context);
};

// EchoSync request and reply.
struct TestService_Text_Params_Data {
  StructHeader header;
  Pointer<String_Data> text;
  static bool Validate(const void* data, ValidationContext* context);
};

// ReadFile request and BindReceiver request.
struct TestService_Handle_Params_Data {
  StructHeader header;
  Handle_Data handle;
  // Brings the 4-byte handle up to the next multiple of 8, for 16 bytes in all.
  uint32_t padding;
  static bool Validate(const void* data, ValidationContext* context);
};

struct TestService_ReadFile_ResponseParams_Data {
  StructHeader header;
  uint8_t ok;
  // With ok at offset 8, seven bytes of padding put contents at 16, the 8-byte boundary its
  // pointer needs.
  uint8_t padding[7];
  Pointer<String_Data> contents;
  static bool Validate(const void* data, ValidationContext* context);
};

struct TestService_Quit_Params_Data {
  StructHeader header;
  uint32_t reason;
  uint32_t padding;
  static bool Validate(const void* data, ValidationContext* context);
};

mojo::internal::Fragment<TestRecord_Data> SerializeTestRecord(
    TestRecord record,
    mojo::internal::Serializer* serializer);
// False when a value does not convert (here: a file index already used).
bool DeserializeTestRecord(const TestRecord_Data* data,
                           Message* message,
                           TestRecord* out);

}  // namespace internal

class TestServiceProxy;
class TestServiceStub;

// A service derives from this to do the work, and the proxy derives from it to send messages.
// Methods with a reply take a callback that can run only once, and the service may keep it and
// answer later.
class TestService {
 public:
  static constexpr char Name_[] = "mojo.test.TestService";
  static constexpr uint32_t Version_ = 0;
  using Proxy_ = TestServiceProxy;
  using Stub_ = TestServiceStub;
  static bool ValidateRequest_(Message* message,
                               mojo::internal::ValidationContext* context);
  static bool ValidateResponse_(Message* message,
                                mojo::internal::ValidationContext* context);

  using EchoCallback = base::OnceCallback<void(TestRecord record)>;
  using EchoSyncCallback = base::OnceCallback<void(const std::string& text)>;
  using ReadFileCallback =
      base::OnceCallback<void(bool ok, const std::string& contents)>;

  virtual ~TestService() = default;

  virtual void Notify(int32_t value) = 0;
  virtual void Echo(TestRecord record, EchoCallback callback) = 0;
  // The blocking form, for callers; false when the pipe closed first.
  virtual bool EchoSync(const std::string& text, std::string* out_text);
  virtual void EchoSync(const std::string& text, EchoSyncCallback callback) = 0;
  virtual void ReadFile(ScopedHandle file, ReadFileCallback callback) = 0;
  virtual void BindReceiver(PendingReceiver<TestService> receiver) = 0;
  virtual void Quit(uint32_t reason) = 0;
};

class TestServiceProxy : public TestService {
 public:
  explicit TestServiceProxy(MessageReceiverWithResponder* receiver);

  void Notify(int32_t value) override;
  void Echo(TestRecord record, EchoCallback callback) override;
  // Both EchoSync overloads are declared here, since in C++ overriding just one would hide the
  // other from callers using the proxy type.
  bool EchoSync(const std::string& text, std::string* out_text) override;
  void EchoSync(const std::string& text, EchoSyncCallback callback) override;
  void ReadFile(ScopedHandle file, ReadFileCallback callback) override;
  void BindReceiver(PendingReceiver<TestService> receiver) override;
  void Quit(uint32_t reason) override;

 private:
  // Borrowed, not owned: the receiver must outlive the proxy, which uses it in every call without
  // a null test.
  MessageReceiverWithResponder* const receiver_;
};

class TestServiceStub : public MessageReceiverWithResponderStatus {
 public:
  TestServiceStub() = default;
  // The stub does not own the sink, which must stay alive while messages can arrive. Without a
  // sink, or after passing null, both Accept methods return false.
  void set_sink(TestService* sink) { sink_ = sink; }
  TestService* sink() const { return sink_; }

  bool Accept(Message* message) override;
  bool AcceptWithResponder(
      Message* message,
      std::unique_ptr<MessageReceiverWithStatus> responder) override;

 private:
  TestService* sink_ = nullptr;
};

// A valid, serialized request of each kind, for tests that corrupt bytes.
Message BuildEchoRequestForTesting(TestRecord record);
Message BuildNotifyRequestForTesting(int32_t value);

}  // namespace test
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_TEST_SUPPORT_TEST_SERVICE_H_

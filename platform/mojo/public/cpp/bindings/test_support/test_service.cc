/*
 * Carries TestService calls over messages in both directions. The proxy packs its arguments into a
 * parameter struct and hands the message to its receiver; the stub reads that struct back and
 * calls its sink. For methods with a reply, the stub also gives the sink a callback that builds
 * the response and passes it to the responder. Proxy and stub cast payloads straight to the struct
 * types, so ValidateRequest_ or ValidateResponse_ must have accepted a message first. Handles
 * travel attached to the message and are moved out of it when read, so taking one can fail even
 * after validation.
 */
#include "mojo/public/cpp/bindings/test_support/test_service.h"

#include <utility>

#include "base/functional/bind.h"
#include "mojo/public/cpp/bindings/lib/response_forwarder.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/lib/validation_util.h"

namespace mojo {
namespace test {

namespace mi = mojo::internal;

TestRecord::TestRecord() = default;
TestRecord::TestRecord(TestRecord&&) = default;
TestRecord& TestRecord::operator=(TestRecord&&) = default;
TestRecord::~TestRecord() = default;

namespace internal {

// static
bool Point_Data::Validate(const void* data, ValidationContext* context) {
  // Two integers follow the header and any bit pattern is a valid int32, so the header and size
  // are all there is to check.
  return mi::ValidateStructHeaderAndClaimMemory(data, sizeof(Point_Data),
                                                context);
}

// static
bool TestRecord_Data::Validate(const void* data, ValidationContext* context) {
  // This comes before any field is read: the cast below only makes sense once the whole struct is
  // known to lie inside the message.
  if (!mi::ValidateStructHeaderAndClaimMemory(data, sizeof(TestRecord_Data),
                                              context)) {
    return false;
  }
  const auto* object = static_cast<const TestRecord_Data*>(data);
  // The bool after each field says whether it may be absent. It is true for file and origin,
  // matching the invalid handle and empty optional that TestRecord allows, and false for the rest,
  // which must be present even when they hold nothing. DeserializeTestRecord depends on this, as
  // it tests only file and origin before use. The checks run in the order in which
  // SerializeTestRecord attaches and allocates, so keep the two in step when adding a field.
  return mi::ValidateHandle(object->file, true, "file", context) &&
         mi::ValidateString(object->name, false, "name", context) &&
         mi::ValidateArray(object->tags, false, mi::ContainerValidateParams(),
                           "tags", context) &&
         mi::ValidateArray(object->numbers, false,
                           mi::ContainerValidateParams(), "numbers", context) &&
         mi::ValidateStruct(object->origin, true, "origin", context) &&
         mi::ValidateArray(object->path, false, mi::ContainerValidateParams(),
                           "path", context);
}

// static
bool TestService_Notify_Params_Data::Validate(const void* data,
                                              ValidationContext* context) {
  return mi::ValidateStructHeaderAndClaimMemory(
      data, sizeof(TestService_Notify_Params_Data), context);
}

// static
bool TestService_Record_Params_Data::Validate(const void* data,
                                              ValidationContext* context) {
  if (!mi::ValidateStructHeaderAndClaimMemory(
          data, sizeof(TestService_Record_Params_Data), context)) {
    return false;
  }
  // A null record is refused here, which lets both proxy and stub pass record.Get() to
  // DeserializeTestRecord without a null test.
  return mi::ValidateStruct(
      static_cast<const TestService_Record_Params_Data*>(data)->record, false,
      "record", context);
}

// static
bool TestService_Text_Params_Data::Validate(const void* data,
                                            ValidationContext* context) {
  if (!mi::ValidateStructHeaderAndClaimMemory(
          data, sizeof(TestService_Text_Params_Data), context)) {
    return false;
  }
  // Null is refused, so the code that reads this struct hands text.Get() to DeserializeString
  // untested.
  return mi::ValidateString(
      static_cast<const TestService_Text_Params_Data*>(data)->text, false,
      "text", context);
}

// static
bool TestService_Handle_Params_Data::Validate(const void* data,
                                              ValidationContext* context) {
  if (!mi::ValidateStructHeaderAndClaimMemory(
          data, sizeof(TestService_Handle_Params_Data), context)) {
    return false;
  }
  // A request must name a handle. Taking that handle out of the message can still fail later,
  // which is why the stub tests the result again.
  return mi::ValidateHandle(
      static_cast<const TestService_Handle_Params_Data*>(data)->handle, false,
      "handle", context);
}

// static
bool TestService_ReadFile_ResponseParams_Data::Validate(
    const void* data,
    ValidationContext* context) {
  if (!mi::ValidateStructHeaderAndClaimMemory(
          data, sizeof(TestService_ReadFile_ResponseParams_Data), context)) {
    return false;
  }
  // The ok byte needs no check because its reader looks at the low bit only. The contents must be
  // present even when ok is false; the sender serializes a string in both cases.
  return mi::ValidateString(
      static_cast<const TestService_ReadFile_ResponseParams_Data*>(data)
          ->contents,
      false, "contents", context);
}

// static
bool TestService_Quit_Params_Data::Validate(const void* data,
                                            ValidationContext* context) {
  return mi::ValidateStructHeaderAndClaimMemory(
      data, sizeof(TestService_Quit_Params_Data), context);
}

// Writes the record into the serializer's message and returns the root struct, which the caller
// links into its params. The record comes by value because its file handle is moved into the
// message. Strings and arrays are allocated separately and linked with Set, so the root struct
// keeps its fixed 64 bytes whatever the record holds.
mi::Fragment<TestRecord_Data> SerializeTestRecord(TestRecord record,
                                                  mi::Serializer* serializer) {
  auto data = serializer->AllocateStruct<TestRecord_Data>();
  data->value = record.value;
  data->flag = record.flag ? 1 : 0;
  // Ownership of the handle passes to the message here; the struct keeps only the Handle_Data by
  // which the reader finds it again.
  data->file = serializer->AttachHandle(std::move(record.file));
  auto name = serializer->SerializeString(record.name);
  data->name.Set(name.data());
  auto tags = serializer->SerializeStringArray(record.tags);
  data->tags.Set(tags.data());
  auto numbers = serializer->SerializeScalarArray<int32_t>(record.numbers);
  data->numbers.Set(numbers.data());
  // Without an origin the pointer is not set, and the reader takes a null pointer to mean that
  // there is none.
  if (record.origin) {
    auto origin = serializer->AllocateStruct<Point_Data>();
    origin->x = record.origin->x;
    origin->y = record.origin->y;
    data->origin.Set(origin.data());
  }
  // The array holds pointers rather than points, so a path of 3 points makes one array with 3
  // slots plus three 16-byte structs. An empty path still gets an array, of size 0, because the
  // validator does not accept a null path.
  auto path =
      serializer->AllocateArray<Pointer<Point_Data>>(record.path.size());
  for (size_t i = 0; i < record.path.size(); ++i) {
    auto point = serializer->AllocateStruct<Point_Data>();
    point->x = record.path[i].x;
    point->y = record.path[i].y;
    path->at(i).Set(point.data());
  }
  data->path.Set(path.data());
  return data;
}

// Expects data that TestRecord_Data::Validate has accepted, since name, tags, numbers and path are
// used without null tests. On failure value and flag are already written, so the caller should
// discard the record. Points are appended to out->path, so pass a fresh record, as both callers
// here do.
bool DeserializeTestRecord(const TestRecord_Data* data,
                           Message* message,
                           TestRecord* out) {
  out->value = data->value;
  // Only the low bit counts: bytes 1 and 3 read as true, 0 and 2 as false.
  out->flag = data->flag & 1;
  // An absent file is fine and leaves out->file as it was. If the message does name one, it must
  // yield a valid handle, or the whole record is refused.
  if (data->file.is_valid()) {
    out->file = mi::TakeHandle(message, data->file);
    if (!out->file.is_valid())
      return false;
  }
  out->name = mi::DeserializeString(data->name.Get());
  out->tags = mi::DeserializeStringArray(data->tags.Get());
  out->numbers = mi::DeserializeScalarArray(data->numbers.Get());
  // An absent origin stays std::nullopt, which keeps it distinct from a real point at 0, 0.
  if (const Point_Data* origin = data->origin.Get())
    out->origin = Point{origin->x, origin->y};
  const auto* path = data->path.Get();
  for (uint32_t i = 0; i < path->size(); ++i) {
    const Point_Data* point = path->at(i).Get();
    out->path.push_back(Point{point->x, point->y});
  }
  return true;
}

}  // namespace internal

namespace {

using namespace internal;

// Builds either side of an Echo exchange, as both use the same name and struct: the proxy passes
// kMessageExpectsResponse for the request, the stub kMessageIsResponse for the reply.
Message BuildEcho(uint32_t flags, TestRecord record) {
  Message message(kTestService_Echo_Name, flags);
  mi::Serializer serializer(&message);
  // The params struct is allocated before the record because readers cast the start of the payload
  // to it.
  auto params = serializer.AllocateStruct<TestService_Record_Params_Data>();
  auto data = SerializeTestRecord(std::move(record), &serializer);
  params->record.Set(data.data());
  return message;
}

// Serves all three EchoSync messages, which differ only in flags: the blocking request adds
// kMessageIsSync to kMessageExpectsResponse, the callback request leaves it out, and the stub's
// reply carries kMessageIsResponse.
Message BuildText(uint32_t flags, const std::string& text) {
  Message message(kTestService_EchoSync_Name, flags);
  mi::Serializer serializer(&message);
  auto params = serializer.AllocateStruct<TestService_Text_Params_Data>();
  auto data = serializer.SerializeString(text);
  params->text.Set(data.data());
  return message;
}

// Method indices, for deserialization failure reports.
constexpr uint32_t kEchoIndex = 1;
// Indices count from zero in interface order: Notify is 0, Echo 1, EchoSync 2, ReadFile 3. Only
// methods whose arguments can fail to convert need one here.
constexpr uint32_t kReadFileIndex = 3;
constexpr uint32_t kBindReceiverIndex = 4;

}  // namespace

// Lets a service implement just the callback form. This default leaves out_text untouched; the
// proxy overrides it with the call that waits.
bool TestService::EchoSync(const std::string& text, std::string* out_text) {
  return false;
}

// static
bool TestService::ValidateRequest_(Message* message,
                                   mi::ValidationContext* context) {
  // Each name fixes both the kind of request and the payload type. An Echo that asks for no reply,
  // or a Quit that asks for one, is refused by the first check, and && then skips the payload.
  switch (message->name()) {
    case kTestService_Notify_Name:
      return mi::ValidateMessageIsRequestWithoutResponse(message, context) &&
             mi::ValidateMessagePayload<TestService_Notify_Params_Data>(
                 message, context);
    case kTestService_Echo_Name:
      return mi::ValidateMessageIsRequestExpectingResponse(message, context) &&
             mi::ValidateMessagePayload<TestService_Record_Params_Data>(
                 message, context);
    case kTestService_EchoSync_Name:
      return mi::ValidateMessageIsRequestExpectingResponse(message, context) &&
             mi::ValidateMessagePayload<TestService_Text_Params_Data>(message,
                                                                      context);
    case kTestService_ReadFile_Name:
      return mi::ValidateMessageIsRequestExpectingResponse(message, context) &&
             mi::ValidateMessagePayload<TestService_Handle_Params_Data>(
                 message, context);
    case kTestService_BindReceiver_Name:
      return mi::ValidateMessageIsRequestWithoutResponse(message, context) &&
             mi::ValidateMessagePayload<TestService_Handle_Params_Data>(
                 message, context);
    case kTestService_Quit_Name:
      return mi::ValidateMessageIsRequestWithoutResponse(message, context) &&
             mi::ValidateMessagePayload<TestService_Quit_Params_Data>(message,
                                                                      context);
  }
  // Every case above returns, so only names that match none of the methods get here.
  return mi::ReportUnknownMethod(message, context);
}

// static
bool TestService::ValidateResponse_(Message* message,
                                    mi::ValidationContext* context) {
  if (!mi::ValidateMessageIsResponse(message, context))
    return false;
  // Only methods with a reply are listed. A response named Notify, BindReceiver or Quit is
  // therefore reported as an unknown method, although the same name is valid on a request.
  switch (message->name()) {
    case kTestService_Echo_Name:
      return mi::ValidateMessagePayload<TestService_Record_Params_Data>(
          message, context);
    case kTestService_EchoSync_Name:
      return mi::ValidateMessagePayload<TestService_Text_Params_Data>(message,
                                                                      context);
    case kTestService_ReadFile_Name:
      return mi::ValidateMessagePayload<
          TestService_ReadFile_ResponseParams_Data>(message, context);
  }
  return mi::ReportUnknownMethod(message, context);
}

TestServiceProxy::TestServiceProxy(MessageReceiverWithResponder* receiver)
    : receiver_(receiver) {}

// Shares its builder with the tests, so the bytes they corrupt are those a real call sends.
void TestServiceProxy::Notify(int32_t value) {
  Message message = BuildNotifyRequestForTesting(value);
  receiver_->Accept(&message);
}

// The record, with its file, is moved into the request. The callback lives in the responder and
// runs at most once; if the responder is destroyed without being run, the callback goes with it.
void TestServiceProxy::Echo(TestRecord record, EchoCallback callback) {
  Message message = BuildEcho(kMessageExpectsResponse, std::move(record));
  receiver_->AcceptWithResponder(
      &message,
      mi::MakeResponseForwarder(base::BindOnce(
          [](EchoCallback callback, Message* reply) {
            const auto* params =
                reinterpret_cast<const TestService_Record_Params_Data*>(
                    reply->payload());
            TestRecord record;
            // A reply can pass validation and still fail here, when its file handle cannot be
            // taken. The failure is reported as one in a response (last argument true, where the
            // stub passes false), and the caller's callback is dropped without running.
            if (!DeserializeTestRecord(params->record.Get(), reply, &record)) {
              mi::ReportDeserializationFailure(reply, TestService::Name_,
                                               kEchoIndex, true);
              return false;
            }
            std::move(callback).Run(std::move(record));
            return true;
          },
          std::move(callback))));
}

// The responder stores its result through raw pointers to this frame's replied and to out_text, so
// it must have run or been destroyed by the time AcceptWithResponder returns. If it never ran,
// replied is still false and out_text is unchanged.
bool TestServiceProxy::EchoSync(const std::string& text,
                                std::string* out_text) {
  Message message = BuildText(kMessageExpectsResponse | kMessageIsSync, text);
  bool replied = false;
  receiver_->AcceptWithResponder(
      &message, mi::MakeResponseForwarder(base::BindOnce(
                    [](bool* replied, std::string* out_text, Message* reply) {
                      const auto* params =
                          reinterpret_cast<const TestService_Text_Params_Data*>(
                              reply->payload());
                      *out_text = mi::DeserializeString(params->text.Get());
                      *replied = true;
                      return true;
                    },
                    &replied, out_text)));
  return replied;
}

// Sends the same request without the sync flag. The responder owns the callback and points to
// nothing on this stack, so the reply may come after this function has returned.
void TestServiceProxy::EchoSync(const std::string& text,
                                EchoSyncCallback callback) {
  Message message = BuildText(kMessageExpectsResponse, text);
  receiver_->AcceptWithResponder(
      &message,
      mi::MakeResponseForwarder(base::BindOnce(
          [](EchoSyncCallback callback, Message* reply) {
            const auto* params =
                reinterpret_cast<const TestService_Text_Params_Data*>(
                    reply->payload());
            std::move(callback).Run(mi::DeserializeString(params->text.Get()));
            return true;
          },
          std::move(callback))));
}

// Gives the file away: the handle moves into the message, and the reply brings back only the
// result and the text.
void TestServiceProxy::ReadFile(ScopedHandle file, ReadFileCallback callback) {
  Message message(kTestService_ReadFile_Name, kMessageExpectsResponse);
  mi::Serializer serializer(&message);
  auto params = serializer.AllocateStruct<TestService_Handle_Params_Data>();
  params->handle = serializer.AttachHandle(std::move(file));
  receiver_->AcceptWithResponder(
      &message, mi::MakeResponseForwarder(base::BindOnce(
                    [](ReadFileCallback callback, Message* reply) {
                      const auto* params = reinterpret_cast<
                          const TestService_ReadFile_ResponseParams_Data*>(
                          reply->payload());
                      // As with the record's flag, only the low bit of ok is read, so a byte of 2
                      // means false. The callback gets the contents either way.
                      std::move(callback).Run(
                          params->ok & 1,
                          mi::DeserializeString(params->contents.Get()));
                      return true;
                    },
                    std::move(callback))));
}

// The pipe end travels as an ordinary attached handle in the struct that ReadFile also uses. Flags
// of 0 ask for no reply, as ValidateRequest_ requires for this name.
void TestServiceProxy::BindReceiver(PendingReceiver<TestService> receiver) {
  Message message(kTestService_BindReceiver_Name, 0);
  mi::Serializer serializer(&message);
  auto params = serializer.AllocateStruct<TestService_Handle_Params_Data>();
  params->handle = serializer.AttachHandle(receiver.PassPipe());
  receiver_->Accept(&message);
}

void TestServiceProxy::Quit(uint32_t reason) {
  Message message(kTestService_Quit_Name, 0);
  mi::Serializer serializer(&message);
  auto params = serializer.AllocateStruct<TestService_Quit_Params_Data>();
  params->reason = reason;
  receiver_->Accept(&message);
}

// Handles the three methods without a reply. It returns false when no sink is set and for names it
// does not list, which include Echo, EchoSync and ReadFile, since those need a responder.
bool TestServiceStub::Accept(Message* message) {
  if (!sink_)
    return false;
  switch (message->name()) {
    case kTestService_Notify_Name: {
      const auto* params =
          reinterpret_cast<const TestService_Notify_Params_Data*>(
              message->payload());
      sink_->Notify(params->value);
      return true;
    }
    case kTestService_BindReceiver_Name: {
      const auto* params =
          reinterpret_cast<const TestService_Handle_Params_Data*>(
              message->payload());
      ScopedMessagePipeHandle pipe =
          mi::TakeMessagePipe(message, params->handle);
      // Tested before the sink is called, so the sink is never handed an invalid pipe.
      if (!pipe.is_valid()) {
        mi::ReportDeserializationFailure(message, TestService::Name_,
                                         kBindReceiverIndex, false);
        return false;
      }
      sink_->BindReceiver(PendingReceiver<TestService>(std::move(pipe)));
      return true;
    }
    case kTestService_Quit_Name: {
      const auto* params =
          reinterpret_cast<const TestService_Quit_Params_Data*>(
              message->payload());
      sink_->Quit(params->reason);
      return true;
    }
  }
  return false;
}

// Handles the three methods with a reply. The responder moves into the callback given to the sink,
// so the sink may answer after this call has returned. That callback can run only once, and if the
// sink drops it the responder is destroyed without a reply. The responder is likewise destroyed
// whenever this returns false.
bool TestServiceStub::AcceptWithResponder(
    Message* message,
    std::unique_ptr<MessageReceiverWithStatus> responder) {
  if (!sink_)
    return false;
  switch (message->name()) {
    case kTestService_Echo_Name: {
      const auto* params =
          reinterpret_cast<const TestService_Record_Params_Data*>(
              message->payload());
      TestRecord record;
      if (!DeserializeTestRecord(params->record.Get(), message, &record)) {
        mi::ReportDeserializationFailure(message, TestService::Name_,
                                         kEchoIndex, false);
        return false;
      }
      sink_->Echo(std::move(record),
                  base::BindOnce(
                      [](std::unique_ptr<MessageReceiverWithStatus> responder,
                         TestRecord reply) {
                        Message message =
                            BuildEcho(kMessageIsResponse, std::move(reply));
                        responder->Accept(&message);
                      },
                      std::move(responder)));
      // True means that the request reached the sink, not that a reply has been sent.
      return true;
    }
    case kTestService_EchoSync_Name: {
      const auto* params =
          reinterpret_cast<const TestService_Text_Params_Data*>(
              message->payload());
      sink_->EchoSync(
          mi::DeserializeString(params->text.Get()),
          base::BindOnce(
              [](std::unique_ptr<MessageReceiverWithStatus> responder,
                 const std::string& text) {
                Message message = BuildText(kMessageIsResponse, text);
                responder->Accept(&message);
              },
              std::move(responder)));
      return true;
    }
    case kTestService_ReadFile_Name: {
      const auto* params =
          reinterpret_cast<const TestService_Handle_Params_Data*>(
              message->payload());
      // Nothing here checks that the handle really is a file; that is left to the sink, which can
      // answer with ok set to false.
      ScopedHandle file = mi::TakeHandle(message, params->handle);
      if (!file.is_valid()) {
        mi::ReportDeserializationFailure(message, TestService::Name_,
                                         kReadFileIndex, false);
        return false;
      }
      sink_->ReadFile(
          std::move(file),
          base::BindOnce(
              [](std::unique_ptr<MessageReceiverWithStatus> responder, bool ok,
                 const std::string& contents) {
                // Built in place because this reply's struct differs from the request's, so there
                // is no builder to share.
                Message message(kTestService_ReadFile_Name, kMessageIsResponse);
                mi::Serializer serializer(&message);
                auto params = serializer.AllocateStruct<
                    TestService_ReadFile_ResponseParams_Data>();
                params->ok = ok ? 1 : 0;
                auto text = serializer.SerializeString(contents);
                params->contents.Set(text.data());
                responder->Accept(&message);
              },
              std::move(responder)));
      return true;
    }
  }
  return false;
}

// Uses the same flags as TestServiceProxy::Echo, so the result passes ValidateRequest_ as a
// request expecting a response.
Message BuildEchoRequestForTesting(TestRecord record) {
  return BuildEcho(kMessageExpectsResponse, std::move(record));
}

Message BuildNotifyRequestForTesting(int32_t value) {
  // Flags of 0 mark a request without a reply, the only form that ValidateRequest_ accepts for
  // Notify.
  Message message(kTestService_Notify_Name, 0);
  mi::Serializer serializer(&message);
  auto params = serializer.AllocateStruct<TestService_Notify_Params_Data>();
  params->value = value;
  return message;
}

}  // namespace test
}  // namespace mojo

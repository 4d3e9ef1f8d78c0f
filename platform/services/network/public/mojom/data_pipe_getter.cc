/*
 * Carries DataPipeGetter calls across a message pipe, with a proxy that writes the messages, a
 * stub that reads them and validators for both directions. Read() and Clone() each pass one
 * handle, so they share a parameter struct and BuildHandleMessage(); the message number tells
 * whether the handle is a data pipe or a message pipe. Read() expects a status and size and goes
 * through AcceptWithResponder(), while Clone() is one-way and goes through Accept(). The stub
 * casts the payload without checking its layout, so requests must pass ValidateRequest_() first.
 */
#include "services/network/public/mojom/data_pipe_getter.h"

#include <utility>

#include "base/functional/bind.h"
#include "mojo/public/cpp/bindings/lib/serialization.h"
#include "mojo/public/cpp/bindings/lib/validation_util.h"

namespace network {
namespace mojom {

namespace mi = mojo::internal;
using namespace internal;

namespace {

constexpr uint32_t kReadIndex = 0;
constexpr uint32_t kCloneIndex = 1;

// The flags must fit the method, since ValidateRequest_() checks them: kMessageExpectsResponse for
// Read(), 0 for Clone().
mojo::Message BuildHandleMessage(uint32_t name,
                                 uint32_t flags,
                                 mojo::ScopedHandle handle) {
  mojo::Message message(name, flags);
  mi::Serializer serializer(&message);
  auto params = serializer.AllocateStruct<DataPipeGetter_Handle_Params_Data>();
  params->handle = serializer.AttachHandle(std::move(handle));
  return message;
}

}  // namespace

// static
bool DataPipeGetter_Handle_Params_Data::Validate(
    const void* data,
    mi::ValidationContext* context) {
  // Checked first, so that the field read through the cast below lies in memory the message really
  // has.
  if (!mi::ValidateStructHeaderAndClaimMemory(
          data, sizeof(DataPipeGetter_Handle_Params_Data), context)) {
    return false;
  }
  return mi::ValidateHandle(
      static_cast<const DataPipeGetter_Handle_Params_Data*>(data)->handle,
      false, "handle", context);
}

// static
bool DataPipeGetter::ValidateRequest_(mojo::Message* message,
                                      mi::ValidationContext* context) {
  // Both cases check the same struct and differ in whether a reply is expected; a Read() sent
  // without that flag is refused.
  switch (message->name()) {
    case kDataPipeGetter_Read_Name:
      return mi::ValidateMessageIsRequestExpectingResponse(message, context) &&
             mi::ValidateMessagePayload<DataPipeGetter_Handle_Params_Data>(
                 message, context);
    case kDataPipeGetter_Clone_Name:
      return mi::ValidateMessageIsRequestWithoutResponse(message, context) &&
             mi::ValidateMessagePayload<DataPipeGetter_Handle_Params_Data>(
                 message, context);
  }
  return mi::ReportUnknownMethod(message, context);
}

// static
bool DataPipeGetter::ValidateResponse_(mojo::Message* message,
                                       mi::ValidationContext* context) {
  if (!mi::ValidateMessageIsResponse(message, context))
    return false;
  // Clone() has no response, so a reply bearing its number is reported as an unknown method.
  if (message->name() == kDataPipeGetter_Read_Name) {
    return mi::ValidateMessagePayload<StatusAndSize_ResponseParams_Data>(
        message, context);
  }
  return mi::ReportUnknownMethod(message, context);
}

DataPipeGetterProxy::DataPipeGetterProxy(
    mojo::MessageReceiverWithResponder* receiver)
    : receiver_(receiver) {}

void DataPipeGetterProxy::Read(mojo::ScopedDataPipeProducerHandle pipe,
                               ReadCallback callback) {
  mojo::Message message = BuildHandleMessage(
      kDataPipeGetter_Read_Name, mojo::kMessageExpectsResponse,
      mojo::ScopedHandle::From(std::move(pipe)));
  receiver_->AcceptWithResponder(
      &message, MakeStatusAndSizeForwarder(std::move(callback)));
}

void DataPipeGetterProxy::Clone(
    mojo::PendingReceiver<DataPipeGetter> receiver) {
  // PassPipe() takes the pipe out of the pending receiver, so the far end can bind it to an
  // implementation.
  mojo::Message message =
      BuildHandleMessage(kDataPipeGetter_Clone_Name, 0,
                         mojo::ScopedHandle::From(receiver.PassPipe()));
  receiver_->Accept(&message);
}

bool DataPipeGetterStub::Accept(mojo::Message* message) {
  // Read() is refused here, because without a responder its result would have nowhere to go.
  if (!sink_ || message->name() != kDataPipeGetter_Clone_Name)
    return false;
  const auto* params =
      reinterpret_cast<const DataPipeGetter_Handle_Params_Data*>(
          message->payload());
  // The handle is the receiving end of a new DataPipeGetter connection, hence a message pipe here
  // and a data pipe producer in AcceptWithResponder().
  mojo::ScopedMessagePipeHandle pipe =
      mi::TakeMessagePipe(message, params->handle);
  if (!pipe.is_valid()) {
    mi::ReportDeserializationFailure(message, DataPipeGetter::Name_,
                                     kCloneIndex, false);
    return false;
  }
  sink_->Clone(mojo::PendingReceiver<DataPipeGetter>(std::move(pipe)));
  return true;
}

bool DataPipeGetterStub::AcceptWithResponder(
    mojo::Message* message,
    std::unique_ptr<mojo::MessageReceiverWithStatus> responder) {
  if (!sink_ || message->name() != kDataPipeGetter_Read_Name)
    return false;
  const auto* params =
      reinterpret_cast<const DataPipeGetter_Handle_Params_Data*>(
          message->payload());
  mojo::ScopedHandle handle = mi::TakeHandle(message, params->handle);
  // The sink is not called with an invalid handle: the failure is reported under the index of
  // Read() and the message refused.
  if (!handle.is_valid()) {
    mi::ReportDeserializationFailure(message, DataPipeGetter::Name_, kReadIndex,
                                     false);
    return false;
  }
  // The pipe and the reply callback now belong to the sink, which may run the callback after this
  // method has returned.
  sink_->Read(mojo::ScopedDataPipeProducerHandle::From(std::move(handle)),
              MakeStatusAndSizeResponder(kDataPipeGetter_Read_Name,
                                         std::move(responder)));
  return true;
}

}  // namespace mojom
}  // namespace network

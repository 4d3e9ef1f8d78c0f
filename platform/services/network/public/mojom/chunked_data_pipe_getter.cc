/*
 * Carries ChunkedDataPipeGetter calls across a message pipe. The proxy turns each method into a
 * message with the method's number and parameter struct, and the stub takes such a message apart
 * and calls its sink. The static validators check a message's kind and payload; they must have
 * passed a request before the stub gets it, since the stub casts the payload without checking its
 * layout. GetSize() has a reply and StartReading() has none, which decides the flags, the
 * validator and the stub method used.
 */
#include "services/network/public/mojom/chunked_data_pipe_getter.h"

#include <utility>

#include "base/functional/bind.h"
#include "mojo/public/cpp/bindings/lib/serialization.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/lib/validation_util.h"

namespace network {
namespace mojom {

namespace mi = mojo::internal;
using namespace internal;

namespace {

constexpr uint32_t kStartReadingIndex = 1;

}  // namespace

// static
bool ChunkedDataPipeGetter_GetSize_Params_Data::Validate(
    const void* data,
    mi::ValidationContext* context) {
  // GetSize() has no arguments, so its struct is a bare header, but it is still sent and checked.
  return mi::ValidateStructHeaderAndClaimMemory(
      data, sizeof(ChunkedDataPipeGetter_GetSize_Params_Data), context);
}

// static
bool ChunkedDataPipeGetter_StartReading_Params_Data::Validate(
    const void* data,
    mi::ValidationContext* context) {
  // The header and size come first, because the cast below reads the handle field from memory that
  // must lie within the message.
  if (!mi::ValidateStructHeaderAndClaimMemory(
          data, sizeof(ChunkedDataPipeGetter_StartReading_Params_Data),
          context)) {
    return false;
  }
  return mi::ValidateHandle(
      static_cast<const ChunkedDataPipeGetter_StartReading_Params_Data*>(data)
          ->pipe,
      false, "pipe", context);
}

// static
bool ChunkedDataPipeGetter::ValidateRequest_(mojo::Message* message,
                                             mi::ValidationContext* context) {
  // The kind must fit the method: GetSize() expects a reply, StartReading() does not. With the
  // wrong kind, the && stops before the payload is looked at.
  switch (message->name()) {
    case kChunkedDataPipeGetter_GetSize_Name:
      return mi::ValidateMessageIsRequestExpectingResponse(message, context) &&
             mi::ValidateMessagePayload<
                 ChunkedDataPipeGetter_GetSize_Params_Data>(message, context);
    case kChunkedDataPipeGetter_StartReading_Name:
      return mi::ValidateMessageIsRequestWithoutResponse(message, context) &&
             mi::ValidateMessagePayload<
                 ChunkedDataPipeGetter_StartReading_Params_Data>(message,
                                                                 context);
  }
  return mi::ReportUnknownMethod(message, context);
}

// static
bool ChunkedDataPipeGetter::ValidateResponse_(mojo::Message* message,
                                              mi::ValidationContext* context) {
  if (!mi::ValidateMessageIsResponse(message, context))
    return false;
  // Only GetSize() is answered, so a response that carries the number of StartReading() ends as an
  // unknown method.
  if (message->name() == kChunkedDataPipeGetter_GetSize_Name) {
    return mi::ValidateMessagePayload<StatusAndSize_ResponseParams_Data>(
        message, context);
  }
  return mi::ReportUnknownMethod(message, context);
}

ChunkedDataPipeGetterProxy::ChunkedDataPipeGetterProxy(
    mojo::MessageReceiverWithResponder* receiver)
    : receiver_(receiver) {}

void ChunkedDataPipeGetterProxy::GetSize(GetSizeCallback callback) {
  mojo::Message message(kChunkedDataPipeGetter_GetSize_Name,
                        mojo::kMessageExpectsResponse);
  mi::Serializer serializer(&message);
  serializer.AllocateStruct<ChunkedDataPipeGetter_GetSize_Params_Data>();
  receiver_->AcceptWithResponder(
      &message, MakeStatusAndSizeForwarder(std::move(callback)));
}

void ChunkedDataPipeGetterProxy::StartReading(
    mojo::ScopedDataPipeProducerHandle pipe) {
  mojo::Message message(kChunkedDataPipeGetter_StartReading_Name, 0);
  mi::Serializer serializer(&message);
  auto params =
      serializer
          .AllocateStruct<ChunkedDataPipeGetter_StartReading_Params_Data>();
  // The handle itself travels with the message; the struct keeps a reference to it, which the stub
  // resolves with TakeHandle().
  params->pipe = serializer.AttachHandle(std::move(pipe));
  receiver_->Accept(&message);
}

bool ChunkedDataPipeGetterStub::Accept(mojo::Message* message) {
  // A GetSize() message is turned down here as well, as it needs a responder and this path has
  // none.
  if (!sink_ || message->name() != kChunkedDataPipeGetter_StartReading_Name)
    return false;
  const auto* params =
      reinterpret_cast<const ChunkedDataPipeGetter_StartReading_Params_Data*>(
          message->payload());
  mojo::ScopedHandle handle = mi::TakeHandle(message, params->pipe);
  // Reported and refused before the sink is called, so the implementation does not get an invalid
  // pipe from here.
  if (!handle.is_valid()) {
    mi::ReportDeserializationFailure(message, ChunkedDataPipeGetter::Name_,
                                     kStartReadingIndex, false);
    return false;
  }
  sink_->StartReading(
      mojo::ScopedDataPipeProducerHandle::From(std::move(handle)));
  return true;
}

bool ChunkedDataPipeGetterStub::AcceptWithResponder(
    mojo::Message* message,
    std::unique_ptr<mojo::MessageReceiverWithStatus> responder) {
  if (!sink_ || message->name() != kChunkedDataPipeGetter_GetSize_Name)
    return false;
  // The responder moves into the callback, so the sink may answer after this method has returned.
  sink_->GetSize(MakeStatusAndSizeResponder(kChunkedDataPipeGetter_GetSize_Name,
                                            std::move(responder)));
  return true;
}

}  // namespace mojom
}  // namespace network

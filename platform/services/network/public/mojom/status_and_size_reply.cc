/*
 * Carries a status and a size between two processes as one 24-byte struct. The implementing side
 * gets a callback that packs the two numbers into a reply for the responder; the calling side gets
 * a receiver that unpacks them into its own callback. Both ends meet only in that struct, so a
 * change to its layout changes the message format.
 */
#include "services/network/public/mojom/status_and_size_reply.h"

#include <utility>

#include "base/functional/bind.h"
#include "mojo/public/cpp/bindings/lib/response_forwarder.h"
#include "mojo/public/cpp/bindings/lib/serialization.h"
#include "mojo/public/cpp/bindings/lib/validation_util.h"

namespace network {
namespace mojom {
namespace internal {

namespace mi = mojo::internal;

// static
bool StatusAndSize_ResponseParams_Data::Validate(
    const void* data,
    mi::ValidationContext* context) {
  return mi::ValidateStructHeaderAndClaimMemory(
      data, sizeof(StatusAndSize_ResponseParams_Data), context);
}

std::unique_ptr<mojo::MessageReceiver> MakeStatusAndSizeForwarder(
    StatusAndSizeCallback callback) {
  return mi::MakeResponseForwarder(base::BindOnce(
      [](StatusAndSizeCallback callback, mojo::Message* reply) {
        // The cast takes the payload as it stands, so the message has to pass Validate before it
        // gets here.
        const auto* params =
            reinterpret_cast<const StatusAndSize_ResponseParams_Data*>(
                reply->payload());
        std::move(callback).Run(params->status, params->size);
        return true;
      },
      std::move(callback)));
}

StatusAndSizeCallback MakeStatusAndSizeResponder(
    uint32_t name,
    std::unique_ptr<mojo::MessageReceiverWithStatus> responder) {
  // A OnceCallback: the responder moves in and is used for one reply.
  return base::BindOnce(
      [](uint32_t name,
         std::unique_ptr<mojo::MessageReceiverWithStatus> responder,
         int32_t status, uint64_t size) {
        mojo::Message reply(name, mojo::kMessageIsResponse);
        mi::Serializer serializer(&reply);
        auto params =
            serializer.AllocateStruct<StatusAndSize_ResponseParams_Data>();
        params->status = status;
        params->size = size;
        responder->Accept(&reply);
      },
      name, std::move(responder));
}

}  // namespace internal
}  // namespace mojom
}  // namespace network

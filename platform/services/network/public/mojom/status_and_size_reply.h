#ifndef SERVICES_NETWORK_PUBLIC_MOJOM_STATUS_AND_SIZE_REPLY_H_
#define SERVICES_NETWORK_PUBLIC_MOJOM_STATUS_AND_SIZE_REPLY_H_

#include <stdint.h>

#include <memory>

#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/message.h"

// The reply `(int32 status, uint64 size)` that the body getters share
// (ChunkedDataPipeGetter.GetSize, DataPipeGetter.Read).

namespace network {
namespace mojom {
namespace internal {

struct StatusAndSize_ResponseParams_Data {
  mojo::internal::StructHeader header;
  int32_t status;
  uint32_t padding;
  uint64_t size;
  static bool Validate(const void* data,
                       mojo::internal::ValidationContext* context);
};
static_assert(sizeof(StatusAndSize_ResponseParams_Data) == 24);

using StatusAndSizeCallback =
    base::OnceCallback<void(int32_t status, uint64_t size)>;

// The calling side: decodes the reply into `callback`.
std::unique_ptr<mojo::MessageReceiver> MakeStatusAndSizeForwarder(
    StatusAndSizeCallback callback);

// The implementing side: a callback that sends the reply to message `name`
// through `responder`.
StatusAndSizeCallback MakeStatusAndSizeResponder(
    uint32_t name,
    std::unique_ptr<mojo::MessageReceiverWithStatus> responder);

}  // namespace internal
}  // namespace mojom
}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_MOJOM_STATUS_AND_SIZE_REPLY_H_

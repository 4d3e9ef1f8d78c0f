#ifndef MOJO_PUBLIC_CPP_BINDINGS_ASSOCIATED_RECEIVER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_ASSOCIATED_RECEIVER_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>

#include "base/check.h"
#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/interface_endpoint_client.h"
#include "mojo/public/cpp/bindings/lib/endpoint_client_holder.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/pending_associated_receiver.h"
#include "mojo/public/cpp/bindings/pending_associated_remote.h"

namespace mojo {

// The implementing end of an associated interface: like Receiver, on its
// channel's shared pipe and sequence. A message that fails validation, or
// that the implementation reports as bad, closes the whole channel.
template <typename Interface>
class AssociatedReceiver : public internal::ReceiverClientHolder {
 public:
  explicit AssociatedReceiver(Interface* impl) : impl_(impl) {
    stub_.set_sink(impl_);
  }
  AssociatedReceiver(Interface* impl,
                     PendingAssociatedReceiver<Interface> pending)
      : AssociatedReceiver(impl) {
    Bind(std::move(pending));
  }
  AssociatedReceiver(const AssociatedReceiver&) = delete;
  AssociatedReceiver& operator=(const AssociatedReceiver&) = delete;
  ~AssociatedReceiver() = default;

  void reset() { endpoint_client_.reset(); }
  void ResetWithReason(uint32_t custom_reason, const std::string& description) {
    CloseWithReason(custom_reason, description);
    reset();
  }

  // An invalid `pending` leaves this unbound.
  void Bind(PendingAssociatedReceiver<Interface> pending) {
    reset();
    if (!pending.is_valid())
      return;
    endpoint_client_ = std::make_unique<internal::InterfaceEndpointClient>(
        pending.PassHandle(), &stub_, Interface::Name_,
        &Interface::ValidateRequest_, nullptr);
  }

  // Binds to one end of a pair that needs no channel and returns the other
  // end (tests, in-process use).
  [[nodiscard]] PendingAssociatedRemote<Interface>
  BindNewEndpointAndPassDedicatedRemote() {
    PendingAssociatedReceiver<Interface> receiver;
    PendingAssociatedRemote<Interface> remote =
        receiver.InitWithNewEndpointOverDedicatedPipe();
    Bind(std::move(receiver));
    return remote;
  }

  [[nodiscard]] PendingAssociatedReceiver<Interface> Unbind() {
    if (!is_bound())
      return PendingAssociatedReceiver<Interface>();
    PendingAssociatedReceiver<Interface> result(
        endpoint_client_->PassEndpointHandle());
    reset();
    return result;
  }

  Interface* impl() const { return impl_; }

 private:
  Interface* const impl_;
  typename Interface::Stub_ stub_;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_ASSOCIATED_RECEIVER_H_

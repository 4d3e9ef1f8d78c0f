#ifndef MOJO_PUBLIC_CPP_BINDINGS_ASSOCIATED_REMOTE_H_
#define MOJO_PUBLIC_CPP_BINDINGS_ASSOCIATED_REMOTE_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>

#include "base/check.h"
#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/interface_endpoint_client.h"
#include "mojo/public/cpp/bindings/lib/endpoint_client_holder.h"
#include "mojo/public/cpp/bindings/pending_associated_receiver.h"
#include "mojo/public/cpp/bindings/pending_associated_remote.h"

namespace mojo {

// The calling end of an associated interface: like Remote, but sharing its
// channel's pipe (and its order) with the channel's other interfaces. Bound
// and used on the channel's sequence. Calls made before the peer end was
// sent, or before the peer bound it, wait in order.
template <typename Interface>
class AssociatedRemote : public internal::EndpointClientHolder {
 public:
  using InterfaceType = Interface;
  using PendingType = PendingAssociatedRemote<Interface>;

  AssociatedRemote() = default;
  explicit AssociatedRemote(PendingAssociatedRemote<Interface> pending) {
    Bind(std::move(pending));
  }
  AssociatedRemote(AssociatedRemote&&) noexcept = default;
  AssociatedRemote& operator=(AssociatedRemote&&) noexcept = default;
  AssociatedRemote(const AssociatedRemote&) = delete;
  AssociatedRemote& operator=(const AssociatedRemote&) = delete;
  ~AssociatedRemote() = default;

  bool is_connected() const {
    return is_bound() && !endpoint_client_->encountered_error();
  }

  Interface* get() const {
    CHECK(is_bound()) << "call on an unbound AssociatedRemote<"
                      << Interface::Name_ << ">";
    return proxy_.get();
  }
  Interface* operator->() const { return get(); }
  Interface& operator*() const { return *get(); }

  void reset() {
    proxy_.reset();
    endpoint_client_.reset();
  }
  void ResetWithReason(uint32_t custom_reason, const std::string& description) {
    CloseWithReason(custom_reason, description);
    reset();
  }

  // An invalid `pending` leaves this unbound.
  void Bind(PendingAssociatedRemote<Interface> pending) {
    reset();
    if (!pending.is_valid())
      return;
    endpoint_client_ = std::make_unique<internal::InterfaceEndpointClient>(
        pending.PassHandle(), nullptr, Interface::Name_, nullptr,
        &Interface::ValidateResponse_);
    proxy_ =
        std::make_unique<typename Interface::Proxy_>(endpoint_client_.get());
  }

  // Binds to one end of a pair that needs no channel and returns the other
  // end (tests, in-process use).
  [[nodiscard]] PendingAssociatedReceiver<Interface>
  BindNewEndpointAndPassDedicatedReceiver() {
    PendingAssociatedReceiver<Interface> receiver;
    Bind(receiver.InitWithNewEndpointOverDedicatedPipe());
    return receiver;
  }

  // Unbinds; what the peer sends meanwhile waits for the next binding.
  [[nodiscard]] PendingAssociatedRemote<Interface> Unbind() {
    if (!is_bound())
      return PendingAssociatedRemote<Interface>();
    PendingAssociatedRemote<Interface> result(
        endpoint_client_->PassEndpointHandle(), 0);
    reset();
    return result;
  }

 private:
  std::unique_ptr<typename Interface::Proxy_> proxy_;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_ASSOCIATED_REMOTE_H_

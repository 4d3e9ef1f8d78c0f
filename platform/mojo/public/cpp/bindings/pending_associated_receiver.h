#ifndef MOJO_PUBLIC_CPP_BINDINGS_PENDING_ASSOCIATED_RECEIVER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_PENDING_ASSOCIATED_RECEIVER_H_

#include <stdint.h>

#include <string>
#include <utility>

#include "mojo/public/cpp/bindings/pending_associated_remote.h"
#include "mojo/public/cpp/bindings/scoped_interface_endpoint_handle.h"

namespace mojo {

// The implementing end of an associated interface, not bound yet. What the
// remote sends waits, in order, until it is bound to an
// AssociatedReceiver<Interface>.
template <typename Interface>
class PendingAssociatedReceiver {
 public:
  PendingAssociatedReceiver() = default;
  explicit PendingAssociatedReceiver(ScopedInterfaceEndpointHandle handle)
      : handle_(std::move(handle)) {}
  PendingAssociatedReceiver(PendingAssociatedReceiver&&) noexcept = default;
  PendingAssociatedReceiver& operator=(PendingAssociatedReceiver&&) noexcept =
      default;
  PendingAssociatedReceiver(const PendingAssociatedReceiver&) = delete;
  PendingAssociatedReceiver& operator=(const PendingAssociatedReceiver&) =
      delete;
  ~PendingAssociatedReceiver() = default;

  bool is_valid() const { return handle_.is_valid(); }
  explicit operator bool() const { return is_valid(); }
  void reset() { handle_.reset(); }
  void ResetWithReason(uint32_t custom_reason, const std::string& description) {
    handle_.ResetWithReason(custom_reason, description);
  }

  const ScopedInterfaceEndpointHandle& handle() const { return handle_; }
  [[nodiscard]] ScopedInterfaceEndpointHandle PassHandle() {
    return std::move(handle_);
  }

  // A pair that needs no channel (see
  // ScopedInterfaceEndpointHandle::CreatePairOverNewPipe): keeps one end,
  // returns the other as the remote.
  [[nodiscard]] PendingAssociatedRemote<Interface>
  InitWithNewEndpointOverDedicatedPipe() {
    ScopedInterfaceEndpointHandle remote;
    ScopedInterfaceEndpointHandle::CreatePairOverNewPipe(&handle_, &remote);
    return PendingAssociatedRemote<Interface>(std::move(remote), 0);
  }

 private:
  ScopedInterfaceEndpointHandle handle_;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_PENDING_ASSOCIATED_RECEIVER_H_

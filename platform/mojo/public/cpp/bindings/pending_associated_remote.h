/*
 * Carries an endpoint handle together with its interface version and passes them on by move. Each
 * operation that gives up the handle also zeroes the version, so an emptied object matches a
 * default-constructed one.
 */
#ifndef MOJO_PUBLIC_CPP_BINDINGS_PENDING_ASSOCIATED_REMOTE_H_
#define MOJO_PUBLIC_CPP_BINDINGS_PENDING_ASSOCIATED_REMOTE_H_

#include <stdint.h>

#include <string>
#include <utility>

#include "mojo/public/cpp/bindings/scoped_interface_endpoint_handle.h"

namespace mojo {

// Declared rather than included: the receiver's header includes this one, so including it here
// would be circular.
template <typename Interface>
class PendingAssociatedReceiver;

// The calling end of an associated interface, not bound yet: it can be
// moved, sent inside a message on its channel, and bound to an
// AssociatedRemote<Interface> on the channel's sequence.
template <typename Interface>
class PendingAssociatedRemote {
 public:
  PendingAssociatedRemote() = default;
  PendingAssociatedRemote(ScopedInterfaceEndpointHandle handle,
                          uint32_t version)
      : handle_(std::move(handle)), version_(version) {}
  // Written out because a defaulted move would copy the integer and leave the old version in the
  // emptied source.
  PendingAssociatedRemote(PendingAssociatedRemote&& other) noexcept
      : handle_(std::move(other.handle_)),
        version_(std::exchange(other.version_, 0)) {}
  PendingAssociatedRemote& operator=(PendingAssociatedRemote&& other) noexcept {
    handle_ = std::move(other.handle_);
    version_ = std::exchange(other.version_, 0);
    return *this;
  }
  PendingAssociatedRemote(const PendingAssociatedRemote&) = delete;
  PendingAssociatedRemote& operator=(const PendingAssociatedRemote&) = delete;
  ~PendingAssociatedRemote() = default;

  bool is_valid() const { return handle_.is_valid(); }
  explicit operator bool() const { return is_valid(); }
  void reset() {
    handle_.reset();
    version_ = 0;
  }
  void ResetWithReason(uint32_t custom_reason, const std::string& description) {
    handle_.ResetWithReason(custom_reason, description);
    version_ = 0;
  }

  const ScopedInterfaceEndpointHandle& handle() const { return handle_; }
  // Read version() before calling this: an object with version 2 reports 0 afterwards. The
  // returned handle carries no version, so a caller that needs it has to keep it separately.
  [[nodiscard]] ScopedInterfaceEndpointHandle PassHandle() {
    version_ = 0;
    return std::move(handle_);
  }
  uint32_t version() const { return version_; }

 private:
  ScopedInterfaceEndpointHandle handle_;
  uint32_t version_ = 0;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_PENDING_ASSOCIATED_REMOTE_H_

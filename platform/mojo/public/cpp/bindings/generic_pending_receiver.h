#ifndef MOJO_PUBLIC_CPP_BINDINGS_GENERIC_PENDING_RECEIVER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_GENERIC_PENDING_RECEIVER_H_

#include <optional>
#include <string>
#include <string_view>

#include "mojo/public/cpp/system/message_pipe.h"

namespace mojo {

template <typename Interface>
class PendingReceiver;

// A pending receiver of an interface known only by name, as it travels
// through binder maps and service launches.
class GenericPendingReceiver {
 public:
  GenericPendingReceiver();
  GenericPendingReceiver(std::string_view interface_name,
                         ScopedMessagePipeHandle pipe);
  template <typename Interface>
  GenericPendingReceiver(PendingReceiver<Interface> receiver)
      : GenericPendingReceiver(Interface::Name_, receiver.PassPipe()) {}
  GenericPendingReceiver(GenericPendingReceiver&& other);
  GenericPendingReceiver& operator=(GenericPendingReceiver&& other);
  GenericPendingReceiver(const GenericPendingReceiver&) = delete;
  GenericPendingReceiver& operator=(const GenericPendingReceiver&) = delete;
  ~GenericPendingReceiver();

  bool is_valid() const { return pipe_.is_valid(); }
  explicit operator bool() const { return is_valid(); }

  void reset();

  // Unset for a default-constructed (or reset) receiver.
  const std::optional<std::string>& interface_name() const {
    return interface_name_;
  }

  [[nodiscard]] ScopedMessagePipeHandle PassPipe();
  // The pipe if the name matches; otherwise invalid and nothing changes.
  [[nodiscard]] ScopedMessagePipeHandle PassPipeIfNameIs(
      std::string_view interface_name);

  template <typename Interface>
  PendingReceiver<Interface> As() {
    return PendingReceiver<Interface>(PassPipeIfNameIs(Interface::Name_));
  }

 private:
  std::optional<std::string> interface_name_;
  ScopedMessagePipeHandle pipe_;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_GENERIC_PENDING_RECEIVER_H_

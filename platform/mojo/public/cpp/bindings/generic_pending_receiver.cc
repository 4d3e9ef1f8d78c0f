/*
 * Pairs an interface name with a pipe so that both are set, moved and cleared together, and gives
 * the pipe up whole or only to a caller that names the right interface.
 */
#include "mojo/public/cpp/bindings/generic_pending_receiver.h"

#include <utility>

namespace mojo {

GenericPendingReceiver::GenericPendingReceiver() = default;

GenericPendingReceiver::GenericPendingReceiver(std::string_view interface_name,
                                               ScopedMessagePipeHandle pipe)
    : interface_name_(std::string(interface_name)), pipe_(std::move(pipe)) {}

GenericPendingReceiver::GenericPendingReceiver(GenericPendingReceiver&& other)
    : interface_name_(std::move(other.interface_name_)),
      pipe_(std::move(other.pipe_)) {
  // A moved-from optional still holds a value, so without this the source would go on reporting a
  // name.
  other.interface_name_.reset();
}

GenericPendingReceiver& GenericPendingReceiver::operator=(
    GenericPendingReceiver&& other) {
  // Self-move would otherwise clear the object's own name below.
  if (this != &other) {
    interface_name_ = std::move(other.interface_name_);
    other.interface_name_.reset();
    pipe_ = std::move(other.pipe_);
  }
  return *this;
}

GenericPendingReceiver::~GenericPendingReceiver() = default;

void GenericPendingReceiver::reset() {
  interface_name_.reset();
  pipe_.reset();
}

ScopedMessagePipeHandle GenericPendingReceiver::PassPipe() {
  interface_name_.reset();
  return std::move(pipe_);
}

ScopedMessagePipeHandle GenericPendingReceiver::PassPipeIfNameIs(
    std::string_view interface_name) {
  // A mismatch leaves name and pipe in place, so a caller can try several names in turn.
  if (!interface_name_ || *interface_name_ != interface_name)
    return ScopedMessagePipeHandle();
  return PassPipe();
}

}  // namespace mojo

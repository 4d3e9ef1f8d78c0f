/*
 * Moves a pipe end, its token and its sequence number between owners while keeping the three
 * consistent. Validity rests on the token alone, so the pipe can be lent out and given back
 * without the port losing its identity.
 */
#include "mojo/public/cpp/bindings/message_port_descriptor.h"

#include <utility>

#include "base/logging.h"

namespace mojo {

MessagePortDescriptor::MessagePortDescriptor() = default;

// The later initializers test handle_, since the parameter has already been moved from; this
// relies on handle_ being declared first. An invalid handle yields an empty token and 0, the same
// as a default descriptor.
MessagePortDescriptor::MessagePortDescriptor(ScopedMessagePipeHandle handle)
    : handle_(std::move(handle)),
      id_(handle_.is_valid() ? base::UnguessableToken::Create()
                             : base::UnguessableToken()),
      sequence_number_(handle_.is_valid() ? 1 : 0) {}

MessagePortDescriptor::MessagePortDescriptor(ScopedMessagePipeHandle handle,
                                             const base::UnguessableToken& id,
                                             uint64_t sequence_number)
    : handle_(std::move(handle)), id_(id), sequence_number_(sequence_number) {}

// The token and number are plain values that a move would merely copy. Clearing them keeps the
// source from still looking like an entangled port.
MessagePortDescriptor::MessagePortDescriptor(
    MessagePortDescriptor&& other) noexcept
    : handle_(std::move(other.handle_)),
      id_(std::exchange(other.id_, base::UnguessableToken())),
      sequence_number_(std::exchange(other.sequence_number_, 0)) {}

MessagePortDescriptor& MessagePortDescriptor::operator=(
    MessagePortDescriptor&& other) noexcept {
  if (this != &other) {
    handle_ = std::move(other.handle_);
    id_ = std::exchange(other.id_, base::UnguessableToken());
    sequence_number_ = std::exchange(other.sequence_number_, 0);
  }
  return *this;
}

MessagePortDescriptor::~MessagePortDescriptor() = default;

// Only the pipe leaves; the token stays, so IsEntangled() is true until the pipe returns.
ScopedMessagePipeHandle MessagePortDescriptor::TakeHandleToEntangle() {
  return std::move(handle_);
}

ScopedMessagePipeHandle
MessagePortDescriptor::TakeHandleToEntangleWithEmbedder() {
  return std::move(handle_);
}

void MessagePortDescriptor::GiveDisentangledHandle(
    ScopedMessagePipeHandle handle) {
  // Returning here destroys the extra handle and leaves the sequence number alone. A normal return
  // raises it, for example from 1 to 2 after the first loan.
  if (handle_.is_valid()) {
    LOG(ERROR) << "a port got a second pipe back; the extra one is closed";
    return;
  }
  handle_ = std::move(handle);
  ++sequence_number_;
}

void MessagePortDescriptor::Reset() {
  handle_.reset();
  id_ = base::UnguessableToken();
  sequence_number_ = 0;
}

// Each of the three calls clears just its own field. Until the token is taken too, the descriptor
// looks entangled rather than default.
ScopedMessagePipeHandle MessagePortDescriptor::TakeHandleForSerialization() {
  return std::move(handle_);
}

base::UnguessableToken MessagePortDescriptor::TakeIdForSerialization() {
  return std::exchange(id_, base::UnguessableToken());
}

uint64_t MessagePortDescriptor::TakeSequenceNumberForSerialization() {
  return std::exchange(sequence_number_, 0);
}

MessagePortDescriptorPair::MessagePortDescriptorPair() {
  MessagePipe pipe;
  port0_ = MessagePortDescriptor(std::move(pipe.handle0));
  port1_ = MessagePortDescriptor(std::move(pipe.handle1));
}

MessagePortDescriptorPair::~MessagePortDescriptorPair() = default;

}  // namespace mojo

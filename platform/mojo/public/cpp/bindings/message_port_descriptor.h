#ifndef MOJO_PUBLIC_CPP_BINDINGS_MESSAGE_PORT_DESCRIPTOR_H_
#define MOJO_PUBLIC_CPP_BINDINGS_MESSAGE_PORT_DESCRIPTOR_H_

#include <stdint.h>

#include "base/unguessable_token.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace mojo {

// One end of a message channel (a MessagePort): the pipe end plus the
// port's identity, a token and a sequence number that grows each time the
// pipe comes back from an entangled port. The pipe is lent to the port's
// connector while entangled; the identity stays here.
class MessagePortDescriptor {
 public:
  MessagePortDescriptor();
  // A new port identity for `handle` (sequence number 1).
  explicit MessagePortDescriptor(ScopedMessagePipeHandle handle);
  // A port received from elsewhere.
  MessagePortDescriptor(ScopedMessagePipeHandle handle,
                        const base::UnguessableToken& id,
                        uint64_t sequence_number);
  MessagePortDescriptor(MessagePortDescriptor&& other) noexcept;
  MessagePortDescriptor& operator=(MessagePortDescriptor&& other) noexcept;
  MessagePortDescriptor(const MessagePortDescriptor&) = delete;
  MessagePortDescriptor& operator=(const MessagePortDescriptor&) = delete;
  ~MessagePortDescriptor();

  // A port identity exists (its pipe here or lent out).
  bool IsValid() const { return !id_.is_empty(); }
  // The pipe is lent out.
  bool IsEntangled() const { return IsValid() && !handle_.is_valid(); }
  bool IsDefault() const { return !IsValid(); }

  const ScopedMessagePipeHandle& handle() const { return handle_; }
  const base::UnguessableToken& id() const { return id_; }
  uint64_t sequence_number() const { return sequence_number_; }

  // Lends the pipe out; invalid if it is not here.
  [[nodiscard]] ScopedMessagePipeHandle TakeHandleToEntangle();
  // The same, for a port entangled by the embedder rather than a page.
  [[nodiscard]] ScopedMessagePipeHandle TakeHandleToEntangleWithEmbedder();
  // Takes the pipe back from the connector it was lent to.
  void GiveDisentangledHandle(ScopedMessagePipeHandle handle);

  // Closes the pipe (if here) and forgets the identity.
  void Reset();

  // Everything out, for serialization; the descriptor becomes default.
  [[nodiscard]] ScopedMessagePipeHandle TakeHandleForSerialization();
  base::UnguessableToken TakeIdForSerialization();
  uint64_t TakeSequenceNumberForSerialization();

 private:
  ScopedMessagePipeHandle handle_;
  base::UnguessableToken id_;
  uint64_t sequence_number_ = 0;
};

// The two ends of a new message channel.
class MessagePortDescriptorPair {
 public:
  MessagePortDescriptorPair();
  MessagePortDescriptorPair(const MessagePortDescriptorPair&) = delete;
  MessagePortDescriptorPair& operator=(const MessagePortDescriptorPair&) =
      delete;
  ~MessagePortDescriptorPair();

  const MessagePortDescriptor& port0() const { return port0_; }
  const MessagePortDescriptor& port1() const { return port1_; }
  MessagePortDescriptor TakePort0() { return std::move(port0_); }
  MessagePortDescriptor TakePort1() { return std::move(port1_); }

 private:
  MessagePortDescriptor port0_;
  MessagePortDescriptor port1_;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_MESSAGE_PORT_DESCRIPTOR_H_

#ifndef MOJO_PUBLIC_CPP_BINDINGS_TRANSFERABLE_MESSAGE_H_
#define MOJO_PUBLIC_CPP_BINDINGS_TRANSFERABLE_MESSAGE_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "base/unguessable_token.h"
#include "mojo/public/cpp/base/base_types.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/serialization.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/message_port_descriptor.h"
#include "mojo/public/cpp/system/lib/message_transport.h"

namespace mojo {

// A structured-clone payload: the serializer's bytes, opaque here.
struct CloneableMessage {
  CloneableMessage();
  CloneableMessage(CloneableMessage&&);
  CloneableMessage& operator=(CloneableMessage&&);
  CloneableMessage(const CloneableMessage&) = delete;
  CloneableMessage& operator=(const CloneableMessage&) = delete;
  ~CloneableMessage();

  std::vector<uint8_t> encoded_message;
  // Empty when not set.
  base::UnguessableToken sender_agent_cluster_id;
};

// A cloneable message plus the message ports it transfers.
struct TransferableMessage : CloneableMessage {
  TransferableMessage();
  TransferableMessage(TransferableMessage&&);
  TransferableMessage& operator=(TransferableMessage&&);
  ~TransferableMessage();

  std::vector<MessagePortDescriptor> ports;
};

// The most one message can carry, whatever carries it (a framework message,
// a port message): its encoded value and its channel name (if any) take at
// most kMaxEncodedValueBytes, which leaves room in what the channel takes
// (internal::kMaxMessageBytes) for the message's own framing and for the
// largest list of ports. Senders check it before anything is sent;
// receivers refuse a larger value as a bad message.
inline constexpr size_t kMaxEncodedValueBytes =
    internal::kMaxMessageBytes - (size_t{1} << 20);
// The most ports one message transfers.
inline constexpr size_t kMaxTransferredPorts = internal::kMaxHandlesPerMessage;

// The error a sender reports for a message of `num_bytes` (value and channel
// name) beyond kMaxEncodedValueBytes.
std::string MessageTooLargeError(size_t num_bytes);

// The message that carries `message` on a message port's pipe: id 0, no
// flags, the transferable-message struct as payload; the ports' pipes go
// into its handle list. Every port must hold its pipe (not entangled).
Message SerializeTransferableMessage(TransferableMessage message);

// Validates and reads a port message. False (and `out` untouched) when it is
// not a well-formed one, including ports without a pipe or identity.
bool DeserializeTransferableMessage(Message* message, TransferableMessage* out);

namespace internal {

class ValidationContext;

// blink.mojom.CloneableMessage as carried here (24 bytes): offset 8 the
// encoded bytes (array of uint8), offset 16 the sender's agent-cluster
// token (nullable).
struct CloneableMessage_Data {
  StructHeader header;
  Pointer<Array_Data<uint8_t>> encoded_message;
  Pointer<UnguessableToken_Data> sender_agent_cluster_id;
  static bool Validate(const void* data, ValidationContext* context);
};
static_assert(sizeof(CloneableMessage_Data) == 24);

// blink.mojom.MessagePortDescriptor (32 bytes): offset 8 the pipe handle,
// offset 16 the port token, offset 24 the sequence number.
struct MessagePortDescriptor_Data {
  StructHeader header;
  Handle_Data pipe_handle;
  uint32_t padding;
  Pointer<UnguessableToken_Data> id;
  uint64_t sequence_number;
  static bool Validate(const void* data, ValidationContext* context);
};
static_assert(sizeof(MessagePortDescriptor_Data) == 32);
static_assert(offsetof(MessagePortDescriptor_Data, id) == 16);

// blink.mojom.TransferableMessage as carried here (24 bytes): offset 8 the
// cloneable message, offset 16 the array of ports.
struct TransferableMessage_Data {
  StructHeader header;
  Pointer<CloneableMessage_Data> message;
  Pointer<Array_Data<Pointer<MessagePortDescriptor_Data>>> ports;
  static bool Validate(const void* data, ValidationContext* context);
};
static_assert(sizeof(TransferableMessage_Data) == 24);

Fragment<CloneableMessage_Data> SerializeCloneableMessage(
    const CloneableMessage& message,
    Serializer* serializer);
bool DeserializeCloneableMessage(const CloneableMessage_Data* data,
                                 CloneableMessage* out);

// Moves the port's pipe into the message.
Fragment<MessagePortDescriptor_Data> SerializeMessagePortDescriptor(
    MessagePortDescriptor port,
    Serializer* serializer);
// False for a missing or non-pipe handle or an empty token.
bool DeserializeMessagePortDescriptor(const MessagePortDescriptor_Data* data,
                                      Message* message,
                                      MessagePortDescriptor* out);

Fragment<TransferableMessage_Data> SerializeTransferableMessageData(
    TransferableMessage message,
    Serializer* serializer);
bool DeserializeTransferableMessageData(const TransferableMessage_Data* data,
                                        Message* message,
                                        TransferableMessage* out);

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_TRANSFERABLE_MESSAGE_H_

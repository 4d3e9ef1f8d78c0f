/*
 * Turns a TransferableMessage into the Message that crosses a message port's pipe, and back.
 * Sending consumes the value: its structs are written into the payload, outer before inner, while
 * the ports' pipes move into the message's handle list. Receiving has three steps whose order
 * matters: the message header is checked, the Validate functions walk the payload with one shared
 * ValidationContext, and then the Deserialize functions follow the same references without testing
 * the required ones for null again. Deserializing a payload that has not passed validation could
 * therefore follow null or stray references.
 */
#include "mojo/public/cpp/bindings/transferable_message.h"

#include <string>
#include <utility>

#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/lib/validation_util.h"

namespace mojo {

CloneableMessage::CloneableMessage() = default;
CloneableMessage::CloneableMessage(CloneableMessage&&) = default;
CloneableMessage& CloneableMessage::operator=(CloneableMessage&&) = default;
CloneableMessage::~CloneableMessage() = default;

TransferableMessage::TransferableMessage() = default;
TransferableMessage::TransferableMessage(TransferableMessage&&) = default;
TransferableMessage& TransferableMessage::operator=(TransferableMessage&&) =
    default;
TransferableMessage::~TransferableMessage() = default;

// Builds the text alone; comparing `num_bytes` with the limit is left to the caller.
std::string MessageTooLargeError(size_t num_bytes) {
  return "Message is too large to send (" + std::to_string(num_bytes) +
         " bytes; the limit is " + std::to_string(kMaxEncodedValueBytes) +
         " bytes)";
}

// Does not check the size of the encoded value: an oversized message is still built here and is
// refused on the receiving side.
Message SerializeTransferableMessage(TransferableMessage message) {
  Message result(0, 0);
  internal::Serializer serializer(&result);
  internal::SerializeTransferableMessageData(std::move(message), &serializer);
  return result;
}

bool DeserializeTransferableMessage(Message* message,
                                    TransferableMessage* out) {
  // An ordinary interface call or reply that strays onto a port's pipe stops here, before its
  // payload is read as a struct it does not hold.
  if (message->IsNull() || message->name() != 0 ||
      message->has_flag(kMessageExpectsResponse | kMessageIsResponse)) {
    return false;
  }
  internal::ValidationContext context(
      message->payload(), message->payload_num_bytes(),
      message->handles().size(), message, "blink.mojom.TransferableMessage");
  if (!internal::ValidateMessagePayload<internal::TransferableMessage_Data>(
          message, &context)) {
    return false;
  }
  // Filled in a local because reading can still fail after validation, for instance at a second
  // port whose handle is not a pipe end, when the bytes and the first port are already in place.
  // `out` is assigned once everything has been read.
  TransferableMessage result;
  if (!internal::DeserializeTransferableMessageData(
          reinterpret_cast<const internal::TransferableMessage_Data*>(
              message->payload()),
          message, &result)) {
    return false;
  }
  *out = std::move(result);
  return true;
}

namespace internal {

// static
bool CloneableMessage_Data::Validate(const void* data,
                                     ValidationContext* context) {
  // The struct claims its own bytes before anything it refers to. Claims move forward through the
  // payload, so the fields are then checked in the order in which SerializeCloneableMessage writes
  // their targets.
  if (!ValidateStructHeaderAndClaimMemory(data, sizeof(CloneableMessage_Data),
                                          context)) {
    return false;
  }
  const auto* object = static_cast<const CloneableMessage_Data*>(data);
  // The array may be empty but not null, so the Get() below has an array header to read.
  if (!ValidateArray(object->encoded_message, false, ContainerValidateParams(),
                     "encoded_message", context)) {
    return false;
  }
  // No sender of ours writes more; only a forged message does.
  if (object->encoded_message.Get()->header.num_elements >
      kMaxEncodedValueBytes) {
    // This limit is tested by hand, so the error has to be recorded by hand too; returning false
    // alone would leave the context without a reason.
    context->ReportError(VALIDATION_ERROR_UNEXPECTED_ARRAY_HEADER,
                         "encoded_message larger than a message may carry");
    return false;
  }
  // Null is allowed: it is how the serializer writes an empty token.
  return ValidateStruct(object->sender_agent_cluster_id, true,
                        "sender_agent_cluster_id", context);
}

// static
bool MessagePortDescriptor_Data::Validate(const void* data,
                                          ValidationContext* context) {
  if (!ValidateStructHeaderAndClaimMemory(
          data, sizeof(MessagePortDescriptor_Data), context)) {
    return false;
  }
  const auto* object = static_cast<const MessagePortDescriptor_Data*>(data);
  // Both the handle and the token are required. What is checked is the handle's index, not its
  // kind: a plain file passes here and fails in DeserializeMessagePortDescriptor.
  return ValidateHandle(object->pipe_handle, false, "pipe_handle", context) &&
         ValidateStruct(object->id, false, "id", context);
}

// static
bool TransferableMessage_Data::Validate(const void* data,
                                        ValidationContext* context) {
  if (!ValidateStructHeaderAndClaimMemory(
          data, sizeof(TransferableMessage_Data), context)) {
    return false;
  }
  const auto* object = static_cast<const TransferableMessage_Data*>(data);
  // The message comes before the ports, as it does in the payload. A message without ports still
  // carries an array, with zero elements, so a null one is refused.
  return ValidateStruct(object->message, false, "message", context) &&
         ValidateArray(object->ports, false, ContainerValidateParams(), "ports",
                       context);
}

Fragment<CloneableMessage_Data> SerializeCloneableMessage(
    const CloneableMessage& message,
    Serializer* serializer) {
  auto data = serializer->AllocateStruct<CloneableMessage_Data>();
  auto bytes = serializer->SerializeScalarArray<uint8_t>(
      base::span<const uint8_t>(message.encoded_message));
  // A reference is stored as the distance from its own field to the target. With the array right
  // behind this 24-byte struct, the field at offset 8 holds 16.
  data->encoded_message.Set(bytes.data());
  if (!message.sender_agent_cluster_id.is_empty()) {
    auto token =
        SerializeUnguessableToken(message.sender_agent_cluster_id, serializer);
    data->sender_agent_cluster_id.Set(token.data());
  }
  return data;
}

bool DeserializeCloneableMessage(const CloneableMessage_Data* data,
                                 CloneableMessage* out) {
  out->encoded_message = DeserializeScalarArray(data->encoded_message.Get());
  // Cleared first, so that a token left in `out` by an earlier use does not survive a message
  // without one.
  out->sender_agent_cluster_id = base::UnguessableToken();
  // An absent token is fine, but one that is present and unreadable fails the whole message.
  if (!data->sender_agent_cluster_id.is_null() &&
      !DeserializeUnguessableToken(data->sender_agent_cluster_id.Get(),
                                   &out->sender_agent_cluster_id)) {
    return false;
  }
  return true;
}

Fragment<MessagePortDescriptor_Data> SerializeMessagePortDescriptor(
    MessagePortDescriptor port,
    Serializer* serializer) {
  auto data = serializer->AllocateStruct<MessagePortDescriptor_Data>();
  const uint64_t sequence_number = port.TakeSequenceNumberForSerialization();
  const base::UnguessableToken id = port.TakeIdForSerialization();
  // The pipe leaves the descriptor for the message's handle list, and the struct keeps a reference
  // to its place there. A port whose pipe is lent out has none to attach, and the receiver refuses
  // the result.
  data->pipe_handle =
      serializer->AttachHandle(port.TakeHandleForSerialization());
  data->sequence_number = sequence_number;
  // An empty token leaves the reference null, which MessagePortDescriptor_Data::Validate rejects.
  if (!id.is_empty()) {
    auto token = SerializeUnguessableToken(id, serializer);
    data->id.Set(token.data());
  }
  return data;
}

bool DeserializeMessagePortDescriptor(const MessagePortDescriptor_Data* data,
                                      Message* message,
                                      MessagePortDescriptor* out) {
  base::UnguessableToken id;
  if (!DeserializeUnguessableToken(data->id.Get(), &id))
    return false;
  // This is where a handle of the wrong kind shows up, as an invalid pipe.
  ScopedMessagePipeHandle pipe = TakeMessagePipe(message, data->pipe_handle);
  if (!pipe.is_valid())
    return false;
  *out = MessagePortDescriptor(std::move(pipe), id, data->sequence_number);
  return true;
}

Fragment<TransferableMessage_Data> SerializeTransferableMessageData(
    TransferableMessage message,
    Serializer* serializer) {
  auto data = serializer->AllocateStruct<TransferableMessage_Data>();
  // Binds to the CloneableMessage base and copies its bytes; the ports stay in `message` for the
  // loop below.
  auto cloneable = SerializeCloneableMessage(message, serializer);
  data->message.Set(cloneable.data());
  // The array of references is allocated before the descriptors so that its entries point forward;
  // validation refuses references that point back.
  auto ports = serializer->AllocateArray<Pointer<MessagePortDescriptor_Data>>(
      message.ports.size());
  // Handles are attached in port order, so two ports get indexes 0 and 1. Validation claims
  // handles in rising order and would reject them swapped.
  for (size_t i = 0; i < message.ports.size(); ++i) {
    auto port =
        SerializeMessagePortDescriptor(std::move(message.ports[i]), serializer);
    ports->at(i).Set(port.data());
  }
  data->ports.Set(ports.data());
  return data;
}

// On failure `out` may be left partly filled, which is why DeserializeTransferableMessage passes a
// local.
bool DeserializeTransferableMessageData(const TransferableMessage_Data* data,
                                        Message* message,
                                        TransferableMessage* out) {
  if (!DeserializeCloneableMessage(data->message.Get(), out))
    return false;
  const auto* ports = data->ports.Get();
  out->ports.clear();
  out->ports.reserve(ports->size());
  for (uint32_t i = 0; i < ports->size(); ++i) {
    MessagePortDescriptor port;
    if (!DeserializeMessagePortDescriptor(ports->at(i).Get(), message, &port))
      return false;
    out->ports.push_back(std::move(port));
  }
  return true;
}

}  // namespace internal
}  // namespace mojo

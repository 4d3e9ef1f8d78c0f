/*
 * Moves values between C++ objects and their encoded form in a Message. When sending, the
 * Serializer writes strings and arrays into fragments, while handles and associated ends are moved
 * into lists the message owns, leaving only a number in the encoded field. When receiving, the
 * free functions copy strings out and turn those numbers back into owned handles. A field that
 * can't be resolved gives an invalid handle instead of an error, so callers must check the result.
 */
#include "mojo/public/cpp/bindings/lib/serialization.h"

#include <utility>

#include "mojo/public/cpp/bindings/lib/multiplex_router.h"
#include "mojo/public/cpp/bindings/lib/validation_errors.h"
#include "mojo/public/cpp/system/lib/handle_internal.h"

namespace mojo {
namespace internal {

// An empty string_view or vector may have a null data(), which memcpy must not be given even for
// zero bytes.
void CopyBytes(void* destination, const void* source, size_t num_bytes) {
  if (num_bytes)
    memcpy(destination, source, num_bytes);
}

// Keeps only the raw pointer, so the message must outlive the serializer.
Serializer::Serializer(Message* message) : message_(message) {
  CHECK(message && !message->IsNull());
}

Serializer::~Serializer() = default;

Fragment<String_Data> Serializer::SerializeString(std::string_view value) {
  Fragment<String_Data> string = AllocateArray<char>(value.size());
  CopyBytes(string->storage(), value.data(), value.size());
  return string;
}

Fragment<Array_Data<Pointer<String_Data>>> Serializer::SerializeStringArray(
    const std::vector<std::string>& values) {
  auto array = AllocateArray<Pointer<String_Data>>(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    Fragment<String_Data> string = SerializeString(values[i]);
    array->at(i).Set(string.data());
  }
  return array;
}

// The field holds the handle's index in the message's list: with two already attached, the next
// gets 2. An invalid handle adds nothing to the list.
Handle_Data Serializer::AttachHandle(ScopedHandle handle) {
  Handle_Data encoded;
  if (!handle.is_valid())
    return encoded;
  std::vector<ScopedHandle>* handles = message_->mutable_handles();
  encoded.value = static_cast<uint32_t>(handles->size());
  handles->push_back(std::move(handle));
  return encoded;
}

Interface_Data Serializer::AttachInterface(ScopedMessagePipeHandle pipe,
                                           uint32_t version) {
  Interface_Data encoded;
  encoded.handle = AttachHandle(std::move(pipe));
  encoded.version = encoded.handle.is_valid() ? version : 0;
  return encoded;
}

// Unlike AttachHandle(), this encodes the interface id, not a list position; it must be read
// before the handle is moved away.
AssociatedEndpointHandle_Data Serializer::AttachAssociatedEndpoint(
    ScopedInterfaceEndpointHandle handle) {
  AssociatedEndpointHandle_Data encoded;
  if (!handle.is_valid())
    return encoded;
  encoded.value = handle.id();
  message_->mutable_associated_endpoints()->push_back(std::move(handle));
  return encoded;
}

AssociatedInterface_Data Serializer::AttachAssociatedInterface(
    ScopedInterfaceEndpointHandle handle,
    uint32_t version) {
  AssociatedInterface_Data encoded;
  encoded.handle = AttachAssociatedEndpoint(std::move(handle));
  encoded.version = encoded.handle.is_valid() ? version : 0;
  return encoded;
}

std::string DeserializeString(const String_Data* data) {
  return std::string(data->storage(), data->size());
}

// Keeps null apart from empty: a present string of size 0 comes back as "", not nullopt.
std::optional<std::string> DeserializeNullableString(
    const Pointer<String_Data>& field) {
  if (field.is_null())
    return std::nullopt;
  return DeserializeString(field.Get());
}

// Entries are dereferenced unchecked, so null ones must have been ruled out beforehand.
std::vector<std::string> DeserializeStringArray(
    const Array_Data<Pointer<String_Data>>* data) {
  std::vector<std::string> result;
  result.reserve(data->size());
  for (uint32_t i = 0; i < data->size(); ++i)
    result.push_back(DeserializeString(data->at(i).Get()));
  return result;
}

// Moves the handle out but leaves its slot, so other indices stay valid; a second field naming the
// same index gets an invalid handle.
ScopedHandle TakeHandle(Message* message, const Handle_Data& field) {
  if (!field.is_valid())
    return ScopedHandle();
  std::vector<ScopedHandle>* handles = message->mutable_handles();
  if (field.value >= handles->size())
    return ScopedHandle();
  return std::move((*handles)[field.value]);
}

ScopedMessagePipeHandle TakeMessagePipe(Message* message,
                                        const Handle_Data& field) {
  ScopedHandle handle = TakeHandle(message, field);
  // A handle of another type has already left the message here and is closed on return.
  if (!handle.is_valid() || !IsMessagePipeDescriptor(handle.get().value()))
    return ScopedMessagePipeHandle();
  return ScopedMessagePipeHandle::From(std::move(handle));
}

ScopedInterfaceEndpointHandle TakeAssociatedEndpoint(
    Message* message,
    const AssociatedEndpointHandle_Data& field) {
  if (!field.is_valid() || !message->receiving_router())
    return ScopedInterfaceEndpointHandle();
  return message->receiving_router()->ClaimReceivedEndpoint(field.value);
}

// Names the method by index, as in "Validation failed for Foo.3 response [...]".
void ReportDeserializationFailure(Message* message,
                                  const char* interface_name,
                                  uint32_t method_index,
                                  bool is_response) {
  std::string error = "Validation failed for ";
  error += interface_name;
  error += ".";
  error += std::to_string(method_index);
  if (is_response)
    error += " response";
  error += " [";
  error += ValidationErrorToString(VALIDATION_ERROR_DESERIALIZATION_FAILED);
  error += "]";
  message->NotifyBadMessage(error);
}

}  // namespace internal
}  // namespace mojo

#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_SERIALIZATION_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_SERIALIZATION_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/check.h"
#include "base/containers/span.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/buffer.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/system/message_pipe.h"

// Writing and reading the wire layout (see bindings_internal.h).
//
// A proxy writes the parameter struct first, then each referenced object
// after it, in field order, and points the fields at them:
//
//   Serializer serializer(&message);
//   auto params = serializer.AllocateStruct<Foo_Params_Data>();
//   params->count = count;
//   auto name = serializer.SerializeString(name_value);
//   params->name.Set(name.data());
//   params->file = serializer.AttachHandle(std::move(file));
//
// Fragments recompute their address on each use, so they stay good while
// the buffer grows; a raw pointer from data() does not.
//
// Reading happens after validation, which guarantees that every reference
// the reader follows is inside the message.

namespace mojo {
namespace internal {

// memcpy that tolerates empty ranges; out of line because the compiler's
// bounds analysis cannot see that array elements live in the message buffer.
void CopyBytes(void* destination, const void* source, size_t num_bytes);

class Serializer {
 public:
  explicit Serializer(Message* message);
  Serializer(const Serializer&) = delete;
  Serializer& operator=(const Serializer&) = delete;
  ~Serializer();

  Message* message() { return message_; }
  Buffer* buffer() { return message_->payload_buffer(); }

  // A zeroed struct with its header written (size sizeof(T), version 0).
  template <typename T>
  Fragment<T> AllocateStruct() {
    static_assert(sizeof(T) % 8 == 0, "wire structs are padded to 8 bytes");
    const size_t offset = buffer()->Allocate(sizeof(T));
    StructHeader* header = buffer()->Get<StructHeader>(offset);
    header->num_bytes = sizeof(T);
    header->version = 0;
    return Fragment<T>(buffer(), offset);
  }

  // A zeroed array with its header written; the bytes after the elements
  // up to the next 8-byte boundary are padding.
  template <typename E>
  Fragment<Array_Data<E>> AllocateArray(size_t num_elements) {
    const uint64_t num_bytes =
        sizeof(ArrayHeader) + uint64_t{sizeof(E)} * num_elements;
    CHECK_LE(num_bytes, uint64_t{0xFFFFFFFF}) << "array too large";
    const size_t offset = buffer()->Allocate(static_cast<size_t>(num_bytes));
    ArrayHeader* header = buffer()->Get<ArrayHeader>(offset);
    header->num_bytes = static_cast<uint32_t>(num_bytes);
    header->num_elements = static_cast<uint32_t>(num_elements);
    return Fragment<Array_Data<E>>(buffer(), offset);
  }

  // An empty string is a zero-length array, not a null reference.
  Fragment<String_Data> SerializeString(std::string_view value);
  Fragment<Array_Data<Pointer<String_Data>>> SerializeStringArray(
      const std::vector<std::string>& values);

  template <typename E>
  Fragment<Array_Data<E>> SerializeScalarArray(base::span<const E> values) {
    static_assert(std::is_arithmetic_v<E>);
    Fragment<Array_Data<E>> array = AllocateArray<E>(values.size());
    CopyBytes(array->storage(), values.data(), values.size_bytes());
    return array;
  }

  // Appends the handle to the message's handle list; an invalid handle is
  // encoded as "no handle" and not appended.
  Handle_Data AttachHandle(ScopedHandle handle);
  template <typename HandleType>
  Handle_Data AttachHandle(ScopedHandleBase<HandleType> handle) {
    return AttachHandle(ScopedHandle::From(std::move(handle)));
  }
  Interface_Data AttachInterface(ScopedMessagePipeHandle pipe,
                                 uint32_t version);
  // An associated end the message gives away; "none" for an invalid one.
  AssociatedEndpointHandle_Data AttachAssociatedEndpoint(
      ScopedInterfaceEndpointHandle handle);
  AssociatedInterface_Data AttachAssociatedInterface(
      ScopedInterfaceEndpointHandle handle,
      uint32_t version);

 private:
  Message* const message_;
};

// Readers; their input has passed validation.
std::string DeserializeString(const String_Data* data);
std::optional<std::string> DeserializeNullableString(
    const Pointer<String_Data>& field);
std::vector<std::string> DeserializeStringArray(
    const Array_Data<Pointer<String_Data>>* data);

template <typename E>
std::vector<E> DeserializeScalarArray(const Array_Data<E>* data) {
  static_assert(std::is_arithmetic_v<E>);
  std::vector<E> result(data->size());
  CopyBytes(result.data(), data->storage(), result.size() * sizeof(E));
  return result;
}

// Takes the handle out of the message; invalid for "no handle" or for an
// index already taken.
ScopedHandle TakeHandle(Message* message, const Handle_Data& field);
// The same, checked to be a message pipe end; invalid otherwise.
ScopedMessagePipeHandle TakeMessagePipe(Message* message,
                                        const Handle_Data& field);

// The associated end a received message carries, claimed from the router
// it came through; invalid for "none", and when the end is not one the
// sender may give (or the message came on a pipe of its own).
ScopedInterfaceEndpointHandle TakeAssociatedEndpoint(
    Message* message,
    const AssociatedEndpointHandle_Data& field);

// Reports VALIDATION_ERROR_DESERIALIZATION_FAILED for a value that passed
// validation but cannot be read (an invalid handle, an out-of-range value):
// "Validation failed for <interface>.<method index>[ response]
// [VALIDATION_ERROR_DESERIALIZATION_FAILED]".
void ReportDeserializationFailure(Message* message,
                                  const char* interface_name,
                                  uint32_t method_index,
                                  bool is_response);

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_SERIALIZATION_H_

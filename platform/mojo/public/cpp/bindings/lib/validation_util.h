#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_UTIL_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_UTIL_H_

#include <stdint.h>

#include <limits>
#include <string>
#include <type_traits>

#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/message.h"

// Building blocks of the validators (tools/gen-mojom writes them for
// interface files; the bindings write their own for base types). A wire
// struct Foo_Data validates itself with
//
//   static bool Validate(const void* data, ValidationContext* context) {
//     if (!ValidateStructHeaderAndClaimMemory(data, sizeof(Foo_Data),
//                                             context))
//       return false;
//     const auto* object = static_cast<const Foo_Data*>(data);
//     return ValidateString(object->name, false, "name", context) &&
//            ValidateHandle(object->file, false, "file", context);
//   }
//
// Fields must be checked in the order they are laid out (references are
// claimed in that order). Each helper reports its error on the context and
// returns false.

namespace mojo {
namespace internal {

struct ContainerValidateParams {
  bool elements_nullable = false;
  // 0 means any number.
  uint32_t expected_num_elements = 0;
  // For arrays whose elements are arrays (or strings with constraints).
  const ContainerValidateParams* element_params = nullptr;
};

// Flags against what the method is.
bool ValidateMessageIsRequestWithoutResponse(const Message* message,
                                             ValidationContext* context);
bool ValidateMessageIsRequestExpectingResponse(const Message* message,
                                               ValidationContext* context);
bool ValidateMessageIsResponse(const Message* message,
                               ValidationContext* context);
// Reports VALIDATION_ERROR_MESSAGE_HEADER_UNKNOWN_METHOD; returns false.
bool ReportUnknownMethod(const Message* message, ValidationContext* context);

// The struct at `data`: aligned, inside the data, declaring at least
// `min_num_bytes` (its version-0 size); claims its bytes.
bool ValidateStructHeaderAndClaimMemory(const void* data,
                                        uint32_t min_num_bytes,
                                        ValidationContext* context);

// The encoded offset at `offset` must not leave the address space.
bool ValidateEncodedPointer(const uint64_t* offset, ValidationContext* context);

bool ValidateHandle(const Handle_Data& field,
                    bool nullable,
                    const char* field_name,
                    ValidationContext* context);
bool ValidateInterface(const Interface_Data& field,
                       bool nullable,
                       const char* field_name,
                       ValidationContext* context);
// Whether the id can name an associated end at all; whether the peer may
// give that end is the router's question, asked while reading.
bool ValidateAssociatedEndpoint(const AssociatedEndpointHandle_Data& field,
                                bool nullable,
                                const char* field_name,
                                ValidationContext* context);
bool ValidateAssociatedInterface(const AssociatedInterface_Data& field,
                                 bool nullable,
                                 const char* field_name,
                                 ValidationContext* context);

template <typename E>
bool ValidateArrayData(const Array_Data<E>* array,
                       const ContainerValidateParams& params,
                       ValidationContext* context);

// Any reference: to a struct (T::Validate), an array or a string.
template <typename T>
bool ValidateReference(const Pointer<T>& field,
                       bool nullable,
                       const ContainerValidateParams* params,
                       const char* field_name,
                       ValidationContext* context) {
  if (field.is_null()) {
    if (nullable)
      return true;
    context->ReportError(VALIDATION_ERROR_UNEXPECTED_NULL_POINTER,
                         std::string("null ") + field_name);
    return false;
  }
  if (!ValidateEncodedPointer(&field.offset, context))
    return false;
  ValidationContext::ScopedDepthTracker depth(context);
  if (context->ExceedsMaxDepth()) {
    context->ReportError(VALIDATION_ERROR_MAX_RECURSION_DEPTH);
    return false;
  }
  const T* target = field.Get();
  if constexpr (IsArrayData<T>::value) {
    return ValidateArrayData(
        target, params ? *params : ContainerValidateParams(), context);
  } else {
    return T::Validate(target, context);
  }
}

template <typename T>
bool ValidateStruct(const Pointer<T>& field,
                    bool nullable,
                    const char* field_name,
                    ValidationContext* context) {
  static_assert(!IsArrayData<T>::value);
  return ValidateReference(field, nullable, nullptr, field_name, context);
}

inline bool ValidateString(const Pointer<String_Data>& field,
                           bool nullable,
                           const char* field_name,
                           ValidationContext* context) {
  return ValidateReference(field, nullable, nullptr, field_name, context);
}

template <typename E>
bool ValidateArray(const Pointer<Array_Data<E>>& field,
                   bool nullable,
                   const ContainerValidateParams& params,
                   const char* field_name,
                   ValidationContext* context) {
  return ValidateReference(field, nullable, &params, field_name, context);
}

template <typename E>
bool ValidateArrayData(const Array_Data<E>* array,
                       const ContainerValidateParams& params,
                       ValidationContext* context) {
  if (!IsAligned8(array)) {
    context->ReportError(VALIDATION_ERROR_MISALIGNED_OBJECT, "array");
    return false;
  }
  if (!context->IsValidRange(array, sizeof(ArrayHeader))) {
    context->ReportError(VALIDATION_ERROR_ILLEGAL_MEMORY_RANGE,
                         "array header outside the message");
    return false;
  }
  const ArrayHeader header = array->header;
  const uint64_t min_num_bytes =
      sizeof(ArrayHeader) + uint64_t{sizeof(E)} * header.num_elements;
  if (header.num_bytes < min_num_bytes) {
    context->ReportError(VALIDATION_ERROR_UNEXPECTED_ARRAY_HEADER,
                         std::to_string(header.num_elements) +
                             " elements do not fit in " +
                             std::to_string(header.num_bytes) + " bytes");
    return false;
  }
  if (params.expected_num_elements &&
      header.num_elements != params.expected_num_elements) {
    context->ReportError(VALIDATION_ERROR_UNEXPECTED_ARRAY_HEADER,
                         "unexpected number of elements");
    return false;
  }
  if (!context->ClaimMemory(array, header.num_bytes)) {
    context->ReportError(VALIDATION_ERROR_ILLEGAL_MEMORY_RANGE,
                         "array outside the message or overlapping");
    return false;
  }
  if constexpr (IsPointer<E>::value) {
    for (uint32_t i = 0; i < header.num_elements; ++i) {
      if (!ValidateReference(array->at(i), params.elements_nullable,
                             params.element_params, "array element", context)) {
        return false;
      }
    }
  } else if constexpr (std::is_same_v<E, Handle_Data>) {
    for (uint32_t i = 0; i < header.num_elements; ++i) {
      if (!ValidateHandle(array->at(i), params.elements_nullable,
                          "array element", context)) {
        return false;
      }
    }
  } else if constexpr (std::is_same_v<E, Interface_Data>) {
    for (uint32_t i = 0; i < header.num_elements; ++i) {
      if (!ValidateInterface(array->at(i), params.elements_nullable,
                             "array element", context)) {
        return false;
      }
    }
  } else {
    static_assert(std::is_arithmetic_v<E>, "unsupported array element");
  }
  return true;
}

// Runs T::Validate on the message's parameter struct.
template <typename T>
bool ValidateMessagePayload(const Message* message,
                            ValidationContext* context) {
  return T::Validate(message->payload(), context);
}

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_UTIL_H_

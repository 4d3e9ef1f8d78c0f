#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_ERRORS_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_ERRORS_H_

namespace mojo {
namespace internal {

enum ValidationError {
  VALIDATION_ERROR_NONE,
  // An object (struct or array) does not start on an 8-byte boundary.
  VALIDATION_ERROR_MISALIGNED_OBJECT,
  // An object lies (partly) outside the message, or before the end of an
  // object met earlier (references must point forward, without overlap).
  VALIDATION_ERROR_ILLEGAL_MEMORY_RANGE,
  // A struct header declares a size smaller than the struct's fields.
  VALIDATION_ERROR_UNEXPECTED_STRUCT_HEADER,
  // An array header declares fewer bytes than its elements need, or the
  // wrong number of elements.
  VALIDATION_ERROR_UNEXPECTED_ARRAY_HEADER,
  // A handle index beyond the message's handles, or used out of order.
  VALIDATION_ERROR_ILLEGAL_HANDLE,
  // No handle where one is required.
  VALIDATION_ERROR_UNEXPECTED_INVALID_HANDLE,
  // A reference whose offset leaves the address space.
  VALIDATION_ERROR_ILLEGAL_POINTER,
  // A null reference where one is required.
  VALIDATION_ERROR_UNEXPECTED_NULL_POINTER,
  // Flags that do not fit the method (reply expected or not, response).
  VALIDATION_ERROR_MESSAGE_HEADER_INVALID_FLAGS,
  // A message id the interface does not have.
  VALIDATION_ERROR_MESSAGE_HEADER_UNKNOWN_METHOD,
  // A malformed message header.
  VALIDATION_ERROR_MESSAGE_HEADER_INVALID,
  // Well-formed bytes that do not make a valid value (checked after
  // validation, while reading).
  VALIDATION_ERROR_DESERIALIZATION_FAILED,
  // References nested deeper than kMaxValidationDepth.
  VALIDATION_ERROR_MAX_RECURSION_DEPTH,
  // An associated interface end that no interface id can name (the
  // primary interface, the routers' own).
  VALIDATION_ERROR_ILLEGAL_INTERFACE_ID,
  // No associated interface end where one is required.
  VALIDATION_ERROR_UNEXPECTED_INVALID_INTERFACE_ID,
};

const char* ValidationErrorToString(ValidationError error);

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_ERRORS_H_

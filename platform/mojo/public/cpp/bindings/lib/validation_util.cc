/*
 * Checks the parts of a received message one by one: its flags, struct headers, encoded
 * references, handles and associated interface ids. Each check reports a failure on the shared
 * ValidationContext and returns false, so callers can chain checks and stop at the first that
 * fails. Struct and handle checks also advance the context's cursors, so a second run on the same
 * struct or valid handle fails.
 */
#include "mojo/public/cpp/bindings/lib/validation_util.h"

#include <string>

#include "mojo/public/cpp/bindings/interface_id.h"

namespace mojo {
namespace internal {

namespace {

// Both flags must match exactly. Other bits do not affect the result but show up in the error
// text, which prints the raw flags.
bool CheckFlags(const Message* message,
                bool want_expects_response,
                bool want_is_response,
                ValidationContext* context) {
  const bool expects_response = message->has_flag(kMessageExpectsResponse);
  const bool is_response = message->has_flag(kMessageIsResponse);
  if (expects_response != want_expects_response ||
      is_response != want_is_response) {
    context->ReportError(VALIDATION_ERROR_MESSAGE_HEADER_INVALID_FLAGS,
                         "flags " + std::to_string(message->flags()) +
                             " for message " + std::to_string(message->name()));
    return false;
  }
  return true;
}

}  // namespace

bool ValidateMessageIsRequestWithoutResponse(const Message* message,
                                             ValidationContext* context) {
  return CheckFlags(message, false, false, context);
}

bool ValidateMessageIsRequestExpectingResponse(const Message* message,
                                               ValidationContext* context) {
  return CheckFlags(message, true, false, context);
}

// A message with both flags set fails here as in the two checks above: a response never expects a
// reply of its own.
bool ValidateMessageIsResponse(const Message* message,
                               ValidationContext* context) {
  return CheckFlags(message, false, true, context);
}

// The result is always false, so a validator can return this call directly.
bool ReportUnknownMethod(const Message* message, ValidationContext* context) {
  context->ReportError(VALIDATION_ERROR_MESSAGE_HEADER_UNKNOWN_METHOD,
                       "message id " + std::to_string(message->name()));
  return false;
}

// The order of the steps matters: alignment and the header's range are checked before the header
// is read, and the memory is claimed last, once the declared size is known to be large enough. A
// size above the minimum is accepted and claimed in full: with a minimum of 16 and a declared 24,
// the next object must start at byte 24 or later.
bool ValidateStructHeaderAndClaimMemory(const void* data,
                                        uint32_t min_num_bytes,
                                        ValidationContext* context) {
  if (!IsAligned8(data)) {
    context->ReportError(VALIDATION_ERROR_MISALIGNED_OBJECT, "struct");
    return false;
  }
  if (!context->IsValidRange(data, sizeof(StructHeader))) {
    context->ReportError(VALIDATION_ERROR_ILLEGAL_MEMORY_RANGE,
                         "struct header outside the message");
    return false;
  }
  const StructHeader* header = static_cast<const StructHeader*>(data);
  // The first test matters when min_num_bytes is smaller than the header itself.
  if (header->num_bytes < sizeof(StructHeader) ||
      header->num_bytes < min_num_bytes) {
    context->ReportError(VALIDATION_ERROR_UNEXPECTED_STRUCT_HEADER,
                         "struct of " + std::to_string(header->num_bytes) +
                             " bytes, expected at least " +
                             std::to_string(min_num_bytes));
    return false;
  }
  if (!context->ClaimMemory(data, header->num_bytes)) {
    context->ReportError(VALIDATION_ERROR_ILLEGAL_MEMORY_RANGE,
                         "struct outside the message or overlapping");
    return false;
  }
  return true;
}

// Offsets count from the field's own address and are unsigned, so a reference cannot point
// backwards from its field. With the field at byte 8 of 64, offsets up to 56 pass; 56 points at
// the very end, and the target's own header check then refuses it. Zero means null, which
// ValidateReference handles before this call.
bool ValidateEncodedPointer(const uint64_t* offset,
                            ValidationContext* context) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(offset);
  // Tests whether base + *offset would wrap, without computing the sum.
  if (*offset > std::numeric_limits<uintptr_t>::max() - base) {
    context->ReportError(VALIDATION_ERROR_ILLEGAL_POINTER);
    return false;
  }
  // Checked here, in integers: a pointer formed outside the buffer is
  // already undefined behaviour.
  const uintptr_t end = reinterpret_cast<uintptr_t>(context->data_end());
  // base > end has to be tested first, since end - base would wrap otherwise.
  if (base > end || *offset > end - base) {
    context->ReportError(VALIDATION_ERROR_ILLEGAL_MEMORY_RANGE,
                         "reference outside the message");
    return false;
  }
  return true;
}

bool ValidateHandle(const Handle_Data& field,
                    bool nullable,
                    const char* field_name,
                    ValidationContext* context) {
  // An absent handle claims nothing, so the handle cursor stays where it was.
  if (!field.is_valid()) {
    if (nullable)
      return true;
    context->ReportError(VALIDATION_ERROR_UNEXPECTED_INVALID_HANDLE,
                         std::string("no handle for ") + field_name);
    return false;
  }
  if (!context->ClaimHandle(field)) {
    context->ReportError(VALIDATION_ERROR_ILLEGAL_HANDLE,
                         std::string("handle index ") +
                             std::to_string(field.value) + " for " +
                             field_name);
    return false;
  }
  return true;
}

bool ValidateInterface(const Interface_Data& field,
                       bool nullable,
                       const char* field_name,
                       ValidationContext* context) {
  return ValidateHandle(field.handle, nullable, field_name, context);
}

// Unlike a handle, an id is not claimed on the context, so ids may come in any order.
bool ValidateAssociatedEndpoint(const AssociatedEndpointHandle_Data& field,
                                bool nullable,
                                const char* field_name,
                                ValidationContext* context) {
  if (!field.is_valid()) {
    if (nullable)
      return true;
    context->ReportError(VALIDATION_ERROR_UNEXPECTED_INVALID_INTERFACE_ID,
                         std::string("no interface end for ") + field_name);
    return false;
  }
  if (!IsAssociatedInterfaceId(field.value)) {
    context->ReportError(VALIDATION_ERROR_ILLEGAL_INTERFACE_ID,
                         std::string("interface id ") +
                             std::to_string(field.value) + " for " +
                             field_name);
    return false;
  }
  return true;
}

bool ValidateAssociatedInterface(const AssociatedInterface_Data& field,
                                 bool nullable,
                                 const char* field_name,
                                 ValidationContext* context) {
  return ValidateAssociatedEndpoint(field.handle, nullable, field_name,
                                    context);
}

}  // namespace internal
}  // namespace mojo

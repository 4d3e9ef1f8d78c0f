/*
 * Records how far validation has got through a received message, as two cursors that only move
 * forward: one over the bytes, one over the handle indices. Validators range-check a header, read
 * its size, then claim the whole object, which moves the byte cursor. The first failure they
 * report is kept, and ErrorString turns it into text.
 */
#include "mojo/public/cpp/bindings/lib/validation_context.h"

#include <limits>

namespace mojo {
namespace internal {

ValidationContext::ValidationContext(const void* data,
                                     size_t data_num_bytes,
                                     size_t num_handles,
                                     Message* message,
                                     std::string_view description)
    : data_begin_(static_cast<const uint8_t*>(data)),
      data_end_(static_cast<const uint8_t*>(data) + data_num_bytes),
      next_unclaimed_(static_cast<const uint8_t*>(data)),
      num_handles_(num_handles > std::numeric_limits<uint32_t>::max()
                       ? std::numeric_limits<uint32_t>::max()
                       : static_cast<uint32_t>(num_handles)),
      message_(message),
      description_(description) {}

ValidationContext::~ValidationContext() = default;

// The size is compared with the bytes left, not added to the position, so a huge num_bytes cannot
// wrap. In 32 bytes of data, position 24 allows 8 bytes but not 9; the end itself is valid for 0
// bytes.
bool ValidationContext::IsValidRange(const void* position,
                                     uint64_t num_bytes) const {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(position);
  const uintptr_t data_begin = reinterpret_cast<uintptr_t>(data_begin_);
  const uintptr_t data_end = reinterpret_cast<uintptr_t>(data_end_);
  if (begin < data_begin || begin > data_end)
    return false;
  return num_bytes <= data_end - begin;
}

bool ValidationContext::ClaimMemory(const void* position, uint64_t num_bytes) {
  if (!IsValidRange(position, num_bytes))
    return false;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(position);
  if (begin < reinterpret_cast<uintptr_t>(next_unclaimed_))
    return false;
  const uint8_t* end = static_cast<const uint8_t*>(position) + num_bytes;
  // The next object starts aligned; the end of the data bounds it anyway.
  const uintptr_t aligned_end =
      (reinterpret_cast<uintptr_t>(end) + 7) & ~uintptr_t{7};
  // A 13-byte object at address 80 ends at 93, so the cursor goes to (93 + 7) & ~7 = 96, or to
  // data_end_ if the data stops sooner.
  next_unclaimed_ =
      aligned_end > reinterpret_cast<uintptr_t>(data_end_)
          ? data_end_
          : data_begin_ +
                (aligned_end - reinterpret_cast<uintptr_t>(data_begin_));
  return true;
}

bool ValidationContext::ClaimHandle(const Handle_Data& encoded) {
  if (!encoded.is_valid())
    return true;
  if (encoded.value >= num_handles_ || encoded.value < next_unclaimed_handle_)
    return false;
  // Kept in 64 bits so that the increment cannot wrap. Indices may be skipped, but not revisited:
  // after 0 and 2, index 1 is refused.
  next_unclaimed_handle_ = uint64_t{encoded.value} + 1;
  return true;
}

void ValidationContext::ReportError(ValidationError error,
                                    std::string_view detail) {
  if (error_ != VALIDATION_ERROR_NONE)
    return;
  error_ = error;
  // Copied because callers pass views of temporary strings.
  error_detail_ = std::string(detail);
}

std::string ValidationContext::ErrorString() const {
  std::string result = "Validation failed for ";
  result += description_.empty() ? std::string_view("message") : description_;
  result += " [";
  result += ValidationErrorToString(error_);
  result += "]";
  if (!error_detail_.empty()) {
    result += " (";
    result += error_detail_;
    result += ")";
  }
  return result;
}

}  // namespace internal
}  // namespace mojo

#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_CONTEXT_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_CONTEXT_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>

#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/validation_errors.h"

namespace mojo {

class Message;

namespace internal {

// How deeply references may nest in one message.
inline constexpr int kMaxValidationDepth = 200;

// Checks received bytes before anything reads them. Every object reached
// through a reference must lie inside the data, start 8-byte aligned, and
// start at or after the end of the last object claimed: objects are laid
// out in the order they are reached, so a reference that points backwards
// or into an earlier object is rejected, and no byte is read as two
// objects. Handle indices must be below the number of handles received and
// increase strictly, so no handle is taken twice.
class ValidationContext {
 public:
  // `data` is the start of the parameter struct. `message` and
  // `description` (the interface name) only go into error reports; the
  // text of `description` must outlive the context.
  ValidationContext(const void* data,
                    size_t data_num_bytes,
                    size_t num_handles,
                    Message* message = nullptr,
                    std::string_view description = {});
  ValidationContext(const ValidationContext&) = delete;
  ValidationContext& operator=(const ValidationContext&) = delete;
  ~ValidationContext();

  bool IsValidRange(const void* position, uint64_t num_bytes) const;
  // False when the range is outside the data or not after the last claim.
  bool ClaimMemory(const void* position, uint64_t num_bytes);
  // True for the invalid value (nullability is the caller's business).
  bool ClaimHandle(const Handle_Data& encoded);

  // Counts one level of reference nesting for its lifetime.
  class ScopedDepthTracker {
   public:
    explicit ScopedDepthTracker(ValidationContext* context)
        : context_(context) {
      ++context_->depth_;
    }
    ScopedDepthTracker(const ScopedDepthTracker&) = delete;
    ScopedDepthTracker& operator=(const ScopedDepthTracker&) = delete;
    ~ScopedDepthTracker() { --context_->depth_; }

   private:
    ValidationContext* const context_;
  };
  bool ExceedsMaxDepth() const { return depth_ > kMaxValidationDepth; }

  // Keeps the first error reported.
  void ReportError(ValidationError error, std::string_view detail = {});
  ValidationError error() const { return error_; }
  const std::string& error_detail() const { return error_detail_; }
  // "Validation failed for <description> [<ERROR>] (<detail>)".
  std::string ErrorString() const;

  Message* message() const { return message_; }
  std::string_view description() const { return description_; }
  const uint8_t* data_begin() const { return data_begin_; }
  const uint8_t* data_end() const { return data_end_; }

 private:
  const uint8_t* const data_begin_;
  const uint8_t* const data_end_;
  const uint8_t* next_unclaimed_;
  const uint32_t num_handles_;
  uint64_t next_unclaimed_handle_ = 0;
  int depth_ = 0;
  Message* const message_;
  const std::string_view description_;
  ValidationError error_ = VALIDATION_ERROR_NONE;
  std::string error_detail_;
};

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_CONTEXT_H_

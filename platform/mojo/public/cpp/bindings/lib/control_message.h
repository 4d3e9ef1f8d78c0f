#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_CONTROL_MESSAGE_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_CONTROL_MESSAGE_H_

#include <stdint.h>

#include <string>

#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/message.h"

// Messages that the bindings exchange on every pipe, beside the interface's
// own: they use message ids no interface method has.

namespace mojo {
namespace internal {

class ValidationContext;

// A round trip: the other end replies once it has dispatched everything
// sent before (used to flush a pipe in tests). Empty parameter struct.
inline constexpr uint32_t kRunMessageId = 0xFFFFFFFF;

// The last message before a deliberate close, carrying the reason that the
// other end's disconnect-with-reason handler receives.
inline constexpr uint32_t kDisconnectReasonMessageId = 0xFFFFFFFE;

struct RunMessageParams_Data {
  StructHeader header;
  static bool Validate(const void* data, ValidationContext* context);
};
static_assert(sizeof(RunMessageParams_Data) == 8);

struct DisconnectReason_Data {
  StructHeader header;
  uint32_t custom_reason;
  uint32_t padding;
  Pointer<String_Data> description;
  static bool Validate(const void* data, ValidationContext* context);
};
static_assert(sizeof(DisconnectReason_Data) == 24);
static_assert(offsetof(DisconnectReason_Data, description) == 16);

inline bool IsControlMessage(const Message& message) {
  return message.name() == kRunMessageId ||
         message.name() == kDisconnectReasonMessageId;
}

Message BuildRunMessage(uint32_t flags);
Message BuildDisconnectReasonMessage(uint32_t custom_reason,
                                     const std::string& description);

// Checks a received control message (flags and parameters).
bool ValidateControlMessage(Message* message, ValidationContext* context);

// For a message that passed ValidateControlMessage().
void ReadDisconnectReason(const Message& message,
                          uint32_t* custom_reason,
                          std::string* description);

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_CONTROL_MESSAGE_H_

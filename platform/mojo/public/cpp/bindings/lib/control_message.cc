/*
 * Builds, validates and reads the bindings' two control messages. A builder lays the parameter
 * struct out in a new message. On arrival ValidateControlMessage() checks the flags for that
 * message id and then the payload, and ReadDisconnectReason() relies on that check having passed.
 */
#include "mojo/public/cpp/bindings/lib/control_message.h"

#include "mojo/public/cpp/bindings/lib/serialization.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/lib/validation_util.h"

namespace mojo {
namespace internal {

// static
bool RunMessageParams_Data::Validate(const void* data,
                                     ValidationContext* context) {
  return ValidateStructHeaderAndClaimMemory(data, sizeof(RunMessageParams_Data),
                                            context);
}

// static
bool DisconnectReason_Data::Validate(const void* data,
                                     ValidationContext* context) {
  // The struct itself is checked before its description field is read; a buffer too short for it
  // stops here.
  if (!ValidateStructHeaderAndClaimMemory(data, sizeof(DisconnectReason_Data),
                                          context)) {
    return false;
  }
  const auto* object = static_cast<const DisconnectReason_Data*>(data);
  return ValidateString(object->description, false, "description", context);
}

Message BuildRunMessage(uint32_t flags) {
  Message message(kRunMessageId, flags);
  Serializer serializer(&message);
  serializer.AllocateStruct<RunMessageParams_Data>();
  return message;
}

Message BuildDisconnectReasonMessage(uint32_t custom_reason,
                                     const std::string& description) {
  Message message(kDisconnectReasonMessageId, 0);
  Serializer serializer(&message);
  auto params = serializer.AllocateStruct<DisconnectReason_Data>();
  params->custom_reason = custom_reason;
  auto text = serializer.SerializeString(description);
  // The field stores the distance from itself to the text, so the text has to be allocated first.
  params->description.Set(text.data());
  return message;
}

bool ValidateControlMessage(Message* message, ValidationContext* context) {
  switch (message->name()) {
    case kRunMessageId: {
      const bool is_response = message->has_flag(kMessageIsResponse);
      // This id serves for both directions of the round trip, so the response flag picks which
      // flag rules apply.
      if (!(is_response ? ValidateMessageIsResponse(message, context)
                        : ValidateMessageIsRequestExpectingResponse(message,
                                                                    context))) {
        return false;
      }
      return ValidateMessagePayload<RunMessageParams_Data>(message, context);
    }
    case kDisconnectReasonMessageId:
      return ValidateMessageIsRequestWithoutResponse(message, context) &&
             ValidateMessagePayload<DisconnectReason_Data>(message, context);
  }
  // Reached for an id that is neither of the two control messages.
  return ReportUnknownMethod(message, context);
}

void ReadDisconnectReason(const Message& message,
                          uint32_t* custom_reason,
                          std::string* description) {
  // Casts the payload without checking it; the string offset is followed as it stands.
  const auto* params =
      reinterpret_cast<const DisconnectReason_Data*>(message.payload());
  *custom_reason = params->custom_reason;
  *description = DeserializeString(params->description.Get());
}

}  // namespace internal
}  // namespace mojo

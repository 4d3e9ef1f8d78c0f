/*
 * Keeps the defaulted special members of MessageBoxSettings out of the header; a copy shares the
 * unowned parent window pointer.
 */
#include "shell/common/ui/message_box_settings.h"

namespace kestrune {

MessageBoxSettings::MessageBoxSettings() = default;
MessageBoxSettings::MessageBoxSettings(const MessageBoxSettings&) = default;
MessageBoxSettings& MessageBoxSettings::operator=(const MessageBoxSettings&) =
    default;
MessageBoxSettings::~MessageBoxSettings() = default;

}  // namespace kestrune

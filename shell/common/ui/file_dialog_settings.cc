/*
 * Defines the special members of DialogSettings out of line, all defaulted, so copies are made
 * member by member.
 */
#include "shell/common/ui/file_dialog_settings.h"

namespace kestrune::file_dialog {

DialogSettings::DialogSettings() = default;
DialogSettings::DialogSettings(const DialogSettings&) = default;
DialogSettings& DialogSettings::operator=(const DialogSettings&) = default;
DialogSettings::~DialogSettings() = default;

}  // namespace kestrune::file_dialog

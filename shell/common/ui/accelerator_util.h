#ifndef SHELL_COMMON_UI_ACCELERATOR_UTIL_H_
#define SHELL_COMMON_UI_ACCELERATOR_UTIL_H_

#include <string_view>

#include "ui/base/accelerators/accelerator.h"

namespace accelerator_util {

// Parses an accelerator such as "CommandOrControl+Shift+Z": modifier and key
// names joined by "+", any case, in any order, spaces around names ignored.
// Logs and returns false, leaving *accelerator alone, for a non-ASCII
// string or one without a key; unknown names before the key are logged and
// skipped.
bool StringToAccelerator(std::string_view shortcut,
                         ui::Accelerator* accelerator);

}  // namespace accelerator_util

#endif  // SHELL_COMMON_UI_ACCELERATOR_UTIL_H_

#ifndef SHELL_COMMON_PLATFORM_UTIL_H_
#define SHELL_COMMON_PLATFORM_UTIL_H_

#include <string>

namespace platform_util {

// The desktop entry id the application runs under, from the environment
// variable CHROME_DESKTOP (set by app.setDesktopName or by the launcher).
// False when the variable is not set; an empty value counts as set.
bool GetDesktopName(std::string* setme);

// The application id of the desktop entry: CHROME_DESKTOP without a
// trailing ".desktop" (in any case); empty when the variable is not set.
std::string GetXdgAppId();

}  // namespace platform_util

#endif  // SHELL_COMMON_PLATFORM_UTIL_H_

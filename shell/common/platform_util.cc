/*
 * Derives the application id from CHROME_DESKTOP, reading the environment anew on each call, so
 * nothing is cached.
 */
#include "shell/common/platform_util.h"

#include <memory>
#include <string_view>

#include "base/environment.h"
#include "base/strings/string_util.h"

namespace platform_util {

bool GetDesktopName(std::string* setme) {
  std::unique_ptr<base::Environment> env(base::Environment::Create());
  return env->GetVar("CHROME_DESKTOP", setme);
}

std::string GetXdgAppId() {
  constexpr std::string_view kDesktopSuffix = ".desktop";
  std::string name;
  if (!GetDesktopName(&name))
    return std::string();
  if (base::EndsWith(name, kDesktopSuffix,
                     base::CompareCase::INSENSITIVE_ASCII)) {
    // The matched suffix means at least 8 characters, so the subtraction cannot wrap:
    // "app.DESKTOP" goes from 11 to 3.
    name.resize(name.size() - kDesktopSuffix.size());
  }
  return name;
}

}  // namespace platform_util

#include "shell/common/platform_util.h"

#include <memory>

#include "base/environment.h"

namespace platform_util {

bool GetDesktopName(std::string* setme) {
  std::unique_ptr<base::Environment> env(base::Environment::Create());
  return env->GetVar("CHROME_DESKTOP", setme);
}

}  // namespace platform_util

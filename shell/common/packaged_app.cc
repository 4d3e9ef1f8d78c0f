/*
 * Reads the environment variable and the executable's path, then hands both to the overload that
 * holds the rule.
 */
#include "shell/common/packaged_app.h"

#include <cstdlib>

#include "base/base_paths.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"

namespace kestrune {

bool IsPackagedApp(bool force_is_packaged, const base::FilePath& executable) {
  if (force_is_packaged)
    return true;
  if (executable.empty())
    return true;
  return base::ToLowerASCII(executable.BaseName().value()) != "kestrune";
}

bool IsPackagedApp() {
  const bool forced = std::getenv("KESTRUNE_FORCE_IS_PACKAGED") != nullptr;
  base::FilePath executable;
  // If the lookup leaves the path empty, the overload answers packaged.
  if (!forced)
    base::PathService::Get(base::FILE_EXE, &executable);
  return IsPackagedApp(forced, executable);
}

}  // namespace kestrune

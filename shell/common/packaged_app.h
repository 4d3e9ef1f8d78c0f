#ifndef SHELL_COMMON_PACKAGED_APP_H_
#define SHELL_COMMON_PACKAGED_APP_H_

#include "base/files/file_path.h"

namespace kestrune {

// Whether this executable runs a packaged application rather than the
// framework's own development binary: true when KESTRUNE_FORCE_IS_PACKAGED
// is set (to anything, even empty); otherwise true unless the executable's
// base name, lower-cased, is exactly "kestrune". An executable path that
// cannot be found counts as packaged, the stricter answer.
bool IsPackagedApp();

// The same rule on given inputs.
bool IsPackagedApp(bool force_is_packaged, const base::FilePath& executable);

}  // namespace kestrune

#endif  // SHELL_COMMON_PACKAGED_APP_H_

#ifndef SHELL_BROWSER_KESTRUNE_BROWSER_MAIN_PARTS_LINUX_H_
#define SHELL_BROWSER_KESTRUNE_BROWSER_MAIN_PARTS_LINUX_H_

#include <string>

#include "components/os_crypt/sync/key_storage_util_linux.h"

namespace base {
class CommandLine;
class Environment;
class FilePath;
}  // namespace base

namespace kestrune {

// Whether a Wayland compositor can be reached: WAYLAND_DISPLAY is set, or
// XDG_RUNTIME_DIR holds a "wayland-0" socket. May touch the file system.
bool HasWaylandDisplay(base::Environment* env);

// Chooses between X11 and Wayland before the display layer exists, from
// the switch "ozone-platform-hint" (else KESTRUNE_OZONE_PLATFORM_HINT), the
// session type and the reachable compositor, and records the choice as the
// switch "ozone-platform" on `command_line` (an "ozone-platform" already
// there wins). Forwards DESKTOP_STARTUP_ID as "desktop-startup-id". Logs a
// warning when a Wayland wish falls back to X11.
void DetectOzonePlatform(base::CommandLine* command_line,
                         base::Environment* env);
// The same on the process's command line and environment.
void DetectOzonePlatform();

// Configures OS encryption (the key store of cookies and safeStorage) for
// the application `app_name` whose session data lives in `session_data`:
// the store named by "password-store", the choice stored in `session_data`
// honoured when "enable-encryption-selection" is given, otherwise the
// desktop's store. Returns the store selected. Reads the file system.
os_crypt::SelectedLinuxBackend ConfigureOSCrypt(
    const base::CommandLine& command_line,
    base::Environment* env,
    const std::string& app_name,
    const base::FilePath& session_data);

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_BROWSER_MAIN_PARTS_LINUX_H_

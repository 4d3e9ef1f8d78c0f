#ifndef SHELL_BROWSER_KESTRUNE_BROWSER_MAIN_PARTS_LINUX_H_
#define SHELL_BROWSER_KESTRUNE_BROWSER_MAIN_PARTS_LINUX_H_

namespace base {
class CommandLine;
class Environment;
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

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_BROWSER_MAIN_PARTS_LINUX_H_

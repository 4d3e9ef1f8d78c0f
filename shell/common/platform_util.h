#ifndef SHELL_COMMON_PLATFORM_UTIL_H_
#define SHELL_COMMON_PLATFORM_UTIL_H_

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/callback.h"

class GURL;

namespace platform_util {

// Handing paths and URLs to the desktop: its file manager (over D-Bus),
// xdg-open and xdg-email, a trash tool, the bell. Call on a thread with a
// task runner (the UI thread); callbacks run on that thread, never before
// the call returns. Paths given to tools are made absolute first, so none
// can pass for an option.

using OpenCallback = base::OnceCallback<void(const std::string& error)>;
using TrashCallback =
    base::OnceCallback<void(bool success, const std::string& error)>;

// Not used on this platform; kept for the callers that pass them.
struct OpenExternalOptions {
  bool activate = true;
  base::FilePath working_dir;
  bool log_usage = false;
};

// Shows the item selected in the file manager (org.freedesktop.FileManager1,
// else the desktop portal, else the folder opened with xdg-open). Returns
// at once; failures are logged.
void ShowItemInFolder(const base::FilePath& full_path);

// Opens the path with its default application (xdg-open) and reports when
// the opener has exited: an empty text for success, else what went wrong
// ("Failed to open path" when the opener cannot be started). The wait does
// not hold the calling thread.
void OpenPath(const base::FilePath& full_path, OpenCallback callback);

// Starts the URL's handler (xdg-email for mailto:, else xdg-open) without
// waiting for it; the callback gets "" once started, or "Failed to open
// path" (also for an invalid URL, which is not handed on).
void OpenExternal(const GURL& url,
                  const OpenExternalOptions& options,
                  OpenCallback callback);

// Moves the item to the trash with the trash tool of the desktop (see
// TrashCommand), waiting on a pool thread.
void TrashItem(const base::FilePath& full_path, TrashCallback callback);

// The terminal bell: BEL to /dev/console, else /dev/tty. Never blocks.
void Beep();

// The desktop entry id the application runs under, from the environment
// variable CHROME_DESKTOP (set by app.setDesktopName or by the launcher).
// False when the variable is not set; an empty value counts as set.
bool GetDesktopName(std::string* setme);
// CHROME_DESKTOP without a trailing ".desktop" (any case); empty when the
// variable is not set.
std::string GetXdgAppId();

namespace internal {

// The text a finished desktop tool's exit code stands for: "" for 0, the
// freedesktop tools' meanings for 1 to 4, "The action failed" for any other
// code (a signal, a shell that could not run the tool: 127) and for a wait
// that failed (-1).
std::string ErrorTextForExitCode(int exit_code);

// The trash tool's command line for `absolute_path`: the tool named by
// KESTRUNE_TRASH when set (even empty), else kioclient5 on KDE 4 and 5,
// kioclient on KDE 3, and gio otherwise.
std::vector<std::string> TrashCommand(const base::FilePath& absolute_path);

// `path` made absolute against the current directory (no file system
// access beyond that); the empty path stays empty.
base::FilePath MakeAbsolute(const base::FilePath& path);

// Writes BEL to the first of `devices` that opens for writing without
// blocking; false when none does.
bool RingBell(const std::vector<std::string>& devices);

}  // namespace internal

}  // namespace platform_util

#endif  // SHELL_COMMON_PLATFORM_UTIL_H_

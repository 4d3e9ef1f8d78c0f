/*
 * Checks whether GDK has a default display and, when it has none, words the error from the
 * environment. EnsureDisplay passes at once if there is a display; only when the check fails does
 * it read the variables and throw the text on the isolate.
 */
#include "shell/browser/ui/display_required.h"

#include <gdk/gdk.h>

#include <cstdlib>

#include "shell/common/gin_helper/error_thrower.h"

namespace kestrune {

namespace {

// The variable's value, or null when it is unset or empty (GDK ignores an
// empty one as well).
const char* DisplayVariable(const char* name) {
  const char* value = getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

bool HasDisplay() {
  return gdk_display_get_default() != nullptr;
}

std::string NoDisplayMessage(std::string_view what) {
  std::string message(what);
  const char* x11 = DisplayVariable("DISPLAY");
  const char* wayland = DisplayVariable("WAYLAND_DISPLAY");
  if (!x11 && !wayland) {
    message += ": no display is available (neither DISPLAY nor "
               "WAYLAND_DISPLAY is set)";
    return message;
  }
  // A variable is set, yet no display was opened. For "Menu" with DISPLAY=:0 and
  // WAYLAND_DISPLAY=w0 the result is "Menu: the display cannot be opened (DISPLAY=:0,
  // WAYLAND_DISPLAY=w0)".
  message += ": the display cannot be opened (";
  if (x11) {
    message += "DISPLAY=";
    message += x11;
  }
  if (wayland) {
    if (x11)
      message += ", ";
    message += "WAYLAND_DISPLAY=";
    message += wayland;
  }
  message += ")";
  return message;
}

bool EnsureDisplay(v8::Isolate* isolate, std::string_view what) {
  if (HasDisplay())
    return true;
  gin_helper::ErrorThrower(isolate).ThrowError(NoDisplayMessage(what));
  return false;
}

}  // namespace kestrune

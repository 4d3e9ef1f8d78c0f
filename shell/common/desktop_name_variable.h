#ifndef SHELL_COMMON_DESKTOP_NAME_VARIABLE_H_
#define SHELL_COMMON_DESKTOP_NAME_VARIABLE_H_

#include <string>

namespace kestrune {

// The desktop entry id lives in the environment variable CHROME_DESKTOP,
// where children and the desktop libraries find it. The application sets it
// (app.setDesktopName) while other threads of the process run and may be
// reading the environment. Adding a variable can move the environment's
// array under them; replacing the value of one that exists only swaps one
// pointer, and the C library keeps the old value readable. So the variable
// is made to exist while the process still has one thread, and is only ever
// replaced afterwards.

// Makes CHROME_DESKTOP exist: an inherited value is kept, a missing one is
// added empty. Call before any thread is started.
void ReserveDesktopNameVariable();

// Sets CHROME_DESKTOP to `name` (cut at a NUL). Safe while other threads
// read the environment once ReserveDesktopNameVariable() has run; before,
// it adds the variable.
void SetDesktopNameVariable(const std::string& name);

}  // namespace kestrune

#endif  // SHELL_COMMON_DESKTOP_NAME_VARIABLE_H_

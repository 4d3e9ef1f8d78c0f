#ifndef SHELL_BROWSER_UI_DISPLAY_REQUIRED_H_
#define SHELL_BROWSER_UI_DISPLAY_REQUIRED_H_

#include <string>
#include <string_view>

namespace v8 {
class Isolate;
}

namespace kestrune {

// Whether the browser has a display connection. Without one (run over SSH
// or in CI with no X server or compositor) GTK aborts the process on the
// first widget, so windows, views, menus and dialogs check this first.
bool HasDisplay();

// "<what>: " and why there is no display, naming the variables looked at.
std::string NoDisplayMessage(std::string_view what);

// True when there is a display; otherwise throws an Error with
// NoDisplayMessage(what) on `isolate` and returns false.
bool EnsureDisplay(v8::Isolate* isolate, std::string_view what);

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_DISPLAY_REQUIRED_H_

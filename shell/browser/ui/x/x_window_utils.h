#ifndef SHELL_BROWSER_UI_X_X_WINDOW_UTILS_H_
#define SHELL_BROWSER_UI_X_X_WINDOW_UTILS_H_

#include <string>

#include "ui/base/x/x11_util.h"

namespace kestrune {

// X11 requests the views toolkit has no call for. They assume an X11
// display; callers check the platform first.

// Makes `_NET_WM_WINDOW_TYPE_<TYPE>` (the type in upper case) the only
// window type of `window`.
bool SetX11WindowType(ui::XID window, const std::string& type);

// Asks the window manager to stack `window` right above `sibling` (0: on
// top of its siblings). False when the request could not be sent.
bool RestackX11WindowAbove(ui::XID window, ui::XID sibling);
bool RaiseX11Window(ui::XID window);

// Waits for the server: whether the window exists.
bool X11WindowExists(ui::XID window);

// Whether the window manager manages `window` (it is in the root
// window's client list): only then does it stack it on request.
bool IsX11WindowManaged(ui::XID window);

// Whether an application-menu registrar is on the session bus, so that
// window menus can be exported instead of shown in the window; false when
// KESTRUNE_FORCE_WINDOW_MENU_BAR is set (to anything). The first call (or
// StartGlobalMenuRegistrarCheck()) starts watching the registrar's name
// without waiting; until the bus answers, and without a bus, it is false.
// Creating a window never waits for the bus.
bool GlobalMenuRegistrarPresent();
void StartGlobalMenuRegistrarCheck();
// Whether the bus's first answer came (or there is no bus to ask).
bool GlobalMenuRegistrarCheckDone();

// Told when a registrar appears on the bus or leaves it (UI thread).
class GlobalMenuRegistrarObserver {
 public:
  virtual void OnGlobalMenuRegistrarChanged() = 0;

 protected:
  virtual ~GlobalMenuRegistrarObserver() = default;
};
void AddGlobalMenuRegistrarObserver(GlobalMenuRegistrarObserver* observer);
void RemoveGlobalMenuRegistrarObserver(GlobalMenuRegistrarObserver* observer);

// Stops watching and forgets the answer.
void ResetGlobalMenuRegistrarCheckForTesting();

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_X_X_WINDOW_UTILS_H_

#ifndef UI_BASE_X_X11_UTIL_H_
#define UI_BASE_X_X11_UTIL_H_

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/gfx/geometry/rect.h"

typedef struct _XDisplay Display;
typedef struct _GdkWindow GdkWindow;
typedef struct _GdkVisual GdkVisual;

// Xlib requests on windows of the display GDK runs on, for the properties
// and messages the desktop's window manager reads that GTK does not offer.
// Every request goes through GDK's own connection inside an error trap, so
// a window that is gone makes the request fail instead of ending the
// process (Xlib's default reaction to an error). Xlib's headers stay out
// of this one: their macros (None, Status, Bool...) clash with C++ names.
namespace ui {

// An X11 resource id; 0 is none.
using XID = unsigned long;
using XAtom = unsigned long;

// GDK's Xlib connection when the default display is an X11 one, else null.
Display* GetXDisplay();
// Whether GDK runs on X11.
bool IsX11();
XID GetX11RootWindow();
// The X11 window of a GDK window; 0 for none or when it is not an X11
// one.
XID GetXidOfGdkWindow(GdkWindow* window);

// The X screen's own (default) visual, which may differ from the one GDK
// gives its windows; null when GDK does not run on X11.
GdkVisual* GetX11DefaultVisual();

// The atom of `name`, looked up once per name; 0 without an X display.
XAtom GetAtom(const std::string& name);
std::string GetAtomName(XAtom atom);

// Catches the X errors of the requests made while it lives (they are
// recorded instead of reported). Nests.
class ScopedX11ErrorTrap {
 public:
  ScopedX11ErrorTrap();
  ScopedX11ErrorTrap(const ScopedX11ErrorTrap&) = delete;
  ScopedX11ErrorTrap& operator=(const ScopedX11ErrorTrap&) = delete;
  ~ScopedX11ErrorTrap();

  // Waits for the replies of the requests made so far; the first error
  // code, 0 when every one of them succeeded. Ends the trap. Without it
  // the trap ends without waiting, and the errors are dropped as they
  // come.
  int Finish();

 private:
  Display* const display_;
  bool done_ = false;
};

// Each asks the server to replace the property, without waiting for it:
// false only without an X display. An error (a window that went) is
// dropped.
bool SetAtomArrayProperty(XID window,
                          const std::string& name,
                          const std::string& type,
                          const std::vector<std::string>& atom_names);
bool SetAtomProperty(XID window,
                     const std::string& name,
                     const std::string& type,
                     const std::string& atom_name);
bool SetWindowProperty(XID window, const std::string& name, XID value);
bool SetCardinalArrayProperty(XID window,
                              const std::string& name,
                              const std::vector<uint32_t>& values);
bool SetStringProperty(XID window,
                       const std::string& name,
                       const std::string& type,
                       const std::string& value);
bool DeleteProperty(XID window, const std::string& name);

// The property's value when it has the expected form (atoms, windows,
// 32-bit numbers, 8-bit text); nothing when it is missing or of another
// kind.
std::optional<std::vector<std::string>> GetAtomArrayProperty(
    XID window,
    const std::string& name);
std::optional<std::vector<uint32_t>> GetCardinalArrayProperty(
    XID window,
    const std::string& name);
std::optional<XID> GetWindowProperty(XID window, const std::string& name);
std::optional<std::vector<XID>> GetWindowArrayProperty(XID window,
                                                       const std::string& name);
std::optional<std::string> GetStringProperty(XID window,
                                             const std::string& name);

// Sends a format-32 client message of `message_type` about `window` to the
// root window with `event_mask`.
bool SendClientMessageToRoot(XID window,
                             const std::string& message_type,
                             const long (&data)[5],
                             long event_mask);

// Asks the server for the window's attributes and waits: true when they
// came, false when the window does not exist.
bool X11WindowExists(XID window);

// The window's input region: the union of `rects` (window coordinates),
// or, with nothing, the whole window again.
bool SetInputShape(XID window,
                   const std::optional<std::vector<gfx::Rect>>& rects);

}  // namespace ui

#endif  // UI_BASE_X_X11_UTIL_H_

#ifndef SHELL_BROWSER_UI_VIEWS_GLOBAL_MENU_BAR_X11_H_
#define SHELL_BROWSER_UI_VIEWS_GLOBAL_MENU_BAR_X11_H_

#include <glib-object.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/base/glib/scoped_gsignal.h"

typedef struct _DbusmenuMenuitem DbusmenuMenuitem;
typedef struct _DbusmenuServer DbusmenuServer;

namespace kestrune {

class KestruneMenuModel;
class NativeWindowViews;

// Exports one window's menu over the session bus as a dbusmenu tree, for
// desktops that show application menus outside the window, and tells the
// desktop's application-menu registrar which X11 window it belongs to.
// libdbusmenu-glib is loaded at run time; without it there is no server,
// and the window shows its own menu bar instead.
class GlobalMenuBarX11 {
 public:
  explicit GlobalMenuBarX11(NativeWindowViews* window);
  GlobalMenuBarX11(const GlobalMenuBarX11&) = delete;
  GlobalMenuBarX11& operator=(const GlobalMenuBarX11&) = delete;
  ~GlobalMenuBarX11();

  // "/com/canonical/menu/" and the window id in upper-case hexadecimal.
  static std::string GetPathForWindow(uint32_t window_id);

  bool HasServer() const { return server_ != nullptr; }
  // Exports `model` under a new root (an empty one for null).
  void SetModel(KestruneMenuModel* model);

  // The window was shown or hidden.
  void OnWindowMapped();
  void OnWindowUnmapped();

 private:
  void BuildItems(KestruneMenuModel* model, DbusmenuMenuitem* parent);
  void RegisterSignals(DbusmenuMenuitem* item, bool submenu);

  static void OnItemActivated(DbusmenuMenuitem* item,
                              guint timestamp,
                              gpointer self);
  static gboolean OnSubmenuAboutToShow(DbusmenuMenuitem* item, gpointer self);

  NativeWindowViews* const window_;
  const uint32_t window_id_;
  DbusmenuServer* server_ = nullptr;
  std::vector<ui::ScopedGSignal> signals_;
};

// Whether libdbusmenu-glib and its entry points were found (the library is
// looked for on the first call).
bool IsDbusmenuAvailable();

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_GLOBAL_MENU_BAR_X11_H_

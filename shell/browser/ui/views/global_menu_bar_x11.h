#ifndef SHELL_BROWSER_UI_VIEWS_GLOBAL_MENU_BAR_X11_H_
#define SHELL_BROWSER_UI_VIEWS_GLOBAL_MENU_BAR_X11_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {

class DbusmenuExport;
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

  bool HasServer() const;
  // Exports `model` under a new root (an empty one for null).
  void SetModel(KestruneMenuModel* model);

  // The window was shown or hidden.
  void OnWindowMapped();
  void OnWindowUnmapped();

 private:
  NativeWindowViews* const window_;
  const uint32_t window_id_;
  std::unique_ptr<DbusmenuExport> export_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_GLOBAL_MENU_BAR_X11_H_

#ifndef SHELL_BROWSER_UI_VIEWS_GLOBAL_MENU_BAR_REGISTRAR_X11_H_
#define SHELL_BROWSER_UI_VIEWS_GLOBAL_MENU_BAR_REGISTRAR_X11_H_

#include <gio/gio.h>

#include <cstdint>
#include <set>

namespace kestrune {

// Tells the desktop's application-menu registrar which exported menu
// belongs to which X11 window. The registrar is reached through a proxy
// made asynchronously; windows mapped before it is ready, and all windows
// again whenever the registrar's owner changes, are registered once it is.
// Calls are fire-and-forget. One per process.
class GlobalMenuBarRegistrarX11 {
 public:
  static GlobalMenuBarRegistrarX11* GetInstance();

  GlobalMenuBarRegistrarX11(const GlobalMenuBarRegistrarX11&) = delete;
  GlobalMenuBarRegistrarX11& operator=(const GlobalMenuBarRegistrarX11&) =
      delete;

  void OnWindowMapped(uint32_t window);
  void OnWindowUnmapped(uint32_t window);

  const std::set<uint32_t>& live_windows() const { return live_windows_; }

 private:
  GlobalMenuBarRegistrarX11();
  ~GlobalMenuBarRegistrarX11();

  void RegisterWindow(uint32_t window);
  void OnProxyCreated(GDBusProxy* proxy);

  static void OnProxyReady(GObject* source, GAsyncResult* result, gpointer self);
  static void OnNameOwnerChanged(GObject* object,
                                 GParamSpec* pspec,
                                 gpointer self);

  GDBusProxy* registrar_proxy_ = nullptr;
  std::set<uint32_t> live_windows_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_GLOBAL_MENU_BAR_REGISTRAR_X11_H_

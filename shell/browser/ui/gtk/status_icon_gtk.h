#ifndef SHELL_BROWSER_UI_GTK_STATUS_ICON_GTK_H_
#define SHELL_BROWSER_UI_GTK_STATUS_ICON_GTK_H_

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "shell/browser/ui/status_icon_linux.h"
#include "ui/base/glib/scoped_gsignal.h"

namespace kestrune {

class MenuGtk;

// The icon as a GTK status icon, for desktops without a status notifier
// watcher; its context menu is a GTK menu.
class StatusIconGtk : public StatusIconLinux {
 public:
  StatusIconGtk();
  StatusIconGtk(const StatusIconGtk&) = delete;
  StatusIconGtk& operator=(const StatusIconGtk&) = delete;
  ~StatusIconGtk() override;

  // StatusIconLinux:
  void SetIcon(const gfx::ImageSkia& image) override;
  void SetToolTip(const std::u16string& tool_tip) override;
  void UpdatePlatformContextMenu(KestruneMenuModel* model) override;
  void RefreshPlatformContextMenu() override;

 private:
  // StatusIconLinux:
  void OnSetDelegate() override;

  static void OnActivate(GtkStatusIcon* icon, gpointer self);
  static void OnPopupMenu(GtkStatusIcon* icon,
                          guint button,
                          guint activate_time,
                          gpointer self);

  std::unique_ptr<MenuGtk> menu_;
  GtkStatusIcon* icon_ = nullptr;
  std::vector<ui::ScopedGSignal> signals_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_GTK_STATUS_ICON_GTK_H_

#ifndef SHELL_BROWSER_UI_TRAY_ICON_LINUX_H_
#define SHELL_BROWSER_UI_TRAY_ICON_LINUX_H_

#include <memory>
#include <string>

#include "shell/browser/ui/status_icon_linux.h"
#include "shell/browser/ui/tray_icon.h"

namespace kestrune {

class StatusIconGtk;
class StatusIconLinuxDbus;

// The tray icon as a status notifier item, falling back to a GTK status
// icon where no watcher takes it, and to nothing after that.
class TrayIconLinux : public TrayIcon, public StatusIconLinux::Delegate {
 public:
  TrayIconLinux();
  ~TrayIconLinux() override;

  // TrayIcon:
  void SetImage(const gfx::Image& image) override;
  void SetToolTip(const std::string& tool_tip) override;
  void SetContextMenu(KestruneMenuModel* menu_model) override;

  // StatusIconLinux::Delegate:
  void OnClick() override;
  bool HasClickAction() override;
  const gfx::ImageSkia& GetImage() const override;
  const std::u16string& GetToolTip() const override;
  KestruneMenuModel* GetMenuModel() const override;
  void OnImplInitializationFailed() override;

 private:
  enum class Kind { kDbus, kGtk, kNone };
  StatusIconLinux* active();

  std::unique_ptr<StatusIconLinuxDbus> dbus_;
  std::unique_ptr<StatusIconGtk> gtk_;
  Kind kind_ = Kind::kDbus;
  gfx::ImageSkia image_;
  std::u16string tool_tip_;
  KestruneMenuModel* menu_model_ = nullptr;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_TRAY_ICON_LINUX_H_

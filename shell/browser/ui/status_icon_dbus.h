/*
 * Declares the tray icon that TrayIconLinux tries first, speaking to the desktop through GDBus.
 * SetDelegate() stores the delegate and then runs OnSetDelegate(); later changes of image, tooltip
 * or menu arrive through the three public overrides. Two static functions have the shape of GDBus
 * callbacks for method calls and property reads, with the object passed as the last argument.
 */
#ifndef SHELL_BROWSER_UI_STATUS_ICON_DBUS_H_
#define SHELL_BROWSER_UI_STATUS_ICON_DBUS_H_

#include <gio/gio.h>

#include <memory>
#include <string>

#include "base/memory/weak_ptr.h"
#include "shell/browser/ui/status_icon_linux.h"

namespace kestrune {

class DbusmenuExport;

// A status notifier item on the session bus: the icon, its tooltip and a
// dbusmenu of its context menu, registered with the desktop's
// org.kde.StatusNotifierWatcher. Where no watcher takes it (or there is
// no session bus), the delegate hears OnImplInitializationFailed.
class StatusIconLinuxDbus : public StatusIconLinux {
 public:
  StatusIconLinuxDbus();
  StatusIconLinuxDbus(const StatusIconLinuxDbus&) = delete;
  StatusIconLinuxDbus& operator=(const StatusIconLinuxDbus&) = delete;
  ~StatusIconLinuxDbus() override;

  // StatusIconLinux:
  void SetIcon(const gfx::ImageSkia& image) override;
  void SetToolTip(const std::u16string& tool_tip) override;
  void UpdatePlatformContextMenu(KestruneMenuModel* model) override;

 private:
  // StatusIconLinux:
  void OnSetDelegate() override;

  void OnBus(GDBusConnection* connection);
  void OnNameAcquired();
  // TrayIconLinux destroys this object inside OnImplInitializationFailed(), so once the delegate
  // has been told of a failure no member may be touched.
  void Fail();
  void EmitSignal(const char* name);
  GVariant* GetProperty(const std::string& name);
  void HandleCall(const std::string& method, GDBusMethodInvocation* invocation);

  static void HandleMethodCall(GDBusConnection* connection,
                               const gchar* sender,
                               const gchar* object_path,
                               const gchar* interface_name,
                               const gchar* method_name,
                               GVariant* parameters,
                               GDBusMethodInvocation* invocation,
                               gpointer self);
  static GVariant* HandleGetProperty(GDBusConnection* connection,
                                     const gchar* sender,
                                     const gchar* object_path,
                                     const gchar* interface_name,
                                     const gchar* property_name,
                                     GError** error,
                                     gpointer self);

  const int number_;
  std::string service_name_;
  std::string menu_path_;
  GDBusConnection* connection_ = nullptr;
  guint object_id_ = 0;
  guint owner_id_ = 0;
  bool failed_ = false;
  gfx::ImageSkia image_;
  std::u16string tool_tip_;
  // DbusmenuExport is only forward-declared here, so the destructor has to be defined where the
  // full type is known.
  std::unique_ptr<DbusmenuExport> menu_;
  GCancellable* cancellable_ = nullptr;
  // Declared last so that it is destroyed first: weak pointers are already invalid while the other
  // members go.
  base::WeakPtrFactory<StatusIconLinuxDbus> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_STATUS_ICON_DBUS_H_

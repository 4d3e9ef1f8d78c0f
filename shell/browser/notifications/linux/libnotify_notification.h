#ifndef SHELL_BROWSER_NOTIFICATIONS_LINUX_LIBNOTIFY_NOTIFICATION_H_
#define SHELL_BROWSER_NOTIFICATIONS_LINUX_LIBNOTIFY_NOTIFICATION_H_

#include <glib.h>

#include <string>

#include "shell/browser/notifications/notification.h"
#include "shell/browser/ui/libnotify_loader.h"
#include "ui/base/glib/scoped_gsignal.h"

namespace kestrune {

// A notification of the freedesktop notification server, through the
// run-time loaded libnotify.
class LibnotifyNotification : public DesktopNotification {
 public:
  // Whether notifications can be used: libnotify found and initialised.
  static bool Initialize();

  LibnotifyNotification(NotificationDelegate* delegate,
                        NotificationPresenter* presenter);
  ~LibnotifyNotification() override;

  // DesktopNotification:
  void Show(const NotificationOptions& options) override;
  void Dismiss() override;

 private:
  static bool HasCapability(const std::string& capability);
  static void OnNotificationClosed(NotifyNotification* notification,
                                   gpointer self);
  static void OnNotificationView(NotifyNotification* notification,
                                 char* action,
                                 gpointer self);

  NotifyNotification* notification_ = nullptr;
  ui::ScopedGSignal closed_signal_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NOTIFICATIONS_LINUX_LIBNOTIFY_NOTIFICATION_H_

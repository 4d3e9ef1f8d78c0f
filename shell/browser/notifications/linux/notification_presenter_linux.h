/*
 * Declares the presenter for Linux, which inherits bookkeeping and deletion from the base class
 * and supplies just the creation step.
 */
#ifndef SHELL_BROWSER_NOTIFICATIONS_LINUX_NOTIFICATION_PRESENTER_LINUX_H_
#define SHELL_BROWSER_NOTIFICATIONS_LINUX_NOTIFICATION_PRESENTER_LINUX_H_

#include <memory>

#include "shell/browser/notifications/notification_presenter.h"

namespace kestrune {

class NotificationPresenterLinux : public NotificationPresenter {
 public:
  NotificationPresenterLinux();
  ~NotificationPresenterLinux() override;

 private:
  // CreateNotification in the base releases the returned pointer into its set, which then owns the
  // object.
  std::unique_ptr<DesktopNotification> CreateNotificationObject(
      NotificationDelegate* delegate) override;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NOTIFICATIONS_LINUX_NOTIFICATION_PRESENTER_LINUX_H_

/*
 * Gives Linux its notification presenter: Create builds one only when libnotify initialises and
 * otherwise returns null, and the presenter answers the base class's requests for notification
 * objects with libnotify ones.
 */
#include "shell/browser/notifications/linux/notification_presenter_linux.h"

#include "shell/browser/notifications/linux/libnotify_notification.h"

namespace kestrune {

// static
std::unique_ptr<NotificationPresenter> NotificationPresenter::Create() {
  if (!LibnotifyNotification::Initialize())
    return nullptr;
  return std::make_unique<NotificationPresenterLinux>();
}

NotificationPresenterLinux::NotificationPresenterLinux() = default;
NotificationPresenterLinux::~NotificationPresenterLinux() = default;

std::unique_ptr<DesktopNotification>
NotificationPresenterLinux::CreateNotificationObject(
    NotificationDelegate* delegate) {
  // The notification gets this presenter's pointer because ending it later goes through
  // RemoveNotification.
  return std::make_unique<LibnotifyNotification>(delegate, this);
}

}  // namespace kestrune

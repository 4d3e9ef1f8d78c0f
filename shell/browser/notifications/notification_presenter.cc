#include "shell/browser/notifications/notification_presenter.h"

#include "shell/browser/notifications/notification.h"

namespace kestrune {

NotificationPresenter::NotificationPresenter() = default;

NotificationPresenter::~NotificationPresenter() {
  // Taken out first: a destructor's report may reach back into the set.
  std::set<DesktopNotification*> notifications;
  notifications.swap(notifications_);
  for (DesktopNotification* notification : notifications)
    delete notification;
}

base::WeakPtr<DesktopNotification> NotificationPresenter::CreateNotification(
    NotificationDelegate* delegate,
    const std::string& notification_id) {
  DesktopNotification* notification =
      CreateNotificationObject(delegate).release();
  notification->set_notification_id(notification_id);
  notifications_.insert(notification);
  return notification->GetWeakPtr();
}

void NotificationPresenter::RemoveNotification(
    DesktopNotification* notification) {
  notifications_.erase(notification);
  delete notification;
}

void NotificationPresenter::CloseNotificationWithId(
    const std::string& notification_id) {
  for (DesktopNotification* notification : notifications_) {
    if (notification->notification_id() != notification_id)
      continue;
    // Erased after the call: a failed dismissal deletes it at once, and
    // the set must not keep a dangling pointer either way.
    notifications_.erase(notification);
    notification->Dismiss();
    return;
  }
}

}  // namespace kestrune

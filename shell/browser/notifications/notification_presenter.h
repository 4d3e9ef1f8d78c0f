#ifndef SHELL_BROWSER_NOTIFICATIONS_NOTIFICATION_PRESENTER_H_
#define SHELL_BROWSER_NOTIFICATIONS_NOTIFICATION_PRESENTER_H_

#include <memory>
#include <set>
#include <string>

#include "base/memory/weak_ptr.h"

namespace kestrune {

class DesktopNotification;
class NotificationDelegate;

// Makes and owns the live platform notifications. UI thread only.
class NotificationPresenter {
 public:
  // The platform's presenter; null when notifications cannot be shown.
  static std::unique_ptr<NotificationPresenter> Create();

  NotificationPresenter(const NotificationPresenter&) = delete;
  NotificationPresenter& operator=(const NotificationPresenter&) = delete;
  // Deletes the notifications still live.
  virtual ~NotificationPresenter();

  base::WeakPtr<DesktopNotification> CreateNotification(
      NotificationDelegate* delegate,
      const std::string& notification_id);
  // Deletes `notification`, live or already taken out of the set.
  void RemoveNotification(DesktopNotification* notification);
  // Dismisses the first live notification with that id; the platform's
  // report of its closing deletes it later.
  void CloseNotificationWithId(const std::string& notification_id);

  const std::set<DesktopNotification*>& notifications() const {
    return notifications_;
  }

 protected:
  NotificationPresenter();
  virtual std::unique_ptr<DesktopNotification> CreateNotificationObject(
      NotificationDelegate* delegate) = 0;

 private:
  std::set<DesktopNotification*> notifications_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NOTIFICATIONS_NOTIFICATION_PRESENTER_H_

#ifndef SHELL_BROWSER_NOTIFICATIONS_NOTIFICATION_DELEGATE_H_
#define SHELL_BROWSER_NOTIFICATIONS_NOTIFICATION_DELEGATE_H_

#include <string>

namespace kestrune {

// What a shown notification reports back to whoever showed it. The
// delegate's owner decides its lifetime; nothing is deleted through it.
class NotificationDelegate {
 public:
  // The platform notification is going.
  virtual void NotificationDestroyed() {}
  // Showing failed.
  virtual void NotificationFailed(const std::string& error) {}
  virtual void NotificationReplied(const std::string& reply) {}
  virtual void NotificationActionInvoked(int index) {}
  virtual void NotificationClick() {}
  virtual void NotificationClosed() {}
  virtual void NotificationDisplayed() {}

 protected:
  virtual ~NotificationDelegate() = default;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NOTIFICATIONS_NOTIFICATION_DELEGATE_H_

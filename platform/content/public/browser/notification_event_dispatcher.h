#ifndef CONTENT_PUBLIC_BROWSER_NOTIFICATION_EVENT_DISPATCHER_H_
#define CONTENT_PUBLIC_BROWSER_NOTIFICATION_EVENT_DISPATCHER_H_

#include <string>

#include "base/functional/callback.h"

namespace content {

// Tells pages what happened to the notifications they showed. UI thread.
class NotificationEventDispatcher {
 public:
  using NotificationDispatchCompleteCallback = base::OnceCallback<void()>;

  static NotificationEventDispatcher* GetInstance();

  virtual void DispatchNonPersistentShowEvent(
      const std::string& notification_id) = 0;
  virtual void DispatchNonPersistentClickEvent(
      const std::string& notification_id,
      NotificationDispatchCompleteCallback callback) = 0;
  // The page hears no more of the notification after it.
  virtual void DispatchNonPersistentCloseEvent(
      const std::string& notification_id,
      NotificationDispatchCompleteCallback callback) = 0;

 protected:
  virtual ~NotificationEventDispatcher() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_NOTIFICATION_EVENT_DISPATCHER_H_

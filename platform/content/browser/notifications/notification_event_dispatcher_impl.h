/*
 * Declares the process-wide table that links notification ids to the pages listening for their
 * events. Entries are added when a page shows a notification and leave on a close event or an
 * explicit unregistration; show and click leave them in place.
 */
#ifndef CONTENT_BROWSER_NOTIFICATIONS_NOTIFICATION_EVENT_DISPATCHER_IMPL_H_
#define CONTENT_BROWSER_NOTIFICATIONS_NOTIFICATION_EVENT_DISPATCHER_IMPL_H_

#include <map>
#include <string>

#include "blink/public/mojom/notifications/notification_service.mojom.h"
#include "content/public/browser/notification_event_dispatcher.h"
#include "mojo/public/cpp/bindings/remote.h"

namespace content {

// The listeners of the pages' shown notifications, by notification id.
class NotificationEventDispatcherImpl : public NotificationEventDispatcher {
 public:
  static NotificationEventDispatcherImpl* GetInstance();

  // A listener for an id that has one replaces it.
  void RegisterNonPersistentNotificationListener(
      const std::string& notification_id,
      mojo::PendingRemote<blink::mojom::NonPersistentNotificationListener>
          listener);
  // An unknown id is ignored, so a caller need not know whether a close event came first.
  void UnregisterNonPersistentNotificationListener(
      const std::string& notification_id);

  // NotificationEventDispatcher:
  void DispatchNonPersistentShowEvent(
      const std::string& notification_id) override;
  void DispatchNonPersistentClickEvent(
      const std::string& notification_id,
      NotificationDispatchCompleteCallback callback) override;
  void DispatchNonPersistentCloseEvent(
      const std::string& notification_id,
      NotificationDispatchCompleteCallback callback) override;

 private:
  // Private, so that GetInstance() is the one way to get a dispatcher.
  NotificationEventDispatcherImpl();
  ~NotificationEventDispatcherImpl() override;

  // Owns the remotes: erasing or replacing an entry closes the pipe to its page.
  std::map<std::string,
           mojo::Remote<blink::mojom::NonPersistentNotificationListener>>
      listeners_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_NOTIFICATIONS_NOTIFICATION_EVENT_DISPATCHER_IMPL_H_

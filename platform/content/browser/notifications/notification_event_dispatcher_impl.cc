/*
 * Routes show, click and close events to the page that made a notification. Listeners are
 * registered by notification id; each event looks its id up and, if a bound listener is there,
 * sends it the matching message. A close also ends the registration, and click and close run their
 * completion callback whether or not anyone was listening.
 */
#include "content/browser/notifications/notification_event_dispatcher_impl.h"

#include <utility>

namespace content {

// static
NotificationEventDispatcher* NotificationEventDispatcher::GetInstance() {
  return NotificationEventDispatcherImpl::GetInstance();
}

// static
NotificationEventDispatcherImpl* NotificationEventDispatcherImpl::GetInstance() {
  // Allocated once and never deleted, so no destructor runs at exit.
  static NotificationEventDispatcherImpl* instance =
      new NotificationEventDispatcherImpl();
  return instance;
}

NotificationEventDispatcherImpl::NotificationEventDispatcherImpl() = default;
NotificationEventDispatcherImpl::~NotificationEventDispatcherImpl() = default;

void NotificationEventDispatcherImpl::RegisterNonPersistentNotificationListener(
    const std::string& notification_id,
    mojo::PendingRemote<blink::mojom::NonPersistentNotificationListener>
        listener) {
  mojo::Remote<blink::mojom::NonPersistentNotificationListener> remote(
      std::move(listener));
  // Assigning over an earlier remote closes its pipe: the former listener hears nothing more.
  listeners_[notification_id] = std::move(remote);
}

void NotificationEventDispatcherImpl::UnregisterNonPersistentNotificationListener(
    const std::string& notification_id) {
  listeners_.erase(notification_id);
}

void NotificationEventDispatcherImpl::DispatchNonPersistentShowEvent(
    const std::string& notification_id) {
  auto it = listeners_.find(notification_id);
  // An invalid pending remote yields an unbound entry, and calling through that would crash.
  if (it != listeners_.end() && it->second.is_bound())
    it->second->OnShow();
}

void NotificationEventDispatcherImpl::DispatchNonPersistentClickEvent(
    const std::string& notification_id,
    NotificationDispatchCompleteCallback callback) {
  auto it = listeners_.find(notification_id);
  if (it != listeners_.end() && it->second.is_bound())
    it->second->OnClick();
  // Runs once the message is sent, without waiting for the page to handle it.
  std::move(callback).Run();
}

void NotificationEventDispatcherImpl::DispatchNonPersistentCloseEvent(
    const std::string& notification_id,
    NotificationDispatchCompleteCallback callback) {
  auto it = listeners_.find(notification_id);
  if (it != listeners_.end()) {
    if (it->second.is_bound())
      it->second->OnClose();
    // Erasing closes the pipe, but an OnClose already written to it is still delivered. A second
    // close for the id finds no entry and only runs the callback.
    listeners_.erase(it);
  }
  std::move(callback).Run();
}

}  // namespace content

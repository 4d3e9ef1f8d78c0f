/*
 * Carries the ending of a notification: a platform class reports a click, closing or failure, the
 * delegate hears of it, and the presenter then deletes the object, whose destructor sends the
 * delegate one last call.
 */
#include "shell/browser/notifications/notification.h"

#include "shell/browser/notifications/notification_delegate.h"
#include "shell/browser/notifications/notification_presenter.h"

namespace kestrune {

NotificationOptions::NotificationOptions() = default;
NotificationOptions::NotificationOptions(const NotificationOptions&) = default;
NotificationOptions::~NotificationOptions() = default;

DesktopNotification::DesktopNotification(NotificationDelegate* delegate,
                                         NotificationPresenter* presenter)
    : delegate_(delegate), presenter_(presenter) {}

DesktopNotification::~DesktopNotification() {
  // The delegate may delete itself in this call, so delegate_ must not be used after it.
  if (delegate_)
    delegate_->NotificationDestroyed();
  weak_factory_.InvalidateWeakPtrs();
  notification_id_.clear();
  presenter_ = nullptr;
  delegate_ = nullptr;
}

void DesktopNotification::NotificationClicked() {
  if (delegate_)
    delegate_->NotificationClick();
  Destroy();
}

void DesktopNotification::NotificationDismissed(bool destroy) {
  if (delegate_)
    delegate_->NotificationClosed();
  // Set before Destroy, since this object no longer exists once that returns.
  is_dismissed_ = true;
  if (destroy)
    Destroy();
}

void DesktopNotification::NotificationFailed(const std::string& error) {
  if (delegate_)
    delegate_->NotificationFailed(error);
  Destroy();
}

void DesktopNotification::Destroy() {
  presenter_->RemoveNotification(this);
}

}  // namespace kestrune

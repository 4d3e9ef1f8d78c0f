/*
 * Turns a page's request for a notification into a desktop one. DisplayNotification creates the
 * notification object at once, hidden, and asks the browser client for permission; the answer
 * arrives in OnWebNotificationAllowed, which shows or destroys it. From then on the notification's
 * reports travel through its WebNotificationDelegate to the engine's dispatcher, keyed by the
 * notification id. The entry points for persistent notifications and triggers do nothing or return
 * constants.
 */
#include "shell/browser/notifications/platform_notification_service.h"

#include <limits>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/notification_event_dispatcher.h"
#include "shell/browser/kestrune_browser_client.h"
#include "shell/browser/notifications/notification.h"
#include "shell/browser/notifications/notification_delegate.h"
#include "shell/browser/notifications/notification_presenter.h"

namespace kestrune {

namespace {

// The delegate of one page notification: tells the page through the
// engine's dispatcher, and goes with its notification.
class WebNotificationDelegate : public NotificationDelegate {
 public:
  explicit WebNotificationDelegate(std::string notification_id)
      : notification_id_(std::move(notification_id)) {}

  // The notification calls this before it destroys itself, so the id is still valid here;
  // DoNothing means that nobody waits for the page to finish handling the event.
  void NotificationClick() override {
    content::NotificationEventDispatcher::GetInstance()
        ->DispatchNonPersistentClickEvent(notification_id_, base::DoNothing());
  }
  void NotificationClosed() override {
    content::NotificationEventDispatcher::GetInstance()
        ->DispatchNonPersistentCloseEvent(notification_id_, base::DoNothing());
  }
  void NotificationDisplayed() override {
    content::NotificationEventDispatcher::GetInstance()
        ->DispatchNonPersistentShowEvent(notification_id_);
  }
  // Called from the notification's destructor as its last use of the delegate, which makes
  // deleting here the end of the pair.
  void NotificationDestroyed() override { delete this; }

 private:
  // Private, so the delegate can be neither a local variable nor deleted from outside; it has to
  // be created with new.
  ~WebNotificationDelegate() override = default;

  const std::string notification_id_;
};

// `options`: all that the page's data gives; silence waits for the answer.
void OnWebNotificationAllowed(base::WeakPtr<DesktopNotification> notification,
                              NotificationOptions options,
                              bool audio_muted,
                              bool allowed) {
  // A weak pointer bound as an ordinary argument does not cancel the callback, so a notification
  // that ended while the answer was pending has to be caught here.
  if (!notification)
    return;
  if (!allowed) {
    // Never shown, so no close event is sent to the page; the presenter deletes the notification,
    // and its delegate goes with it.
    notification->Destroy();
    return;
  }
  // Muted audio forces silence, but unmuted audio does not lift it: a page that asked for silent
  // stays silent.
  options.silent = audio_muted ? true : options.silent;
  notification->Show(options);
}

}  // namespace

PlatformNotificationService::PlatformNotificationService(
    KestruneBrowserClient* browser_client)
    : browser_client_(browser_client) {}

PlatformNotificationService::~PlatformNotificationService() = default;

void PlatformNotificationService::DisplayNotification(
    content::RenderFrameHost* render_frame_host,
    const std::string& notification_id,
    const url::Origin& origin,
    const GURL& document_url,
    const blink::mojom::NotificationData& notification_data,
    const content::NotificationResources& notification_resources) {
  // Null where notifications cannot be shown, in which case the request is dropped without an
  // event to the page.
  NotificationPresenter* presenter = browser_client_->GetNotificationPresenter();
  if (!presenter)
    return;
  // A live notification of the same id goes first.
  presenter->CloseNotificationWithId(notification_id);
  // Owned by no one here: it deletes itself when the notification created next is destroyed.
  auto* delegate = new WebNotificationDelegate(notification_id);
  base::WeakPtr<DesktopNotification> notification =
      presenter->CreateNotification(delegate, notification_id);
  if (!notification)
    return;
  NotificationOptions options;
  options.title = base::UTF8ToUTF16(notification_data.title);
  options.message = base::UTF8ToUTF16(notification_data.body);
  options.tag = notification_data.tag;
  options.icon_url = GURL(notification_data.icon_url);
  options.icon = notification_resources.notification_icon;
  options.silent = notification_data.silent;
  options.has_reply = false;
  // Otherwise timeout_type stays empty.
  if (notification_data.require_interaction)
    options.timeout_type = u"never";
  // The options are bound now, while the page's data is at hand; the client adds the last two
  // arguments, audio_muted and allowed, when it runs the callback.
  browser_client_->WebNotificationAllowed(
      render_frame_host, base::BindOnce(&OnWebNotificationAllowed, notification,
                                        std::move(options)));
}

void PlatformNotificationService::DisplayPersistentNotification(
    const std::string&,
    const GURL&,
    const url::Origin&,
    const blink::mojom::NotificationData&,
    const content::NotificationResources&) {}

void PlatformNotificationService::CloseNotification(
    const std::string& notification_id) {
  if (NotificationPresenter* presenter =
          browser_client_->GetNotificationPresenter()) {
    presenter->CloseNotificationWithId(notification_id);
  }
}

void PlatformNotificationService::ClosePersistentNotification(
    const std::string&) {}

// Never answered: which notifications a page showed stays the page's own.
void PlatformNotificationService::GetDisplayedNotifications(
    DisplayedNotificationsCallback) {}

void PlatformNotificationService::GetDisplayedNotificationsForOrigin(
    const url::Origin&,
    DisplayedNotificationsCallback) {}

void PlatformNotificationService::ScheduleTrigger(int64_t) {}

// The latest time that fits, so no trigger ever appears due; ScheduleTrigger stores none.
int64_t PlatformNotificationService::ReadNextTriggerTimestamp() {
  return std::numeric_limits<int64_t>::max();
}

// The same id on each call, as persistent notifications are not displayed and need no telling
// apart.
int64_t PlatformNotificationService::ReadNextPersistentNotificationId() {
  return 0;
}

void PlatformNotificationService::RecordNotificationUkmEvent(
    const std::string&) {}

}  // namespace kestrune

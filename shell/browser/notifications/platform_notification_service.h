/*
 * Declares the engine's notification service for pages. The engine calls the overrides, and the
 * ones for non-persistent notifications reach the presenter through the browser client. The
 * service itself keeps no record of what is on screen; it finds a notification again by its id in
 * the presenter's set.
 */
#ifndef SHELL_BROWSER_NOTIFICATIONS_PLATFORM_NOTIFICATION_SERVICE_H_
#define SHELL_BROWSER_NOTIFICATIONS_PLATFORM_NOTIFICATION_SERVICE_H_

#include <string>

#include "content/public/browser/platform_notification_service.h"

namespace kestrune {

class KestruneBrowserClient;

// Pages' notifications on the desktop, through the browser client's
// presenter, once the session's permission handler allows each one.
// Notifications of service workers are not shown.
class PlatformNotificationService
    : public content::PlatformNotificationService {
 public:
  // The client is kept as a bare pointer and has to outlive the service.
  explicit PlatformNotificationService(KestruneBrowserClient* browser_client);
  PlatformNotificationService(const PlatformNotificationService&) = delete;
  PlatformNotificationService& operator=(const PlatformNotificationService&) =
      delete;
  ~PlatformNotificationService() override;

  // content::PlatformNotificationService:
  void DisplayNotification(
      content::RenderFrameHost* render_frame_host,
      const std::string& notification_id,
      const url::Origin& origin,
      const GURL& document_url,
      const blink::mojom::NotificationData& notification_data,
      const content::NotificationResources& notification_resources) override;
  // Does nothing: the notification is neither shown nor reported as failed.
  void DisplayPersistentNotification(
      const std::string& notification_id,
      const GURL& service_worker_scope,
      const url::Origin& origin,
      const blink::mojom::NotificationData& notification_data,
      const content::NotificationResources& notification_resources) override;
  // Does nothing when there is no presenter or no live notification has the id.
  void CloseNotification(const std::string& notification_id) override;
  void ClosePersistentNotification(const std::string& notification_id) override;
  void GetDisplayedNotifications(
      DisplayedNotificationsCallback callback) override;
  void GetDisplayedNotificationsForOrigin(
      const url::Origin& origin,
      DisplayedNotificationsCallback callback) override;
  void ScheduleTrigger(int64_t timestamp) override;
  int64_t ReadNextTriggerTimestamp() override;
  int64_t ReadNextPersistentNotificationId() override;
  void RecordNotificationUkmEvent(const std::string& data) override;

 private:
  // Not owned. The presenter is asked for anew on each call rather than stored, so its absence is
  // handled per request.
  KestruneBrowserClient* const browser_client_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NOTIFICATIONS_PLATFORM_NOTIFICATION_SERVICE_H_

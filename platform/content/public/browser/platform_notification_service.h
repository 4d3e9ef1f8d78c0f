/*
 * Declares the abstract interface by which notifications are shown, listed and taken down, in two
 * families: one is given the frame and its document's URL, the other a service worker scope and no
 * frame. The caller picks the string id when showing, and the close calls take such an id back.
 * Listing answers through a callback instead of a return value.
 */
#ifndef CONTENT_PUBLIC_BROWSER_PLATFORM_NOTIFICATION_SERVICE_H_
#define CONTENT_PUBLIC_BROWSER_PLATFORM_NOTIFICATION_SERVICE_H_

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "blink/public/mojom/notifications/notification_service.mojom.h"
#include "ui/gfx/image/image_skia_rep.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {

class RenderFrameHost;

// What the engine fetched for a notification (its icon).
struct NotificationResources {
  gfx::ImageSkiaRep notification_icon;
};

// The embedder's desktop notifications, as pages show them. The engine
// calls it on the UI thread; what a notification reports goes back to the
// page through NotificationEventDispatcher.
class PlatformNotificationService {
 public:
  using DisplayedNotificationsCallback =
      base::OnceCallback<void(std::vector<std::string> ids, bool supported)>;

  virtual ~PlatformNotificationService() = default;

  // The references are only sure to last for the call, so an implementation that finishes showing
  // the notification later must copy what it needs.
  virtual void DisplayNotification(
      RenderFrameHost* render_frame_host,
      const std::string& notification_id,
      const url::Origin& origin,
      const GURL& document_url,
      const blink::mojom::NotificationData& notification_data,
      const NotificationResources& notification_resources) = 0;
  virtual void DisplayPersistentNotification(
      const std::string& notification_id,
      const GURL& service_worker_scope,
      const url::Origin& origin,
      const blink::mojom::NotificationData& notification_data,
      const NotificationResources& notification_resources) = 0;
  virtual void CloseNotification(const std::string& notification_id) = 0;
  virtual void ClosePersistentNotification(
      const std::string& notification_id) = 0;
  // `supported` comes beside the ids, so an empty list can be told from a desktop that cannot
  // list.
  virtual void GetDisplayedNotifications(
      DisplayedNotificationsCallback callback) = 0;
  virtual void GetDisplayedNotificationsForOrigin(
      const url::Origin& origin,
      DisplayedNotificationsCallback callback) = 0;
  virtual void ScheduleTrigger(int64_t timestamp) = 0;
  virtual int64_t ReadNextTriggerTimestamp() = 0;
  // A number, while the display and close calls take strings, so it needs converting before use
  // there.
  virtual int64_t ReadNextPersistentNotificationId() = 0;
  virtual void RecordNotificationUkmEvent(const std::string& data) = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_PLATFORM_NOTIFICATION_SERVICE_H_

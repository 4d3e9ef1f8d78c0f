#ifndef CONTENT_BROWSER_NOTIFICATIONS_BLINK_NOTIFICATION_SERVICE_IMPL_H_
#define CONTENT_BROWSER_NOTIFICATIONS_BLINK_NOTIFICATION_SERVICE_IMPL_H_

#include <set>
#include <string>

#include "blink/public/mojom/notifications/notification_service.mojom.h"
#include "content/public/browser/global_routing_id.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"

namespace content {

class RenderFrameHost;

// A frame's Notification API in the browser: permissions come from the
// browser context's permission delegate, notifications go to the
// embedder's notification service under ids the browser makes, so that a
// page can name (and close) only its own. Lives until its pipe closes.
class BlinkNotificationServiceImpl : public blink::mojom::NotificationService {
 public:
  // The longest token and texts a page may send.
  static constexpr size_t kMaxTokenLength = 256;
  static constexpr size_t kMaxTextLength = 64 * 1024;
  static constexpr int kMaxIconSide = 256;

  static void Create(
      RenderFrameHost* frame,
      mojo::PendingAssociatedReceiver<blink::mojom::NotificationService>
          receiver);

  BlinkNotificationServiceImpl(const BlinkNotificationServiceImpl&) = delete;
  BlinkNotificationServiceImpl& operator=(const BlinkNotificationServiceImpl&) =
      delete;

  // The id of a page's notification: its frame's, then its token.
  static std::string NotificationId(const GlobalRenderFrameHostId& frame,
                                    const std::string& token);

  // blink::mojom::NotificationService:
  void GetPermissionStatus(GetPermissionStatusCallback callback) override;
  void RequestPermission(RequestPermissionCallback callback) override;
  void DisplayNonPersistentNotification(
      const std::string& token,
      blink::mojom::NotificationDataPtr data,
      blink::mojom::NotificationResourcesPtr resources,
      mojo::PendingRemote<blink::mojom::NonPersistentNotificationListener>
          listener) override;
  void CloseNonPersistentNotification(const std::string& token) override;

 private:
  BlinkNotificationServiceImpl(
      RenderFrameHost* frame,
      mojo::PendingAssociatedReceiver<blink::mojom::NotificationService>
          receiver);
  ~BlinkNotificationServiceImpl() override;

  GlobalRenderFrameHostId frame_id_;
  // The ids shown for this frame: dropped from the dispatcher with it.
  std::set<std::string> shown_;
  mojo::AssociatedReceiver<blink::mojom::NotificationService> receiver_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_NOTIFICATIONS_BLINK_NOTIFICATION_SERVICE_IMPL_H_

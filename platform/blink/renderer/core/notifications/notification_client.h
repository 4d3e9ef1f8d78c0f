#ifndef BLINK_RENDERER_CORE_NOTIFICATIONS_NOTIFICATION_CLIENT_H_
#define BLINK_RENDERER_CORE_NOTIFICATIONS_NOTIFICATION_CLIENT_H_

#include <functional>
#include <string>

#include "blink/public/mojom/notifications/notification_service.mojom.h"

namespace blink {

// What a shown notification hears back from the browser.
class NotificationListener {
 public:
  virtual void OnShow() = 0;
  virtual void OnClick() = 0;
  virtual void OnClose() = 0;

 protected:
  virtual ~NotificationListener() = default;
};

// A frame's way to the browser's notifications (its frame client's).
class NotificationClient {
 public:
  virtual ~NotificationClient() = default;
  // "granted", "denied" or "default", as the browser answers now.
  virtual std::string PermissionStatus() = 0;
  // `done` gets "granted" or "denied" from a task of its own.
  virtual void RequestPermission(
      std::function<void(const std::string& status)> done) = 0;
  // `listener` hears the notification's reports until Forget(token).
  virtual void Show(const std::string& token,
                    mojom::NotificationDataPtr data,
                    mojom::NotificationResourcesPtr resources,
                    NotificationListener* listener) = 0;
  virtual void Close(const std::string& token) = 0;
  virtual void Forget(const std::string& token) = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_NOTIFICATIONS_NOTIFICATION_CLIENT_H_

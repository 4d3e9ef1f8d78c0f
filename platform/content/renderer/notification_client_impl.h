/*
 * Declares the frame's side of the notification service: permission questions, showing and
 * closing, all over one service pipe that is connected lazily. Reports for single notifications do
 * not use that pipe; they arrive at listeners held here by token.
 */
#ifndef CONTENT_RENDERER_NOTIFICATION_CLIENT_IMPL_H_
#define CONTENT_RENDERER_NOTIFICATION_CLIENT_IMPL_H_

#include <map>
#include <memory>
#include <string>

#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/mojom/notifications/notification_service.mojom.h"
#include "blink/renderer/core/notifications/notification_client.h"
#include "mojo/public/cpp/bindings/associated_remote.h"

namespace content {

// A frame's notifications in the browser, connected on first use; each
// shown notification hears its reports through a pipe of its own.
class NotificationClientImpl : public blink::NotificationClient {
 public:
  explicit NotificationClientImpl(blink::AssociatedInterfaceProvider* interfaces);
  ~NotificationClientImpl() override;

  // blink::NotificationClient:
  std::string PermissionStatus() override;
  void RequestPermission(
      std::function<void(const std::string& status)> done) override;
  void Show(const std::string& token,
            blink::mojom::NotificationDataPtr data,
            blink::mojom::NotificationResourcesPtr resources,
            blink::NotificationListener* listener) override;
  void Close(const std::string& token) override;
  void Forget(const std::string& token) override;

 private:
  class Listener;
  blink::mojom::NotificationService* remote();

  // Not owned; it is used when remote() first connects, so it must still be valid then.
  blink::AssociatedInterfaceProvider* const interfaces_;
  mojo::AssociatedRemote<blink::mojom::NotificationService> remote_;
  // Owns the receiving ends. An entry is kept after Close and goes with Forget, with a new Show
  // under its token, or with this object.
  std::map<std::string, std::unique_ptr<Listener>> listeners_;
};

}  // namespace content

#endif  // CONTENT_RENDERER_NOTIFICATION_CLIENT_IMPL_H_

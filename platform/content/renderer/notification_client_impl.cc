/*
 * Carries a frame's notification calls to the browser's service and the browser's reports back to
 * blink. Show makes a Listener with its own pipe, keeps it under the notification's token and
 * sends the pipe's other end along with the data. The Listener then forwards shown, clicked and
 * closed reports to its target until Forget removes it or another Show takes its token.
 */
#include "content/renderer/notification_client_impl.h"

#include <utility>

#include "mojo/public/cpp/bindings/receiver.h"

namespace content {

class NotificationClientImpl::Listener
    : public blink::mojom::NonPersistentNotificationListener {
 public:
  explicit Listener(blink::NotificationListener* target) : target_(target) {}

  mojo::PendingRemote<blink::mojom::NonPersistentNotificationListener> Bind() {
    return receiver_.BindNewPipeAndPassRemote();
  }

  // blink::mojom::NonPersistentNotificationListener:
  void OnShow() override { target_->OnShow(); }
  void OnClick() override { target_->OnClick(); }
  void OnClose() override { target_->OnClose(); }

 private:
  // Not owned; the target must outlive this listener or be forgotten first.
  blink::NotificationListener* const target_;
  mojo::Receiver<blink::mojom::NonPersistentNotificationListener> receiver_{
      this};
};

NotificationClientImpl::NotificationClientImpl(
    blink::AssociatedInterfaceProvider* interfaces)
    : interfaces_(interfaces) {}

NotificationClientImpl::~NotificationClientImpl() = default;

blink::mojom::NotificationService* NotificationClientImpl::remote() {
  if (!remote_.is_bound())
    interfaces_->GetInterface(&remote_);
  return remote_.get();
}

std::string NotificationClientImpl::PermissionStatus() {
  // This call waits for the browser's answer; if the call fails, the status counts as "denied".
  std::string status;
  if (!remote()->GetPermissionStatus(&status))
    return "denied";
  return status;
}

void NotificationClientImpl::RequestPermission(
    std::function<void(const std::string& status)> done) {
  remote()->RequestPermission(base::BindOnce(
      [](std::function<void(const std::string&)> done,
         const std::string& status) { done(status); },
      std::move(done)));
}

void NotificationClientImpl::Show(const std::string& token,
                                  blink::mojom::NotificationDataPtr data,
                                  blink::mojom::NotificationResourcesPtr resources,
                                  blink::NotificationListener* listener) {
  auto entry = std::make_unique<Listener>(listener);
  mojo::PendingRemote<blink::mojom::NonPersistentNotificationListener> pipe =
      entry->Bind();
  // A token already in use has its old listener destroyed here, which closes that one's pipe and
  // ends its reports.
  listeners_[token] = std::move(entry);
  remote()->DisplayNonPersistentNotification(
      token, std::move(data), std::move(resources), std::move(pipe));
}

void NotificationClientImpl::Close(const std::string& token) {
  // The listener stays in the map, so the browser's report of the closing can still arrive.
  remote()->CloseNonPersistentNotification(token);
}

void NotificationClientImpl::Forget(const std::string& token) {
  // Destroying the listener closes its pipe; an unknown token changes nothing.
  listeners_.erase(token);
}

}  // namespace content

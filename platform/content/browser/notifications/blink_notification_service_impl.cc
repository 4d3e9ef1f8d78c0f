/*
 * Serves one frame's notification calls: it answers permission queries, checks what the page
 * sends, and passes notifications on to the embedder's platform service. Each call looks the frame
 * up again by its id and reaches the browser context through it, so a frame that has gone leads to
 * a refusal or to nothing. To show one, the listener is registered with the event dispatcher under
 * a browser-made id, and the same id goes to the platform service, whose events can then find the
 * listener. The object owns itself and ends with its pipe, taking its listeners out of the
 * dispatcher.
 */
#include "content/browser/notifications/blink_notification_service_impl.h"

#include <cairo.h>

#include <cstring>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/strings/string_number_conversions.h"
#include "content/browser/notifications/notification_event_dispatcher_impl.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/permission_controller_delegate.h"
#include "content/public/browser/platform_notification_service.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "mojo/public/cpp/bindings/message.h"

namespace content {

namespace {

// Null for a null frame or one without a WebContents; the two helpers below pass that null on, so
// callers test only the final result.
BrowserContext* ContextOf(RenderFrameHost* frame) {
  WebContents* contents = frame ? WebContents::FromRenderFrameHost(frame) : nullptr;
  return contents ? contents->GetBrowserContext() : nullptr;
}

PermissionControllerDelegate* PermissionsOf(RenderFrameHost* frame) {
  BrowserContext* context = ContextOf(frame);
  return context ? context->GetPermissionControllerDelegate() : nullptr;
}

PlatformNotificationService* ServiceOf(RenderFrameHost* frame) {
  BrowserContext* context = ContextOf(frame);
  return context ? GetBrowserClient()->GetPlatformNotificationService(context)
                 : nullptr;
}

// Every status other than granted or denied, such as one not yet decided, becomes "default".
const char* StatusName(blink::mojom::PermissionStatus status) {
  switch (status) {
    case blink::mojom::PermissionStatus::GRANTED:
      return "granted";
    case blink::mojom::PermissionStatus::DENIED:
      return "denied";
    default:
      return "default";
  }
}

}  // namespace

// static
void BlinkNotificationServiceImpl::Create(
    RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<blink::mojom::NotificationService>
        receiver) {
  if (!receiver.is_valid() || !ContextOf(frame))
    return;
  // Nobody holds this pointer: the disconnect handler set in the constructor deletes the object.
  new BlinkNotificationServiceImpl(frame, std::move(receiver));
}

BlinkNotificationServiceImpl::BlinkNotificationServiceImpl(
    RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<blink::mojom::NotificationService> receiver)
    : frame_id_(frame->GetGlobalId()) {
  receiver_.Bind(std::move(receiver));
  // Unretained holds because the receiver is a member: once the object is destroyed, the receiver
  // and its handler are gone too. The handler can only be set after Bind.
  receiver_.set_disconnect_handler(base::BindOnce(
      [](BlinkNotificationServiceImpl* self) { delete self; },
      base::Unretained(this)));
}

// An id stays in the set even after its close event took it out of the dispatcher; unregistering
// it again does nothing.
BlinkNotificationServiceImpl::~BlinkNotificationServiceImpl() {
  // The page is gone: what it showed may stay on screen, unheard.
  for (const std::string& id : shown_)
    NotificationEventDispatcherImpl::GetInstance()
        ->UnregisterNonPersistentNotificationListener(id);
}

// static
std::string BlinkNotificationServiceImpl::NotificationId(
    const GlobalRenderFrameHostId& frame,
    const std::string& token) {
  // Child 7, routing id 3 and token "a" give "p#7#3#a". The token comes last, after two numbers,
  // so a '#' inside it cannot make the id equal to another frame's.
  return "p#" + base::NumberToString(frame.child_id) + "#" +
         base::NumberToString(frame.frame_routing_id) + "#" + token;
}

void BlinkNotificationServiceImpl::GetPermissionStatus(
    GetPermissionStatusCallback callback) {
  // The frame may have gone since the pipe was bound, hence the lookup by id in place of a kept
  // pointer.
  RenderFrameHost* frame = RenderFrameHost::FromID(frame_id_);
  PermissionControllerDelegate* delegate = PermissionsOf(frame);
  if (!delegate) {
    std::move(callback).Run("denied");
    return;
  }
  std::move(callback).Run(StatusName(
      delegate->GetPermissionStatusForCurrentDocument(
          blink::PermissionType::NOTIFICATIONS, frame)));
}

void BlinkNotificationServiceImpl::RequestPermission(
    RequestPermissionCallback callback) {
  RenderFrameHost* frame = RenderFrameHost::FromID(frame_id_);
  PermissionControllerDelegate* delegate = PermissionsOf(frame);
  if (!delegate) {
    std::move(callback).Run("denied");
    return;
  }
  // A delegate was found only by way of the frame, so the frame is not null here.
  delegate->RequestPermissions(
      {blink::PermissionType::NOTIFICATIONS}, frame,
      frame->GetLastCommittedOrigin().GetURL(), /*user_gesture=*/false,
      base::BindOnce(
          [](RequestPermissionCallback callback,
             const std::vector<blink::mojom::PermissionStatus>& statuses) {
            // Two outcomes only: an empty answer or an undecided status is reported as "denied",
            // where GetPermissionStatus would say "default" for the latter.
            std::move(callback).Run(
                !statuses.empty() &&
                        statuses[0] == blink::mojom::PermissionStatus::GRANTED
                    ? "granted"
                    : "denied");
          },
          std::move(callback)));
}

void BlinkNotificationServiceImpl::DisplayNonPersistentNotification(
    const std::string& token,
    blink::mojom::NotificationDataPtr data,
    blink::mojom::NotificationResourcesPtr resources,
    mojo::PendingRemote<blink::mojom::NonPersistentNotificationListener>
        listener) {
  // Pixels are four bytes each with no padding between rows: a 2 by 3 icon must bring exactly 24
  // bytes. An absent icon passes as zero size with no pixels. The side limits are tested before
  // the product, which therefore stays at or below 256 * 256 * 4 = 262144.
  const bool icon_fits =
      resources && resources->icon_width >= 0 && resources->icon_height >= 0 &&
      resources->icon_width <= kMaxIconSide &&
      resources->icon_height <= kMaxIconSide &&
      resources->icon_pixels.size() ==
          static_cast<size_t>(resources->icon_width) * resources->icon_height * 4;
  // Null resources already failed through icon_fits, so they can be dereferenced below; data is
  // tested before its fields are read.
  if (!icon_fits || token.empty() || token.size() > kMaxTokenLength || !data ||
      data->title.size() > kMaxTextLength || data->body.size() > kMaxTextLength ||
      data->tag.size() > kMaxTextLength ||
      data->icon_url.size() > kMaxTextLength) {
    mojo::ReportBadMessage("NotificationService: a notification out of bounds");
    return;
  }
  RenderFrameHost* frame = RenderFrameHost::FromID(frame_id_);
  PlatformNotificationService* service = ServiceOf(frame);
  if (!service)
    return;  // Nothing shows notifications: the page hears nothing.
  const std::string id = NotificationId(frame_id_, token);
  // A token used again gives the same id: the set keeps one copy and the dispatcher replaces the
  // listener.
  shown_.insert(id);
  // Registered before the notification is displayed, so that a show event sent during that call
  // already finds its listener.
  NotificationEventDispatcherImpl::GetInstance()
      ->RegisterNonPersistentNotificationListener(id, std::move(listener));
  NotificationResources fetched;
  if (!resources->icon_pixels.empty()) {
    fetched.notification_icon = gfx::ImageSkiaRep::CreateARGB32(
        resources->icon_width, resources->icon_height, 1.0f);
    // Null pixels leave the icon unfilled, and the notification is still displayed.
    if (uint8_t* pixels = fetched.notification_icon.pixels()) {
      const size_t row = static_cast<size_t>(resources->icon_width) * 4;
      for (int y = 0; y < resources->icon_height; ++y) {
        // Copied row by row because the surface's stride, row_bytes(), may be wider than the
        // packed row of the message.
        memcpy(pixels + y * fetched.notification_icon.row_bytes(),
               resources->icon_pixels.data() + y * row, row);
      }
      // Cairo must be told of pixels written behind its back, or it may go on using what it had
      // cached for the surface.
      cairo_surface_mark_dirty(fetched.notification_icon.surface());
    }
  }
  service->DisplayNotification(frame, id, frame->GetLastCommittedOrigin(),
                               frame->GetLastCommittedURL(), *data, fetched);
}

void BlinkNotificationServiceImpl::CloseNonPersistentNotification(
    const std::string& token) {
  if (token.empty() || token.size() > kMaxTokenLength) {
    mojo::ReportBadMessage("NotificationService: a token out of bounds");
    return;
  }
  RenderFrameHost* frame = RenderFrameHost::FromID(frame_id_);
  PlatformNotificationService* service = ServiceOf(frame);
  // The id is built from this frame's own id, so a token can only name a notification of the same
  // frame. The listener is left registered here; a close event or this object's end removes it.
  if (service)
    service->CloseNotification(NotificationId(frame_id_, token));
}

}  // namespace content

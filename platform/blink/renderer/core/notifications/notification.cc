/*
 * Takes a page notification from creation to closing through the frame's NotificationClient. Show
 * checks permission, assigns a token, attaches the object to its window and loads the icon if
 * there is one; Send then hands texts and pixels to the client. OnShow, OnClick and OnClose turn
 * reports into events, and OnClose ends in Finish, which lets go of client and window. A null
 * client_ means that the client is no longer to be called.
 */
#include "blink/renderer/core/notifications/notification.h"

#include <cairo.h>

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/string_number_conversions.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/resource/image_resource_content.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"

namespace blink {

namespace {

// The browser takes texts of at most 64 KiB: longer ones are cut (on a
// character boundary) rather than sent.
std::string Bounded(const std::string& text) {
  constexpr size_t kMaxTextLength = 64 * 1024;
  if (text.size() <= kMaxTextLength)
    return text;
  size_t end = kMaxTextLength;
  // If text[65536] is the third byte of a character that starts at 65534, end steps back to 65534
  // and the whole character is left out.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return text.substr(0, end);
}

// The icon's download limit, 4 MiB; the next constant limits its longer side in pixels.
constexpr size_t kMaxIconBytes = 4u << 20;
constexpr int kMaxIconSide = 256;

mojom::NotificationResourcesPtr EmptyResources() {
  return std::make_unique<mojom::NotificationResources>();
}

// The icon decoded and, when larger, scaled to fit kMaxIconSide.
mojom::NotificationResourcesPtr IconResources(const FetchResult& result) {
  mojom::NotificationResourcesPtr resources = EmptyResources();
  std::string error;
  scoped_refptr<ImageResourceContent> image = ImageResourceContent::Decode(
      result.body, result.response.mime_type, GURL(), &error);
  // An icon that cannot be decoded yields empty resources, so the notification is still sent
  // without a picture.
  if (!image || image->width() <= 0 || image->height() <= 0)
    return resources;
  // The longer side sets the scale, and 1.0 caps it so that small icons are not enlarged. 1024x512
  // gives 0.25, hence 256x128. For 1000x2 the height comes to 0.512, cut to 0, and is raised to 1.
  const double scale = std::min(
      1.0, static_cast<double>(kMaxIconSide) /
               std::max(image->width(), image->height()));
  const int width = std::max(1, static_cast<int>(image->width() * scale));
  const int height = std::max(1, static_cast<int>(image->height() * scale));
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // Uses the rounded sizes and not `scale`, so that the image fills the surface to its edges.
  cairo_scale(cr, static_cast<double>(width) / image->width(),
              static_cast<double>(height) / image->height());
  cairo_set_source_surface(cr, image->surface(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // Cairo returns an error surface and not null when creation fails, so one status check after
  // drawing is enough. On failure the size and pixels stay unset.
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    const uint8_t* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    resources->icon_width = width;
    resources->icon_height = height;
    resources->icon_pixels.reserve(static_cast<size_t>(width) * height * 4);
    // Rows are copied one at a time because the stride may exceed width * 4; the result has no
    // padding. The pixels keep cairo's premultiplied, native-endian ARGB32 layout.
    for (int y = 0; y < height; ++y) {
      resources->icon_pixels.insert(resources->icon_pixels.end(),
                                    pixels + y * stride,
                                    pixels + y * stride + width * 4);
    }
  }
  cairo_surface_destroy(surface);
  return resources;
}

NotificationClient* ClientOf(LocalDOMWindow* window) {
  // A missing window, frame or client all give null, which Permission reports as "denied" and Show
  // as an error.
  LocalFrame* frame = window ? window->frame() : nullptr;
  return frame && frame->client() ? frame->client()->GetNotificationClient()
                                  : nullptr;
}

}  // namespace

// static
std::string Notification::Permission(LocalDOMWindow* window) {
  NotificationClient* client = ClientOf(window);
  return client ? client->PermissionStatus() : std::string("denied");
}

// static
scoped_refptr<Notification> Notification::Create(
    LocalDOMWindow* window,
    const std::string& title,
    const NotificationOptions& options) {
  scoped_refptr<Notification> notification(
      new Notification(window, title, options));
  // Called once a reference exists: Show makes and drops references to this object, which inside
  // the constructor could destroy it.
  notification->Show();
  return notification;
}

Notification::Notification(LocalDOMWindow* window, std::string title,
                           NotificationOptions options)
    : window_(window),
      client_(ClientOf(window)),
      title_(std::move(title)),
      options_(std::move(options)) {}

Notification::~Notification() {
  // Finish and the window's callback clear client_, so the token is not forgotten twice.
  if (client_ && !token_.empty())
    client_->Forget(token_);
}

void Notification::Show() {
  // Not allowed (or nowhere to show it): "error", from a task of its own.
  if (!client_ || client_->PermissionStatus() != "granted") {
    closed_ = true;
    // The window holds no reference on this path, so the task must carry one.
    scoped_refptr<Notification> self(this);
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](scoped_refptr<Notification> self) {
                         self->Fire("error");
                       },
                       std::move(self)));
    return;
  }
  static int next_token = 0;
  // Tokens run n1, n2 and so on, shared by all windows of the process. A refused notification
  // keeps an empty token, which the checks before Forget look for.
  token_ = "n" + base::NumberToString(++next_token);
  // Kept alive while shown: its listeners are how the page hears clicks.
  Notification* raw = this;
  // Handles the window going first: the client forgets the token, then both pointers are cleared
  // so that later calls find nothing to use.
  window_->SetAttachment(raw, scoped_refptr<Notification>(this), [raw] {
    raw->closed_ = true;
    if (raw->client_ && !raw->token_.empty())
      raw->client_->Forget(raw->token_);
    raw->client_ = nullptr;
    raw->window_ = nullptr;
  });
  if (!options_.icon.empty()) {
    if (Document* document = window_->document()) {
      if (DocumentLoader* loader = DocumentLoader::From(*document)) {
        // With an icon, Send waits for the load to end. The completion callback holds a reference
        // to this notification until then.
        icon_fetch_ = std::make_unique<BufferedResourceLoader>(kMaxIconBytes);
        icon_fetch_->Start(
            loader->Fetcher(),
            loader->MakeRequest(GURL(options_.icon), RequestDestination::kImage),
            base::BindOnce(
                [](scoped_refptr<Notification> self, FetchResult result) {
                  // The loader can go here because `self` and `result` are the callback's own
                  // arguments.
                  self->icon_fetch_.reset();
                  mojom::NotificationResourcesPtr resources =
                      result.net_error == 0 ? IconResources(result)
                                            : EmptyResources();
                  self->Send(std::move(resources));
                },
                scoped_refptr<Notification>(this)));
        // Leaves sending to the callback; falling through would send the notification twice.
        return;
      }
    }
  }
  Send(EmptyResources());
}

void Notification::Send(mojom::NotificationResourcesPtr resources) {
  // Closed while its icon loaded: never shown, and held no longer.
  if (closed_ || !client_) {
    Finish();
    return;
  }
  auto data = std::make_unique<mojom::NotificationData>();
  data->title = Bounded(title_);
  data->body = Bounded(options_.body);
  data->tag = Bounded(options_.tag);
  // An overlong URL is dropped whole, since a cut one would name something else.
  data->icon_url = options_.icon.size() <= 64 * 1024 ? options_.icon : "";
  data->lang = Bounded(options_.lang);
  data->dir = options_.dir;
  data->silent = options_.silent;
  data->require_interaction = options_.require_interaction;
  // The client receives this object along with the token; the Forget calls are what tell it to let
  // go.
  client_->Show(token_, std::move(data), std::move(resources), this);
}

void Notification::close() {
  if (closed_)
    return;
  // If the icon is still loading, this makes Send finish without showing. Otherwise client_ and
  // the attachment stay, so that OnClose can still fire and clean up.
  closed_ = true;
  if (client_)
    client_->Close(token_);
  // The browser's report of the closing comes as "close".
}

void Notification::Fire(const char* type) {
  scoped_refptr<Event> event = Event::Create(type);
  event->SetTrusted(true);
  DispatchEvent(*event);
}

void Notification::OnShow() {
  Fire("show");
}

void Notification::OnClick() {
  Fire("click");
}

void Notification::OnClose() {
  scoped_refptr<Notification> self(this);  // Finish may drop the last hold.
  // Set before the event, so that a listener calling close() does not ask the client again.
  closed_ = true;
  Fire("close");
  Finish();
}

void Notification::Finish() {
  if (client_ && !token_.empty())
    client_->Forget(token_);
  // Cleared after Forget, so that a second Finish or the destructor does not repeat it.
  client_ = nullptr;
  if (LocalDOMWindow* window = window_) {
    // Cleared before RemoveAttachment, which may drop the last reference; no member may be touched
    // after that call.
    window_ = nullptr;
    window->RemoveAttachment(this);
  }
}

}  // namespace blink

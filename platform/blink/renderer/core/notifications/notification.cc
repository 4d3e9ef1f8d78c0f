#include "blink/renderer/core/notifications/notification.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/string_number_conversions.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/events/event.h"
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
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return text.substr(0, end);
}

NotificationClient* ClientOf(LocalDOMWindow* window) {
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
  if (client_ && !token_.empty())
    client_->Forget(token_);
}

void Notification::Show() {
  // Not allowed (or nowhere to show it): "error", from a task of its own.
  if (!client_ || client_->PermissionStatus() != "granted") {
    closed_ = true;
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
  token_ = "n" + base::NumberToString(++next_token);
  // Kept alive while shown: its listeners are how the page hears clicks.
  Notification* raw = this;
  window_->SetAttachment(raw, scoped_refptr<Notification>(this), [raw] {
    raw->closed_ = true;
    if (raw->client_ && !raw->token_.empty())
      raw->client_->Forget(raw->token_);
    raw->client_ = nullptr;
    raw->window_ = nullptr;
  });
  auto data = std::make_unique<mojom::NotificationData>();
  data->title = Bounded(title_);
  data->body = Bounded(options_.body);
  data->tag = Bounded(options_.tag);
  data->icon_url = options_.icon.size() <= 64 * 1024 ? options_.icon : "";
  data->lang = Bounded(options_.lang);
  data->dir = options_.dir;
  data->silent = options_.silent;
  data->require_interaction = options_.require_interaction;
  client_->Show(token_, std::move(data), this);
}

void Notification::close() {
  if (closed_)
    return;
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
  closed_ = true;
  Fire("close");
  Finish();
}

void Notification::Finish() {
  if (client_ && !token_.empty())
    client_->Forget(token_);
  client_ = nullptr;
  if (LocalDOMWindow* window = window_) {
    window_ = nullptr;
    window->RemoveAttachment(this);
  }
}

}  // namespace blink

#ifndef BLINK_RENDERER_CORE_NOTIFICATIONS_NOTIFICATION_H_
#define BLINK_RENDERER_CORE_NOTIFICATIONS_NOTIFICATION_H_

#include <memory>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/core/notifications/notification_client.h"

namespace blink {

class BufferedResourceLoader;
class LocalDOMWindow;

struct NotificationOptions {
  std::string dir = "auto";
  std::string lang;
  std::string body;
  std::string tag;
  std::string icon;  // resolved against the document
  bool silent = false;
  bool require_interaction = false;
};

// A page's desktop notification. Shown when made (unless the page may not
// show notifications, which fires "error"), it lives while shown, hearing
// "show", "click" and "close" from the browser, until it closes or its
// window goes.
class Notification final : public EventTarget, public NotificationListener {
 public:
  static scoped_refptr<Notification> Create(LocalDOMWindow* window,
                                            const std::string& title,
                                            const NotificationOptions& options);
  // The browser's answer for the window's document ("denied" without one).
  static std::string Permission(LocalDOMWindow* window);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  const std::string& title() const { return title_; }
  const std::string& dir() const { return options_.dir; }
  const std::string& lang() const { return options_.lang; }
  const std::string& body() const { return options_.body; }
  const std::string& tag() const { return options_.tag; }
  const std::string& icon() const { return options_.icon; }
  bool silent() const { return options_.silent; }
  bool requireInteraction() const { return options_.require_interaction; }
  void close();

  // NotificationListener:
  void OnShow() override;
  void OnClick() override;
  void OnClose() override;

 private:
  Notification(LocalDOMWindow* window, std::string title,
               NotificationOptions options);
  ~Notification() override;
  void Show();
  // Sends the notification with its fetched icon (none when empty).
  void Send(mojom::NotificationResourcesPtr resources);
  void Fire(const char* type);
  // Done with the browser: heard no more, and no longer kept alive.
  void Finish();

  LocalDOMWindow* window_;
  NotificationClient* client_ = nullptr;
  std::string title_;
  NotificationOptions options_;
  std::string token_;
  std::unique_ptr<BufferedResourceLoader> icon_fetch_;
  bool closed_ = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_NOTIFICATIONS_NOTIFICATION_H_

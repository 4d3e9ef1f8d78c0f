#ifndef SHELL_BROWSER_NOTIFICATIONS_NOTIFICATION_H_
#define SHELL_BROWSER_NOTIFICATIONS_NOTIFICATION_H_

#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "ui/gfx/image/image_skia_rep.h"
#include "url/gurl.h"

namespace kestrune {

class NotificationDelegate;
class NotificationPresenter;

struct NotificationAction {
  std::u16string type;
  std::u16string text;
};

// What to show.
struct NotificationOptions {
  NotificationOptions();
  NotificationOptions(const NotificationOptions&);
  ~NotificationOptions();

  std::u16string title;
  std::u16string subtitle;
  std::u16string message;
  std::string tag;
  bool silent = false;
  GURL icon_url;
  gfx::ImageSkiaRep icon;
  bool has_reply = false;
  std::u16string timeout_type;
  std::u16string reply_placeholder;
  std::u16string sound;
  std::u16string urgency;
  std::vector<NotificationAction> actions;
  std::u16string close_button_text;
  std::u16string toast_xml;
};

// One notification of the platform, owned by its presenter from creation
// until it is clicked, closed, fails or the presenter goes. Clients hold
// weak handles. UI thread only.
class DesktopNotification {
 public:
  DesktopNotification(NotificationDelegate* delegate,
                      NotificationPresenter* presenter);
  DesktopNotification(const DesktopNotification&) = delete;
  DesktopNotification& operator=(const DesktopNotification&) = delete;
  // Tells the delegate first.
  virtual ~DesktopNotification();

  virtual void Show(const NotificationOptions& options) = 0;
  virtual void Dismiss() = 0;
  virtual void Remove() {}

  // For the platform classes: each report reaches the delegate (if any);
  // a click, a failure and a closing with `destroy` end the notification.
  void NotificationClicked();
  void NotificationDismissed(bool destroy);
  void NotificationFailed(const std::string& error);
  // Deletes this through the presenter: touch nothing of it afterwards.
  void Destroy();

  NotificationDelegate* delegate() const { return delegate_; }
  void set_delegate(NotificationDelegate* delegate) { delegate_ = delegate; }
  NotificationPresenter* presenter() const { return presenter_; }
  const std::string& notification_id() const { return notification_id_; }
  void set_notification_id(const std::string& id) { notification_id_ = id; }
  bool is_dismissed() const { return is_dismissed_; }
  base::WeakPtr<DesktopNotification> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

 private:
  NotificationDelegate* delegate_;
  NotificationPresenter* presenter_;
  std::string notification_id_;
  bool is_dismissed_ = false;
  base::WeakPtrFactory<DesktopNotification> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NOTIFICATIONS_NOTIFICATION_H_

/*
 * Declares the script-facing notification object, which is at once a gin wrapper, an event emitter
 * and the delegate of a platform notification. Script constructs it through New, and the accessors
 * only read and write the stored options. Show hands those options to the presenter, and the
 * delegate overrides carry the platform's reports back as events. The object and the platform
 * notification have separate lifetimes, joined by a weak pointer on one side and a delegate
 * pointer on the other.
 */
#ifndef SHELL_BROWSER_API_KESTRUNE_API_NOTIFICATION_H_
#define SHELL_BROWSER_API_KESTRUNE_API_NOTIFICATION_H_

#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "gin/arguments.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/browser/notifications/notification.h"
#include "shell/browser/notifications/notification_delegate.h"
#include "shell/common/gin_helper/cleaned_up_at_exit.h"
#include "shell/common/gin_helper/constructible.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "ui/gfx/image/image.h"

namespace kestrune {
class NotificationPresenter;
}

namespace kestrune::api {

// A desktop notification of the main script: the options it was given
// and, while shown, a weak handle to the presenter's platform
// notification, whose reports become events. UI thread only.
class Notification : public gin::Wrappable<Notification>,
                     public gin_helper::EventEmitterMixin<Notification>,
                     public gin_helper::Constructible<Notification>,
                     public gin_helper::CleanedUpAtExit,
                     public NotificationDelegate {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // Throws and returns an empty handle while the browser is not ready.
  static gin::Handle<Notification> New(gin::Arguments* args);
  static void FillObjectTemplate(v8::Isolate* isolate,
                                 v8::Local<v8::ObjectTemplate> prototype);
  // Also returned by GetTypeName and used for the object template, so the name is kept in one
  // place.
  static const char* GetClassName() { return "Notification"; }
  static bool IsSupported();

  // The platform notification holds this object's address as its delegate, and a copy would not be
  // registered there.
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  // gin::Wrappable:
  const char* GetTypeName() override;

  // NotificationDelegate:
  void NotificationDisplayed() override;
  void NotificationClick() override;
  void NotificationClosed() override;
  void NotificationReplied(const std::string& reply) override;
  void NotificationActionInvoked(int index) override;
  void NotificationFailed(const std::string& error) override;

 private:
  // Private, so that objects are made through New, which checks that the browser is ready.
  explicit Notification(gin::Arguments* args);
  ~Notification() override;

  // Closes the previous platform notification first, and does nothing more if there is no
  // presenter.
  void Show();
  void Close();

  // The setters below change only the stored value. What is already on screen stays as it is until
  // the next Show.
  std::u16string title() const { return title_; }
  void set_title(const std::u16string& value) { title_ = value; }
  std::u16string subtitle() const { return subtitle_; }
  void set_subtitle(const std::u16string& value) { subtitle_ = value; }
  std::u16string body() const { return body_; }
  void set_body(const std::u16string& value) { body_ = value; }
  bool silent() const { return silent_; }
  void set_silent(bool value) { silent_ = value; }
  bool has_reply() const { return has_reply_; }
  void set_has_reply(bool value) { has_reply_ = value; }
  std::u16string timeout_type() const { return timeout_type_; }
  void set_timeout_type(const std::u16string& value) { timeout_type_ = value; }
  std::u16string reply_placeholder() const { return reply_placeholder_; }
  void set_reply_placeholder(const std::u16string& value) {
    reply_placeholder_ = value;
  }
  std::u16string urgency() const { return urgency_; }
  void set_urgency(const std::u16string& value) { urgency_ = value; }
  std::u16string sound() const { return sound_; }
  void set_sound(const std::u16string& value) { sound_ = value; }
  // Returned by value: editing the array that script reads does not change the stored actions
  // until it is assigned back.
  std::vector<NotificationAction> actions() const { return actions_; }
  void set_actions(const std::vector<NotificationAction>& value) {
    actions_ = value;
  }
  std::u16string close_button_text() const { return close_button_text_; }
  void set_close_button_text(const std::u16string& value) {
    close_button_text_ = value;
  }
  std::u16string toast_xml() const { return toast_xml_; }
  void set_toast_xml(const std::u16string& value) { toast_xml_ = value; }

  std::u16string title_;
  std::u16string subtitle_;
  std::u16string body_;
  // Set from the constructor's options only; there is no getter or setter.
  gfx::Image icon_;
  bool silent_ = false;
  bool has_reply_ = false;
  std::u16string timeout_type_;
  std::u16string reply_placeholder_;
  std::u16string sound_;
  std::u16string urgency_;
  std::vector<NotificationAction> actions_;
  std::u16string close_button_text_;
  std::u16string toast_xml_;

  // Not owned: the browser client keeps it for the process's life.
  NotificationPresenter* presenter_ = nullptr;
  // Null before the first Show, after Close, and once the platform notification has been
  // destroyed. Test it again after any call that may destroy it, as Close does after Dismiss.
  base::WeakPtr<DesktopNotification> notification_;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_NOTIFICATION_H_

#ifndef SHELL_BROWSER_API_KESTRUNE_API_PUSH_NOTIFICATIONS_H_
#define SHELL_BROWSER_API_KESTRUNE_API_PUSH_NOTIFICATIONS_H_

#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/browser/browser_observer.h"
#include "shell/common/gin_helper/event_emitter.h"

namespace kestrune::api {

// The pushNotifications module (binding
// "kestrune_browser_push_notifications"). Linux has no remote notification
// service, so it is an event emitter without methods that never emits; it
// exists so that the module name resolves.
class PushNotifications
    : public gin::Wrappable<PushNotifications>,
      public gin_helper::EventEmitterMixin<PushNotifications>,
      public BrowserObserver {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // The process's object, made on the first call.
  static PushNotifications* Get();

  PushNotifications(const PushNotifications&) = delete;
  PushNotifications& operator=(const PushNotifications&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

 private:
  PushNotifications();
  ~PushNotifications() override;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_PUSH_NOTIFICATIONS_H_

#ifndef SHELL_BROWSER_API_KESTRUNE_API_SYSTEM_PREFERENCES_H_
#define SHELL_BROWSER_API_KESTRUNE_API_SYSTEM_PREFERENCES_H_

#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "v8.h"

namespace kestrune::api {

// The `systemPreferences` object: the desktop settings the application may
// want to follow. On this platform, the animation settings.
class SystemPreferences
    : public gin::Wrappable<SystemPreferences>,
      public gin_helper::EventEmitterMixin<SystemPreferences> {
 public:
  static gin::WrapperInfo kWrapperInfo;

  static gin::Handle<SystemPreferences> Create(v8::Isolate* isolate);

  SystemPreferences(const SystemPreferences&) = delete;
  SystemPreferences& operator=(const SystemPreferences&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

 protected:
  SystemPreferences();
  ~SystemPreferences() override;

 private:
  v8::Local<v8::Value> GetAnimationSettings(v8::Isolate* isolate);
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_SYSTEM_PREFERENCES_H_

/*
 * Gives scripts one object that reports the platform's animation settings and can also emit
 * events. When the linked module is loaded, Initialize creates a SystemPreferences and puts it on
 * the exports. Its template extends the event emitter's with one method, which asks gfx::Animation
 * on each call and returns a new plain object, so no setting is cached here.
 */
#include "shell/browser/api/kestrune_api_system_preferences.h"

#include "gin/object_template_builder.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "ui/gfx/animation/animation.h"

namespace kestrune::api {

gin::WrapperInfo SystemPreferences::kWrapperInfo = {gin::kEmbedderNativeGin};

SystemPreferences::SystemPreferences() = default;
SystemPreferences::~SystemPreferences() = default;

// static
gin::Handle<SystemPreferences> SystemPreferences::Create(v8::Isolate* isolate) {
  // The bare new is deliberate: gin ties the object to its script wrapper and deletes it when that
  // is collected.
  return gin::CreateHandle(isolate, new SystemPreferences());
}

v8::Local<v8::Value> SystemPreferences::GetAnimationSettings(
    v8::Isolate* isolate) {
  gin_helper::Dictionary settings = gin_helper::Dictionary::CreateEmpty(isolate);
  settings.Set("shouldRenderRichAnimation",
               gfx::Animation::ShouldRenderRichAnimation());
  settings.Set("scrollAnimationsEnabledBySystem",
               gfx::Animation::ScrollAnimationsEnabledBySystem());
  settings.Set("prefersReducedMotion", gfx::Animation::PrefersReducedMotion());
  return settings.GetHandle();
}

gin::ObjectTemplateBuilder SystemPreferences::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  // The mixin's builder has to come first, or the event methods would be missing from the object.
  return gin_helper::EventEmitterMixin<
             SystemPreferences>::GetObjectTemplateBuilder(isolate)
      .SetMethod("getAnimationSettings",
                 &SystemPreferences::GetAnimationSettings);
}

const char* SystemPreferences::GetTypeName() {
  return "SystemPreferences";
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("systemPreferences",
           kestrune::api::SystemPreferences::Create(isolate));
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_system_preferences,
                                     Initialize)

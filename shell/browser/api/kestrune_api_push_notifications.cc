/*
 * Gives script one pushNotifications object: loading the binding calls Get(), which makes the
 * object when there is none, and puts its wrapper on the module's exports.
 */
#include "shell/browser/api/kestrune_api_push_notifications.h"

#include "gin/converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace kestrune::api {

namespace {

PushNotifications* g_push_notifications = nullptr;

}  // namespace

gin::WrapperInfo PushNotifications::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
PushNotifications* PushNotifications::Get() {
  // Made on demand and kept in a plain global, so later loads of the binding hand out the same
  // object.
  if (!g_push_notifications)
    g_push_notifications = new PushNotifications();
  return g_push_notifications;
}

PushNotifications::PushNotifications() = default;

PushNotifications::~PushNotifications() {
  // Without this reset a later Get() would return a deleted object; with it, that call makes a
  // fresh one.
  g_push_notifications = nullptr;
}

gin::ObjectTemplateBuilder PushNotifications::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin_helper::EventEmitterMixin<
      PushNotifications>::GetObjectTemplateBuilder(isolate);
}

const char* PushNotifications::GetTypeName() {
  return "PushNotifications";
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  // When the emitter prototype check fails, the function leaves before the object is made, and the
  // exports have no pushNotifications entry.
  if (!gin_helper::internal::CheckEventEmitterPrototype(isolate,
                                                        "pushNotifications")) {
    return;
  }
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("pushNotifications",
           gin::CreateHandle(isolate, kestrune::api::PushNotifications::Get()));
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_push_notifications,
                                     Initialize)

// process._linkedBinding("kestrune_common_v8_util"): engine operations that
// the framework's own scripts need and plain JavaScript lacks.

#include <memory>

#include "base/run_loop.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "v8-extension.h"
#include "v8-profiler.h"

namespace {

v8::Local<v8::Private> PrivateKey(v8::Isolate* isolate,
                                  v8::Local<v8::String> name) {
  return v8::Private::ForApi(isolate, name);
}

v8::Local<v8::Value> GetHiddenValue(v8::Isolate* isolate,
                                    v8::Local<v8::Object> object,
                                    v8::Local<v8::String> key) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Private> private_key = PrivateKey(isolate, key);
  v8::Local<v8::Value> value;
  v8::Maybe<bool> has = object->HasPrivate(context, private_key);
  if (!has.IsJust() || !has.FromJust())
    return v8::Undefined(isolate);
  if (!object->GetPrivate(context, private_key).ToLocal(&value))
    return v8::Undefined(isolate);
  return value;
}

void SetHiddenValue(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  v8::Local<v8::Object> object;
  v8::Local<v8::String> key;
  v8::Local<v8::Value> value;
  // All three must be there; undefined is a value like any other.
  if (!args->GetNext(&object) || !args->GetNext(&key) ||
      !args->GetNext(&value)) {
    args->ThrowConversionError();
    return;
  }
  object
      ->SetPrivate(isolate->GetCurrentContext(), PrivateKey(isolate, key),
                   value)
      .Check();
}

void DeleteHiddenValue(v8::Isolate* isolate,
                       v8::Local<v8::Object> object,
                       v8::Local<v8::String> key) {
  // The private property stays; only its value goes, which is what callers
  // observe through GetHiddenValue.
  object
      ->SetPrivate(isolate->GetCurrentContext(), PrivateKey(isolate, key),
                   v8::Undefined(isolate))
      .Check();
}

int32_t GetObjectHash(v8::Local<v8::Object> object) {
  return object->GetIdentityHash();
}

void TakeHeapSnapshot(v8::Isolate* isolate) {
  isolate->GetHeapProfiler()->TakeHeapSnapshot();
}

void RequestGarbageCollectionForTesting(v8::Isolate* isolate) {
  // A full, precise collection. The engine's testing entry point aborts the
  // process unless --expose-gc was given, which a script must never cause.
  isolate->LowMemoryNotification();
}

void TriggerFatalErrorForTesting(v8::Isolate* isolate) {
  // Two extensions that need each other: creating a context that asks for
  // one sends the engine into its fatal-error path.
  static const char* kDependsOnB[] = {"B"};
  static const char* kDependsOnA[] = {"A"};
  v8::RegisterExtension(
      std::make_unique<v8::Extension>("A", "", 1, kDependsOnB));
  v8::RegisterExtension(
      std::make_unique<v8::Extension>("B", "", 1, kDependsOnA));
  const char* extension_names[] = {"A"};
  v8::ExtensionConfiguration config(1, extension_names);
  v8::Context::New(isolate, &config);
}

void RunUntilIdle() {
  base::RunLoop().RunUntilIdle();
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  dict.SetMethod("getHiddenValue", &GetHiddenValue);
  dict.SetMethod("setHiddenValue", &SetHiddenValue);
  dict.SetMethod("deleteHiddenValue", &DeleteHiddenValue);
  dict.SetMethod("getObjectHash", &GetObjectHash);
  dict.SetMethod("takeHeapSnapshot", &TakeHeapSnapshot);
  dict.SetMethod("requestGarbageCollectionForTesting",
                 &RequestGarbageCollectionForTesting);
  dict.SetMethod("triggerFatalErrorForTesting", &TriggerFatalErrorForTesting);
  dict.SetMethod("runUntilIdle", &RunUntilIdle);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_common_v8_util, Initialize)

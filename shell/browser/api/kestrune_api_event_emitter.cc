// The binding through which the start-up bundles hand Node's
// EventEmitter.prototype to native code:
//   process._linkedBinding("kestrune_browser_event_emitter")
//       .setEventEmitterPrototype(EventEmitter.prototype);

#include "base/functional/bind.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace {

void SetEventEmitterPrototype(v8::Isolate* isolate,
                              v8::Local<v8::Object> prototype) {
  gin_helper::internal::SetEventEmitterPrototype(isolate, prototype);
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  // Converted as a native callback, so the function is one-time: the
  // prototype is handed over once.
  dict.Set("setEventEmitterPrototype",
           base::BindRepeating(&SetEventEmitterPrototype));
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_event_emitter, Initialize)

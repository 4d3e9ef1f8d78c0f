// process._linkedBinding("kestrune_common_crashpad_support"): what Node's
// child-process functions need to hand this process's crash handler to a
// child that runs the executable as Node.

#include "shell/common/api/kestrune_api_crash_reporter_native.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  dict.SetMethod("getCrashdumpSignalFD",
                 &kestrune::api::crashpad_support::GetCrashdumpSignalFD);
  dict.SetMethod("getCrashpadHandlerPID",
                 &kestrune::api::crashpad_support::GetCrashpadHandlerPID);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_common_crashpad_support,
                                     Initialize)

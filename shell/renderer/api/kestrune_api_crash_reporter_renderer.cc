// process._linkedBinding("kestrune_renderer_crash_reporter"): lets page and
// preload scripts annotate the crash reports of their own renderer process.
// The annotations are the process's dynamic crash keys.

#include <map>
#include <string>

#include "shell/common/crash_keys.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace {

std::map<std::string, std::string> GetParameters() {
  std::map<std::string, std::string> keys;
  kestrune::crash_keys::GetCrashKeys(&keys);
  return keys;
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("addExtraParameter", &kestrune::crash_keys::SetCrashKey);
  dict.SetMethod("removeExtraParameter", &kestrune::crash_keys::ClearCrashKey);
  dict.SetMethod("getParameters", &GetParameters);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_renderer_crash_reporter,
                                     Initialize)

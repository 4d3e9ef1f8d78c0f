// process._linkedBinding("kestrune_common_environment"): the process's
// environment variables. Changes go straight to the process environment, so
// children started later inherit them.

#include <memory>
#include <string>

#include "base/environment.h"
#include "gin/converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace {

// Null, not undefined, tells scripts that the variable is not set.
v8::Local<v8::Value> GetVar(v8::Isolate* isolate, const std::string& name) {
  std::string value;
  if (!base::Environment::Create()->GetVar(name, &value))
    return v8::Null(isolate);
  return gin::StringToV8(isolate, value);
}

bool HasVar(const std::string& name) {
  return base::Environment::Create()->HasVar(name);
}

bool SetVar(const std::string& name, const std::string& value) {
  return base::Environment::Create()->SetVar(name, value);
}

bool UnSetVar(const std::string& name) {
  return base::Environment::Create()->UnSetVar(name);
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("getVar", &GetVar);
  dict.SetMethod("hasVar", &HasVar);
  dict.SetMethod("setVar", &SetVar);
  dict.SetMethod("unSetVar", &UnSetVar);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_common_environment, Initialize)

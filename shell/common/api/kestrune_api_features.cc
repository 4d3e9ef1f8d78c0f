// process._linkedBinding("kestrune_common_features"): which optional parts
// this build contains, so scripts can leave out what is not there.

#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace {

// The answers here are constants, the same in every process and on every call. Changing one alters
// what scripts are told, but does not add or remove the feature itself.
bool IsBuiltinSpellCheckerEnabled() {
  return true;
}

bool IsPDFViewerEnabled() {
  return true;
}

// One of two answers that are false, the other being IsComponentBuild.
bool IsFakeLocationProviderEnabled() {
  return false;
}

bool IsViewApiEnabled() {
  return true;
}

bool IsPrintingEnabled() {
  return true;
}

bool IsComponentBuild() {
  return false;
}

bool IsExtensionsEnabled() {
  return true;
}

// Registers functions rather than plain values, so scripts have to call them: a bare
// `isPrintingEnabled` is a function and therefore truthy even where its answer is false.
void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("isBuiltinSpellCheckerEnabled", &IsBuiltinSpellCheckerEnabled);
  dict.SetMethod("isPDFViewerEnabled", &IsPDFViewerEnabled);
  dict.SetMethod("isFakeLocationProviderEnabled",
                 &IsFakeLocationProviderEnabled);
  dict.SetMethod("isViewApiEnabled", &IsViewApiEnabled);
  dict.SetMethod("isPrintingEnabled", &IsPrintingEnabled);
  dict.SetMethod("isComponentBuild", &IsComponentBuild);
  dict.SetMethod("isExtensionsEnabled", &IsExtensionsEnabled);
}

}  // namespace

// Scripts look the module up by this exact name.
KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_common_features, Initialize)

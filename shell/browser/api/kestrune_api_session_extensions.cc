// The session's extensions: loading, removing and listing them, and the
// events of their loading and unloading.

#include <utility>

#include "base/files/file_path.h"
#include "extensions/common/extension.h"
#include "gin/converter.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/extensions/kestrune_extension_system.h"
#include "shell/browser/kestrune_browser_context.h"
#include "gin/converter_base.h"
#include "shell/common/gin_converters/value_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/process_util.h"

namespace kestrune::api {

namespace {

// The conversion goes through a base::Value, so the script receives plain data describing the
// extension, not a wrapper around the native object.
v8::Local<v8::Value> ExtensionToV8(v8::Isolate* isolate,
                                   const extensions::Extension& extension) {
  return gin::ConvertToV8(isolate, ConvertExtensionToValue(extension));
}

}  // namespace

// This pairs with RemoveExtensionObserver: the system holds a raw pointer to the session, which
// must be taken back before the session goes away.
void Session::InstallExtensionObserver() {
  if (KestruneExtensionSystem* system = KestruneExtensionSystem::Get(context_))
    system->AddObserver(this);
}

void Session::RemoveExtensionObserver() {
  // Unlike the other methods here, this one tests context_ first, so it can also run once the
  // context is gone. A temporary session is left alone, as extensions cannot be loaded in one.
  if (!context_ || context_->IsOffTheRecord()) return;
  if (KestruneExtensionSystem* system = KestruneExtensionSystem::Get(context_))
    system->RemoveObserver(this);
}

v8::Local<v8::Promise> Session::LoadExtension(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  gin_helper::Promise<v8::Local<v8::Value>> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();

  base::FilePath path;
  {
    // A missing or null path is skipped rather than converted. The path then stays empty, which is
    // not absolute, so the caller gets a rejected promise instead of an exception, and the options
    // are still read from the next argument.
    v8::Local<v8::Value> value = args->PeekNext();
    if (!value.IsEmpty() && !value->IsNull()) args->GetNext(&path);
    else args->Skip();
  }
  if (!path.IsAbsolute()) {
    promise.RejectWithErrorMessage(
        "The path to the extension in 'loadExtension' must be absolute");
    return handle;
  }
  // This test has to stay ahead of the LoadExtension call below, which uses the extension system
  // without checking it for null.
  if (context_->IsOffTheRecord()) {
    promise.RejectWithErrorMessage(
        "Extensions cannot be loaded in a temporary session");
    return handle;
  }
  int flags = extensions::kFollowSymlinksAnywhere;
  gin_helper::Dictionary options;
  if (args->GetNext(&options)) {
    bool allow_file_access = false;
    v8::Local<v8::Value> value;
    // Any truthy value turns file access on, so 1 or "yes" works like true. A missing key leaves
    // the flag off.
    if (options.Get("allowFileAccess", &value) && value->BooleanValue(isolate))
      allow_file_access = true;
    if (allow_file_access) flags |= extensions::kAllowFileAccess;
  }
  KestruneExtensionSystem::Get(context_)->LoadExtension(
      path, flags,
      base::BindOnce(
          [](gin_helper::Promise<v8::Local<v8::Value>> promise,
             scoped_refptr<const extensions::Extension> extension,
             const std::string& message) {
            // The callback may run when no script is on the stack, so it opens a handle scope and
            // enters the promise's context before it creates any V8 value.
            v8::Isolate* isolate = promise.isolate();
            v8::HandleScope handle_scope(isolate);
            v8::Context::Scope context_scope(promise.GetContext());
            // The message has two meanings: without an extension it is the reason for the
            // rejection, while next to a loaded extension it is only a warning and the promise
            // still resolves.
            if (!extension) {
              promise.RejectWithErrorMessage(message);
              return;
            }
            if (!message.empty()) {
              gin_helper::EmitWarning(promise.GetContext(), message,
                                      "ExtensionLoadWarning");
            }
            promise.Resolve(ExtensionToV8(isolate, *extension));
          },
          std::move(promise)));
  return handle;
}

void Session::RemoveExtension(const std::string& extension_id) {
  if (KestruneExtensionSystem* system = KestruneExtensionSystem::Get(context_))
    system->UnloadExtension(extension_id, UnloadReason::kUninstall);
}

v8::Local<v8::Value> Session::GetExtension(v8::Isolate* isolate,
                                           const std::string& extension_id) {
  KestruneExtensionSystem* system = KestruneExtensionSystem::Get(context_);
  const extensions::Extension* extension =
      system ? system->GetExtension(extension_id) : nullptr;
  // The script gets null both when there is no extension system and when the id is not known to
  // it.
  if (!extension) return v8::Null(isolate);
  return ExtensionToV8(isolate, *extension);
}

v8::Local<v8::Value> Session::GetAllExtensions(v8::Isolate* isolate) {
  std::vector<v8::Local<v8::Value>> list;
  if (KestruneExtensionSystem* system = KestruneExtensionSystem::Get(context_)) {
    for (const extensions::Extension* extension : system->GetExtensions()) {
      // Component extensions are left out of the list only; GetExtension has no such filter and
      // returns one if the system finds it by id.
      if (extension->location() == extensions::ManifestLocation::kComponent)
        continue;
      list.push_back(ExtensionToV8(isolate, *extension));
    }
  }
  return gin::ConvertToV8(isolate, list);
}

void Session::OnExtensionLoaded(const extensions::Extension* extension) {
  // Observer calls can arrive from native code with no handle scope open, so each of these three
  // handlers opens its own before converting the extension.
  v8::HandleScope handle_scope(isolate_);
  Emit("extension-loaded", ExtensionToV8(isolate_, *extension));
}

void Session::OnExtensionReady(const extensions::Extension* extension) {
  v8::HandleScope handle_scope(isolate_);
  Emit("extension-ready", ExtensionToV8(isolate_, *extension));
}

// The reason is not passed on: listeners get the same event and payload for an uninstall as for
// any other kind of unloading.
void Session::OnExtensionUnloaded(const extensions::Extension* extension,
                                  UnloadReason reason) {
  v8::HandleScope handle_scope(isolate_);
  Emit("extension-unloaded", ExtensionToV8(isolate_, *extension));
}

}  // namespace kestrune::api

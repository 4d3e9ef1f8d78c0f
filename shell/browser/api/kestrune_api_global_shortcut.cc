/*
 * Lets script claim system-wide key combinations and runs its functions when they are pressed.
 * Registering goes through CheckReady to Add, which asks the process's listener first and records
 * the callback only if that succeeds; Remove undoes both. A key press comes back from the listener
 * through OnKeyPressed, which looks the callback up in the same map. The map and the listener's
 * registrations have to change together.
 */
#include "shell/browser/api/kestrune_api_global_shortcut.h"

#include "gin/arguments.h"
#include "gin/object_template_builder.h"
#include "shell/browser/browser.h"
#include "shell/common/gin_converters/accelerator_converter.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace kestrune::api {

gin::WrapperInfo GlobalShortcut::kWrapperInfo = {gin::kEmbedderNativeGin};

GlobalShortcut::GlobalShortcut(ui::GlobalShortcutListener* listener)
    : listener_(listener) {}

GlobalShortcut::~GlobalShortcut() {
  accelerator_callback_map_.clear();
  // The listener knows this object by raw pointer, so its registrations must end here; a later key
  // press would otherwise call a destroyed observer.
  listener_->UnregisterAccelerators(this);
}

// static
gin::Handle<GlobalShortcut> GlobalShortcut::Create(v8::Isolate* isolate) {
  return gin::CreateHandle(
      isolate, new GlobalShortcut(ui::GlobalShortcutListener::GetInstance()));
}

void GlobalShortcut::OnKeyPressed(const ui::Accelerator& accelerator) {
  auto it = accelerator_callback_map_.find(accelerator);
  // A press without an entry in the map is ignored.
  if (it == accelerator_callback_map_.end())
    return;
  // The callback may unregister its own accelerator.
  base::RepeatingClosure callback = it->second;
  callback.Run();
}

bool GlobalShortcut::CheckReady(gin::Arguments* args) {
  Browser* browser = Browser::Get();
  // Browser::Get() is tested too, so a call made while there is no browser object throws instead
  // of crashing.
  if (browser && browser->is_ready())
    return true;
  gin_helper::ErrorThrower(args->isolate())
      .ThrowError("globalShortcut cannot be used before the app is ready");
  return false;
}

bool GlobalShortcut::Add(const ui::Accelerator& accelerator,
                         const base::RepeatingClosure& callback) {
  // The listener goes first: if it refuses, the map is untouched and a callback already stored for
  // this accelerator stays.
  if (!listener_->RegisterAccelerator(accelerator, this))
    return false;
  accelerator_callback_map_[accelerator] = callback;
  return true;
}

void GlobalShortcut::Remove(const ui::Accelerator& accelerator) {
  // erase gives 0 for an accelerator this object does not hold, so the listener is not asked to
  // release it and the call does nothing.
  if (accelerator_callback_map_.erase(accelerator))
    listener_->UnregisterAccelerator(accelerator, this);
}

bool GlobalShortcut::RegisterAll(
    gin::Arguments* args,
    const std::vector<ui::Accelerator>& accelerators,
    const base::RepeatingClosure& callback) {
  if (!CheckReady(args))
    return false;
  // Collects what this call has added, so a failure can be rolled back without touching earlier
  // registrations. With A, B and C where C is refused, A and B are removed again and the result is
  // false. An empty list gives true.
  std::vector<ui::Accelerator> registered;
  for (const ui::Accelerator& accelerator : accelerators) {
    if (!Add(accelerator, callback)) {
      for (const ui::Accelerator& done : registered)
        Remove(done);
      return false;
    }
    registered.push_back(accelerator);
  }
  return true;
}

bool GlobalShortcut::Register(gin::Arguments* args,
                              const ui::Accelerator& accelerator,
                              const base::RepeatingClosure& callback) {
  if (!CheckReady(args))
    return false;
  // A false result without an exception means the listener refused; before readiness the call
  // throws as well.
  return Add(accelerator, callback);
}

bool GlobalShortcut::IsRegistered(const ui::Accelerator& accelerator) {
  // Looks only at this object's own map, so a combination held by another application gives false.
  // It needs no readiness check, as the listener is not involved.
  return accelerator_callback_map_.count(accelerator) != 0;
}

void GlobalShortcut::Unregister(gin::Arguments* args,
                                const ui::Accelerator& accelerator) {
  if (CheckReady(args))
    Remove(accelerator);
}

void GlobalShortcut::UnregisterAll(gin::Arguments* args) {
  if (!CheckReady(args))
    return;
  accelerator_callback_map_.clear();
  // Releases by observer rather than by accelerator, so it does not depend on the map just
  // cleared.
  listener_->UnregisterAccelerators(this);
}

gin::ObjectTemplateBuilder GlobalShortcut::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin::Wrappable<GlobalShortcut>::GetObjectTemplateBuilder(isolate)
      .SetMethod("registerAll", &GlobalShortcut::RegisterAll)
      .SetMethod("register", &GlobalShortcut::Register)
      .SetMethod("isRegistered", &GlobalShortcut::IsRegistered)
      .SetMethod("unregister", &GlobalShortcut::Unregister)
      .SetMethod("unregisterAll", &GlobalShortcut::UnregisterAll);
}

const char* GlobalShortcut::GetTypeName() {
  return "GlobalShortcut";
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  // The object may be made before the application is ready, because readiness is tested on the
  // calls that change registrations, not on loading.
  dict.Set("globalShortcut", kestrune::api::GlobalShortcut::Create(isolate));
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_global_shortcut,
                                     Initialize)

/*
 * Joins the platform's update back end to the script object `autoUpdater`. Back-end reports arrive
 * through the delegate methods and leave as script events, while script calls such as
 * checkForUpdates go straight to the back end. QuitAndInstall() is the one operation with state:
 * it runs once to close the windows and, by way of OnWindowAllClosed(), a second time to hand over
 * to the back end. `observing_windows_` records whether the object is registered with WindowList
 * between those two runs.
 */
#include "shell/browser/api/kestrune_api_auto_updater.h"

#include <vector>

#include "base/functional/bind.h"
#include "gin/arguments.h"
#include "gin/object_template_builder.h"
#include "shell/browser/native_window.h"
#include "shell/browser/window_list.h"
#include "shell/common/gin_converters/time_converter.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace kestrune::api {

gin::WrapperInfo AutoUpdater::kWrapperInfo = {gin::kEmbedderNativeGin};

AutoUpdater::AutoUpdater() {
  // The back end holds one delegate, so a newer AutoUpdater takes the place of an older one.
  auto_updater::AutoUpdater::SetDelegate(this);
}

AutoUpdater::~AutoUpdater() {
  if (observing_windows_)
    WindowList::RemoveObserver(this);
  // A newer object may have become the delegate since; clearing the pointer without this test
  // would cut that one off.
  if (auto_updater::AutoUpdater::GetDelegate() == this)
    auto_updater::AutoUpdater::SetDelegate(nullptr);
}

// static
gin::Handle<AutoUpdater> AutoUpdater::Create(v8::Isolate* isolate) {
  // From here the script wrapper governs the lifetime: gin deletes the object once the wrapper has
  // been collected.
  return gin::CreateHandle(isolate, new AutoUpdater());
}

// Both OnError() forms end here. Listeners receive the error object first and the bare message
// second. Without a wrapper there is nobody to tell, and the event is dropped. The caller must
// have a handle scope open.
void AutoUpdater::EmitError(v8::Local<v8::Value> error,
                            const std::string& message) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::Local<v8::Object> wrapper;
  if (!GetWrapper(isolate).ToLocal(&wrapper))
    return;
  gin_helper::EmitEventValue(isolate, wrapper, "error",
                             {error, gin::StringToV8(isolate, message)});
}

void AutoUpdater::OnError(const std::string& message) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  EmitError(v8::Exception::Error(gin::StringToV8(isolate, message)), message);
}

void AutoUpdater::OnError(const std::string& message,
                          int code,
                          const std::string& domain) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Value> error =
      v8::Exception::Error(gin::StringToV8(isolate, message));
  // An Error is an ordinary object, so the code and domain can be added as properties beside its
  // message.
  gin_helper::Dictionary dict(isolate, error.As<v8::Object>());
  dict.Set("code", code);
  dict.Set("domain", domain);
  EmitError(error, message);
}

void AutoUpdater::OnCheckingForUpdate() {
  Emit("checking-for-update");
}

void AutoUpdater::OnUpdateAvailable() {
  Emit("update-available");
}

void AutoUpdater::OnUpdateNotAvailable() {
  Emit("update-not-available");
}

void AutoUpdater::OnUpdateDownloaded(const std::string& release_notes,
                                     const std::string& release_name,
                                     const base::Time& release_date,
                                     const std::string& update_url) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  // The script may hold on to this function after the updater is gone. The weak pointer turns such
  // a call into nothing, and one_time keeps a second call from starting the quit again.
  v8::Local<v8::Value> install = gin_helper::CreateFunctionFromTranslater(
      isolate,
      base::BindRepeating(
          [](base::WeakPtr<AutoUpdater> updater, gin_helper::Arguments*) {
            if (updater)
              updater->QuitAndInstall();
          },
          weak_factory_.GetWeakPtr()),
      /*one_time=*/true);
  if (install.IsEmpty())
    return;
  Emit("update-downloaded", release_notes, release_name, release_date,
       update_url, install);
}

void AutoUpdater::OnWindowAllClosed() {
  QuitAndInstall();
}

// With two windows open, the first run announces, registers and closes both; the last close calls
// back in, announces again, unregisters and reaches the back end. With no window open, a single
// run does it all.
void AutoUpdater::QuitAndInstall() {
  Emit("before-quit-for-update");
  if (WindowList::IsEmpty()) {
    // The quit is done: later windows closing are no update's business.
    if (observing_windows_) {
      WindowList::RemoveObserver(this);
      observing_windows_ = false;
    }
    auto_updater::AutoUpdater::QuitAndInstall();
    return;
  }
  // A second call while windows are still open must not register this observer twice.
  if (!observing_windows_) {
    WindowList::AddObserver(this);
    observing_windows_ = true;
  }
  // Closing one window can run script that destroys others, so the loop walks a copy of weak
  // pointers and tests each before use.
  for (const base::WeakPtr<NativeWindow>& window :
       WindowList::ConvertToWeakPtrVector()) {
    if (window && !window->IsClosed())
      window->Close();
  }
}

std::string AutoUpdater::GetFeedURL() {
  return auto_updater::AutoUpdater::GetFeedURL();
}

void AutoUpdater::SetFeedURL(gin::Arguments* args) {
  // Whatever the feed, this platform's back end never uses it.
  auto_updater::AutoUpdater::SetFeedURL(std::string(), {});
}

void AutoUpdater::CheckForUpdates() {
  auto_updater::AutoUpdater::CheckForUpdates();
}

gin::ObjectTemplateBuilder AutoUpdater::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin_helper::EventEmitterMixin<AutoUpdater>::GetObjectTemplateBuilder(
             isolate)
      .SetMethod("checkForUpdates", &AutoUpdater::CheckForUpdates)
      .SetMethod("getFeedURL", &AutoUpdater::GetFeedURL)
      .SetMethod("setFeedURL", &AutoUpdater::SetFeedURL)
      .SetMethod("quitAndInstall", &AutoUpdater::QuitAndInstall);
}

const char* AutoUpdater::GetTypeName() {
  return "AutoUpdater";
}

}  // namespace kestrune::api

namespace {

// Runs when the module is loaded; creating the object here also makes it the back end's delegate
// from that moment.
void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("autoUpdater", kestrune::api::AutoUpdater::Create(isolate));
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_auto_updater, Initialize)

// Binding "kestrune_browser_web_view_manager": what the guest view manager
// script tells the browser contexts' guest registries.
#include "content/public/browser/web_contents.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/web_contents_zoom_controller.h"
#include "shell/browser/web_view_manager.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"

namespace kestrune::api {

namespace {

// The page of a live WebContents object at the next argument, or null
// after throwing the conversion error.
content::WebContents* NextPage(gin_helper::Arguments* args) {
  WebContents* object = nullptr;
  // A wrapper that yields no page is refused like a value of the wrong kind, so callers need to
  // test just the returned pointer; the exception is already set by then.
  if (!args->GetNext(&object) || !object || !object->web_contents()) {
    args->ThrowError();
    return nullptr;
  }
  return object->web_contents();
}

// (guestInstanceId, embedder, guest, webPreferences)
void AddGuest(gin_helper::Arguments* args) {
  int32_t id = 0;
  // GetNext moves on through the arguments, so these reads must keep the order id, embedder,
  // guest, preferences. They all come before the manager is touched: a call with a bad fourth
  // argument throws without adding the guest.
  if (!args->GetNext(&id)) {
    args->ThrowError();
    return;
  }
  content::WebContents* embedder = NextPage(args);
  if (!embedder)
    return;
  content::WebContents* guest = NextPage(args);
  if (!guest)
    return;
  gin_helper::Dictionary preferences;
  if (!args->GetNext(&preferences)) {
    args->ThrowError();
    return;
  }
  // Without a manager for the embedder the guest is not registered, yet the zoom factor below is
  // still applied.
  if (WebViewManager* manager = WebViewManager::GetWebViewManager(embedder))
    manager->AddGuest(id, embedder, guest);
  v8::Local<v8::Value> zoom_factor;
  // As<v8::Number>() is a cast, not a conversion, so IsNumber() has to come first. A missing key
  // or a string such as '1.5' leaves the zoom controller alone.
  if (preferences.Get("zoomFactor", &zoom_factor) && zoom_factor->IsNumber()) {
    WebContentsZoomController::GetOrCreate(guest)->SetDefaultZoomFactor(
        zoom_factor.As<v8::Number>()->Value());
  }
}

// (embedder, guestInstanceId)
void RemoveGuest(gin_helper::Arguments* args) {
  // The embedder comes first here, the reverse of AddGuest.
  content::WebContents* embedder = NextPage(args);
  if (!embedder)
    return;
  int32_t id = 0;
  if (!args->GetNext(&id)) {
    args->ThrowError();
    return;
  }
  if (WebViewManager* manager = WebViewManager::GetWebViewManager(embedder))
    manager->RemoveGuest(id);
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("addGuest", &AddGuest);
  dict.SetMethod("removeGuest", &RemoveGuest);
}

}  // namespace

}  // namespace kestrune::api

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_web_view_manager,
                                     kestrune::api::Initialize)

/*
 * Turns the engine's requests for new pages into events on the opener's object, whose listeners
 * decide what becomes of them. Two pieces of state link the steps, both kept as user data: the
 * preferences chosen for the next child sit on the opener, and the details of the request sit on
 * the new page. WebContentsCreated uses up the first and fills the second, so it has to run before
 * AddNewContents, which reads the details back. The "-new-window" paths only report a request and
 * create no page here.
 */
#include "shell/browser/window_open/window_open.h"

#include <utility>

#include "blink/public/mojom/loader/referrer.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "gin/handle.h"
#include "shell/browser/api/kestrune_api_app.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/web_contents_preferences.h"
#include "shell/common/gin_converters/blink_converter.h"
#include "shell/common/gin_converters/gurl_converter.h"
#include "shell/common/gin_converters/net_converter.h"

namespace kestrune {
namespace window_open {

namespace {

// User data is looked up by the address of these arrays and not by their text, so setter and
// getter must use the same array.
const char kChildWindowOpenInfoKey[] = "kestrune-child-window-open-info";
const char kNextChildPreferencesKey[] = "kestrune-next-child-preferences";

// The value _setNextChildWebPreferences left for the next opened page.
class NextChildPreferences : public base::SupportsUserData::Data {
 public:
  NextChildPreferences(v8::Isolate* isolate, v8::Local<v8::Value> value)
      : isolate(isolate), value(isolate, value) {}
  v8::Isolate* isolate;
  // A Global keeps the value alive after the handle scope of the script call that set it has
  // closed; the page it is meant for is made later.
  v8::Global<v8::Value> value;
};

v8::Local<v8::Value> ReferrerToJS(v8::Isolate* isolate,
                                  const content::Referrer& referrer) {
  blink::mojom::Referrer mojom_referrer;
  mojom_referrer.url = referrer.url;
  mojom_referrer.policy = referrer.policy;
  return ConvertMojomReferrerToJS(isolate, mojom_referrer);
}

}  // namespace

// static
ChildWindowOpenInfo* ChildWindowOpenInfo::From(content::WebContents* contents) {
  // The cast relies on GetOrCreate being the only place that stores anything under this key.
  return contents ? static_cast<ChildWindowOpenInfo*>(
                        contents->GetUserData(kChildWindowOpenInfoKey))
                  : nullptr;
}

// static
ChildWindowOpenInfo* ChildWindowOpenInfo::GetOrCreate(
    content::WebContents* contents) {
  if (ChildWindowOpenInfo* existing = From(contents)) return existing;
  auto info = std::make_unique<ChildWindowOpenInfo>();
  // Taken before the move, after which the page owns the record and deletes it when it goes.
  ChildWindowOpenInfo* raw = info.get();
  contents->SetUserData(kChildWindowOpenInfoKey, std::move(info));
  return raw;
}

std::string DispositionName(content::WindowOpenDisposition disposition) {
  switch (disposition) {
    case content::WindowOpenDisposition::CURRENT_TAB:
      return "default";
    case content::WindowOpenDisposition::NEW_FOREGROUND_TAB:
      return "foreground-tab";
    case content::WindowOpenDisposition::NEW_BACKGROUND_TAB:
      return "background-tab";
    // Script sees one name for both, so it can't tell a popup from a window by the disposition.
    case content::WindowOpenDisposition::NEW_POPUP:
    case content::WindowOpenDisposition::NEW_WINDOW:
      return "new-window";
    case content::WindowOpenDisposition::SAVE_TO_DISK:
      return "save-to-disk";
    default:
      return "other";
  }
}

void SetNextChildWebPreferences(content::WebContents* opener,
                                v8::Isolate* isolate,
                                v8::Local<v8::Value> preferences) {
  if (!opener) return;
  // Storing replaces a value not yet used, so of several calls before one opening the last counts.
  opener->SetUserData(kNextChildPreferencesKey,
                      std::make_unique<NextChildPreferences>(isolate, preferences));
}

// True stops the engine from creating the page. Without a current isolate no listener can be
// asked, and the answer is then true as well, so no page comes into being unseen by script.
bool IsWebContentsCreationOverridden(api::WebContents* opener,
                                     const content::NewWindowParams& params) {
  v8::Isolate* isolate = v8::Isolate::TryGetCurrent();
  if (!isolate) return true;
  v8::HandleScope scope(isolate);
  // The features come before the disposition in this event; in "-new-window" they come after it.
  // Listeners depend on the position.
  return opener->Emit("-will-add-new-contents", params.target_url,
                      params.frame_name, params.raw_features,
                      DispositionName(params.disposition),
                      ReferrerToJS(isolate, params.referrer),
                      ConvertResourceRequestBodyToJS(isolate, params.body));
}

void WebContentsCreated(api::WebContents* opener,
                        const content::NewWindowParams& params,
                        content::WebContents* new_contents) {
  // Filled before the isolate is checked, so AddNewContents finds the record even if the
  // preferences below were not set.
  ChildWindowOpenInfo* info = ChildWindowOpenInfo::GetOrCreate(new_contents);
  info->target_url = params.target_url;
  info->frame_name = params.frame_name;
  info->referrer = params.referrer;
  info->raw_features = params.raw_features;
  info->body = params.body;

  v8::Isolate* isolate = v8::Isolate::TryGetCurrent();
  if (!isolate) return;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> preferences = v8::Object::New(isolate);
  content::WebContents* opener_contents = opener->web_contents();
  // A missing opener page counts as nothing stored, and the child then starts from the empty
  // object.
  if (auto* next = static_cast<NextChildPreferences*>(
          opener_contents ? opener_contents->GetUserData(kNextChildPreferencesKey)
                          : nullptr)) {
    // The local handle has to be taken before the user data is cleared below, since that deletes
    // the holder and its Global. A value that is no object, such as undefined, is dropped but
    // still used up.
    v8::Local<v8::Value> value = next->value.Get(isolate);
    if (value->IsObject() && !context.IsEmpty()) preferences = value.As<v8::Object>();
    // Consumed: the next page gets only what the script chooses for it.
    opener_contents->SetUserData(kNextChildPreferencesKey, nullptr);
  }
  WebContentsPreferences::Create(new_contents, isolate, preferences);
  // Has to follow Create, so that the page works out its settings with the new preferences in
  // place.
  new_contents->OnWebPreferencesChanged();
}

// Wraps the new page in an object and offers it to the opener's listeners, who may take it or
// prevent it. `was_blocked` is only ever set to true here; on success it keeps the value the
// caller gave it.
void AddNewContents(api::WebContents* opener,
                    std::unique_ptr<content::WebContents> new_contents,
                    content::WindowOpenDisposition disposition,
                    const gfx::Rect& initial_bounds,
                    bool user_gesture,
                    bool* was_blocked) {
  v8::Isolate* isolate = v8::Isolate::TryGetCurrent();
  if (!isolate) {
    *was_blocked = true;
    // `new_contents` is still owned here, so returning deletes the page.
    return;
  }
  v8::HandleScope scope(isolate);
  // The engine fills the record when it makes the page; without one the
  // page is shown with what the request itself says.
  ChildWindowOpenInfo empty;
  ChildWindowOpenInfo* info = ChildWindowOpenInfo::From(new_contents.get());
  if (!info) info = &empty;
  // These are copies because the record belongs to the page, which is given away below and may be
  // destroyed by a listener while the event is still being sent.
  const GURL url = info->target_url;
  const std::string frame_name = info->frame_name;
  const content::Referrer referrer = info->referrer;
  const std::string features = info->raw_features;
  const scoped_refptr<network::ResourceRequestBody> body = info->body;

  gin::Handle<api::WebContents> child = api::WebContents::CreateAndTake(
      isolate, std::move(new_contents), api::WebContents::Type::kBrowserWindow);
  if (child.IsEmpty()) {
    *was_blocked = true;
    return;
  }
  // Listeners run script that can destroy the child, so after the event it may be reached only
  // through this weak pointer.
  base::WeakPtr<api::WebContents> weak_child = child->GetWeakPtr();
  const bool prevented = opener->Emit(
      "-add-new-contents", child.ToV8(), DispositionName(disposition),
      user_gesture, initial_bounds.x(), initial_bounds.y(),
      initial_bounds.width(), initial_bounds.height(), url, frame_name,
      ReferrerToJS(isolate, referrer), features,
      ConvertResourceRequestBodyToJS(isolate, body));
  if (prevented || !weak_child || !weak_child->web_contents()) {
    *was_blocked = true;
    // A child that was prevented but still exists is destroyed here, as nobody took it. If a
    // listener already destroyed it, the request only counts as blocked.
    if (weak_child) weak_child->Destroy();
  }
}

// Only reports the request: the result of the event is ignored, and nothing happens for a page
// without an object.
void OnCreateWindow(content::WebContents* opener,
                    const GURL& target_url,
                    const content::Referrer& referrer,
                    const std::string& frame_name,
                    content::WindowOpenDisposition disposition,
                    const std::string& raw_features,
                    const scoped_refptr<network::ResourceRequestBody>& body) {
  api::WebContents* object = api::WebContents::From(opener);
  v8::Isolate* isolate = v8::Isolate::TryGetCurrent();
  if (!object || !isolate) return;
  v8::HandleScope scope(isolate);
  object->Emit("-new-window", target_url, frame_name,
               DispositionName(disposition), raw_features,
               ReferrerToJS(isolate, referrer),
               ConvertResourceRequestBodyToJS(isolate, body));
}

content::WebContents* OpenURLFromTab(api::WebContents* source,
                                     const content::OpenURLParams& params) {
  if (params.disposition != content::WindowOpenDisposition::CURRENT_TAB) {
    v8::Isolate* isolate = v8::Isolate::TryGetCurrent();
    if (!isolate) return nullptr;
    v8::HandleScope scope(isolate);
    // The empty strings stand in the places of frame name and features, so the arguments line up
    // with those OnCreateWindow sends.
    source->Emit("-new-window", params.url, std::string(),
                 DispositionName(params.disposition), std::string(),
                 ReferrerToJS(isolate, params.referrer),
                 ConvertResourceRequestBodyToJS(isolate, params.post_data));
    // Null tells the engine that no page was navigated by this call, whatever a listener did.
    return nullptr;
  }
  content::WebContents* contents = source->web_contents();
  if (!contents) return nullptr;
  contents->GetController().LoadURL(params.url);
  return contents;
}

bool CanCreateWindow(content::RenderFrameHost* opener,
                     const GURL& target_url,
                     const content::Referrer& referrer,
                     const std::string& frame_name,
                     content::WindowOpenDisposition disposition,
                     const std::string& raw_features,
                     const scoped_refptr<network::ResourceRequestBody>& body,
                     bool* no_javascript_access) {
  *no_javascript_access = false;
  content::WebContents* contents =
      content::WebContents::FromRenderFrameHost(opener);
  // A page with preferences is decided by them alone: with popups disabled the answer is false,
  // otherwise true, and no event is sent from here.
  if (WebContentsPreferences* preferences =
          WebContentsPreferences::From(contents)) {
    return !preferences->disable_popups();
  }
  // Pages without preferences (adopted ones): the application object's
  // hook, which never lets the engine make the window.
  api::App* app = api::App::Get();
  if (!app) return false;
  return app->HandleWindowOpenRequest(opener, target_url, referrer, frame_name,
                                      disposition, raw_features, body);
}

}  // namespace window_open

namespace api {

// Answers false in every case, so the engine makes no window; a page that has an object gets
// "-new-window" instead, and its listeners may act on that.
bool App::HandleWindowOpenRequest(
    content::RenderFrameHost* opener,
    const GURL& target_url,
    const content::Referrer& referrer,
    const std::string& frame_name,
    content::WindowOpenDisposition disposition,
    const std::string& raw_features,
    const scoped_refptr<network::ResourceRequestBody>& body) {
  content::WebContents* contents =
      content::WebContents::FromRenderFrameHost(opener);
  if (contents && api::WebContents::From(contents)) {
    window_open::OnCreateWindow(contents, target_url, referrer, frame_name,
                                disposition, raw_features, body);
  }
  return false;
}

}  // namespace api
}  // namespace kestrune

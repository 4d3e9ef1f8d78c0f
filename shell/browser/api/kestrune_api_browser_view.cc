/*
 * Gives scripts a second page that can be laid over a window, and manages the lifetimes of the
 * script object, its page and its native view. New checks that the app is ready, copies the
 * options, constructs the object and pins it with a strong reference to its own wrapper. That pin
 * lasts until WebContentsDestroyed, after which garbage collection may run the destructor. The
 * owner window is held weakly and set through SetOwnerWindow, so a window that goes first leaves
 * no dangling pointer.
 */
#include "shell/browser/api/kestrune_api_browser_view.h"

#include <utility>

#include "content/public/browser/web_contents.h"
#include "gin/arguments.h"
#include "gin/dictionary.h"
#include "gin/object_template_builder.h"
#include "gin/per_isolate_data.h"
#include "shell/browser/api/kestrune_api_base_window.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/browser.h"
#include "shell/browser/kestrune_web_contents_utility_handler_impl.h"
#include "shell/browser/native_browser_view.h"
#include "shell/browser/ui/display_required.h"
#include "shell/browser/web_contents_preferences.h"
#include "shell/common/color_util.h"
#include "shell/common/gin_converters/gfx_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/node_bindings.h"
#include "ui/base/hit_test.h"

namespace kestrune::api {

// The address of this struct, not its content, is the key under which GetConstructor stores and
// finds the templates.
gin::WrapperInfo BrowserView::kWrapperInfo = {gin::kEmbedderNativeGin};

// A constructor cannot return failure, so an early return leaves view_ null and New tests for
// that. view_ is set last: when it exists, the page, its handle and the observation are in place
// too.
BrowserView::BrowserView(v8::Isolate* isolate,
                         v8::Local<v8::Object> web_preferences)
    : content::WebContentsObserver(nullptr) {
  // The page type the page code tells browser views' pages by. A setter
  // of the caller's may throw: then no page is made, and the error stands.
  if (!gin_helper::SetOnOptions(isolate, web_preferences, "type",
                                gin::StringToV8(isolate, "browserView"))) {
    return;
  }
  gin::Handle<WebContents> page = WebContents::CreateFromWebPreferences(
      isolate, gin_helper::Dictionary(isolate, web_preferences));
  if (page.IsEmpty())
    return;
  // page_ is a plain pointer, valid until WebContentsDestroyed clears it. page_handle_ keeps the
  // page's script object from being collected meanwhile.
  page_ = page.get();
  page_handle_.Reset(isolate, page.ToV8());
  Observe(page_->web_contents());
  view_ = NativeBrowserView::Create(page_->web_contents());
}

BrowserView::~BrowserView() {
  // The window must not drive a view that is going. (Its entry in the
  // window's list no longer converts to a view.)
  if (BaseWindow* window = owner_window()) {
    window->window()->RemoveDragRegionSource(this);
    window->window()->RemoveBrowserView(view_.get());
  }
  // The native view was built on the page's contents, so it goes before the page. If the page
  // closed first, page_ is already null and is not destroyed a second time.
  view_.reset();
  if (page_)
    page_->Destroy();
}

// static
void BrowserView::New(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  Browser* browser = Browser::Get();
  if (!browser || !browser->is_ready()) {
    gin_helper::ErrorThrower(isolate).ThrowError(
        "Cannot create BrowserView before app is ready");
    return;
  }
  if (!EnsureDisplay(isolate, "Cannot create BrowserView"))
    return;
  // Read whole before the page is made: a read that throws makes none.
  gin_helper::Dictionary preferences = gin_helper::CreateEmptyOptions(isolate);
  // A missing or non-object argument is ignored rather than refused, and so is a webPreferences
  // that is not an object. The page is then made from empty preferences.
  if (info.Length() > 0 && info[0]->IsObject()) {
    gin_helper::Dictionary options;
    if (!gin_helper::CopyOptions(isolate, info[0].As<v8::Object>(), &options))
      return;
    v8::Local<v8::Value> value;
    if (options.Get("webPreferences", &value) && value->IsObject() &&
        !gin_helper::CopyOptions(isolate, value.As<v8::Object>(),
                                 &preferences)) {
      return;
    }
  }

  auto* view = new BrowserView(isolate, preferences.GetHandle());
  if (!view->view_) {
    delete view;  // Making its page threw; the exception stands.
    return;
  }
  gin::Handle<BrowserView> handle = gin::CreateHandle(isolate, view);
  if (handle.IsEmpty())
    return;
  // A gin wrapper is weakly held, so without this pin a view that the script no longer references
  // could be collected while its page is still open.
  view->Pin(isolate, handle.ToV8().As<v8::Object>());
  info.GetReturnValue().Set(handle.ToV8());
}

void BrowserView::Pin(v8::Isolate* isolate, v8::Local<v8::Object> wrapper) {
  self_.Reset(isolate, wrapper);
}

// static
v8::Local<v8::Function> BrowserView::GetConstructor(
    v8::Isolate* isolate,
    v8::Local<v8::Context> context) {
  // The template is made once per isolate and then reused, so later calls in the same context give
  // the same constructor and instanceof keeps working between them.
  gin::PerIsolateData* data = gin::PerIsolateData::From(isolate);
  v8::Local<v8::FunctionTemplate> templ =
      data->GetFunctionTemplate(&kWrapperInfo);
  if (templ.IsEmpty()) {
    templ = v8::FunctionTemplate::New(isolate, &BrowserView::New);
    templ->SetClassName(gin::StringToV8(isolate, "BrowserView"));
    templ->InstanceTemplate()->SetInternalFieldCount(
        gin::kNumberOfInternalFields);
    FillObjectTemplate(isolate, templ->PrototypeTemplate());
    data->SetFunctionTemplate(&kWrapperInfo, templ);
    // Wrappers come from the instance template: instanceof holds.
    data->SetObjectTemplate(&kWrapperInfo, templ->InstanceTemplate());
  }
  return templ->GetFunction(context).ToLocalChecked();
}

// static
void BrowserView::FillObjectTemplate(v8::Isolate* isolate,
                                     v8::Local<v8::ObjectTemplate> prototype) {
  gin::ObjectTemplateBuilder(isolate, "BrowserView", prototype)
      .SetMethod("setAutoResize", &BrowserView::SetAutoResize)
      .SetMethod("setBounds", &BrowserView::SetBounds)
      .SetMethod("getBounds", &BrowserView::GetBoundsForScript)
      .SetMethod("setBackgroundColor", &BrowserView::SetBackgroundColor)
      .SetProperty("webContents", &BrowserView::GetWebContents);
}

const char* BrowserView::GetTypeName() {
  return "BrowserView";
}

// Passing null detaches. The page is told the native window as well, since that is where
// BrowserWindow::FromPage starts its search. The page may already be gone, but the weak pointer is
// updated either way.
void BrowserView::SetOwnerWindow(BaseWindow* window) {
  if (page_)
    page_->SetOwnerWindow(window ? window->window() : nullptr);
  owner_window_ = window ? window->GetWeakPtr() : nullptr;
}

gfx::Rect BrowserView::GetBounds() const {
  return view_->GetBounds();
}

void BrowserView::SetBounds(const gfx::Rect& bounds) {
  view_->SetBounds(bounds);
}

int BrowserView::HitTestDragRegion(const gfx::Point& point) {
  const DraggableRegion* region = DraggableRegion::From(web_contents());
  if (!region)
    return HTNOWHERE;
  // The point and the view's bounds share one coordinate space, while the page's regions count
  // from the view's own corner. With bounds at (100, 50), the point (130, 60) is tested as (30,
  // 10).
  const gfx::Rect bounds = view_->GetBounds();
  const gfx::Point local(point.x() - bounds.x(), point.y() - bounds.y());
  return region->Contains(local) ? HTCAPTION : HTNOWHERE;
}

// Clearing page_ keeps the destructor from destroying the page again, and the empty handle makes
// webContents read null. The self reference is dropped last, after the members have been cleared.
void BrowserView::WebContentsDestroyed() {
  if (BaseWindow* window = owner_window())
    window->window()->RemoveDragRegionSource(this);
  page_handle_.Reset();
  page_ = nullptr;
  // Nothing keeps the object alive now.
  self_.Reset();
}

void BrowserView::SetAutoResize(gin::Arguments* args) {
  v8::Local<v8::Value> value = args->PeekNext();
  gin::Dictionary options(args->isolate());
  if (value.IsEmpty() || !value->IsObject() || !args->GetNext(&options)) {
    args->ThrowError();
    return;
  }
  // The flags start from zero on each call, so a call replaces the earlier rules instead of adding
  // to them. {width: true, vertical: 1} sets those two flags and clears the others, and {} clears
  // all four. Values follow JavaScript truthiness, so the string "false" counts as set.
  uint8_t flags = 0;
  const std::pair<const char*, uint8_t> keys[] = {
      {"width", kAutoResizeWidth},
      {"height", kAutoResizeHeight},
      {"horizontal", kAutoResizeHorizontal},
      {"vertical", kAutoResizeVertical},
  };
  for (const auto& [key, flag] : keys) {
    v8::Local<v8::Value> set;
    if (options.Get(key, &set) && set->BooleanValue(args->isolate()))
      flags |= flag;
  }
  view_->SetAutoResizeFlags(flags);
}

v8::Local<v8::Value> BrowserView::GetBoundsForScript(
    v8::Isolate* isolate) const {
  return ConvertRectToJS(isolate, GetBounds());
}

void BrowserView::SetBackgroundColor(const std::string& color) {
  const SkColor parsed = ParseCSSColor(color);
  // The colour goes to two places: the native view, and the preferences of its page if it has any.
  view_->SetBackgroundColor(parsed);
  if (WebContentsPreferences* preferences =
          WebContentsPreferences::From(web_contents())) {
    preferences->SetBackgroundColor(parsed);
  }
}

v8::Local<v8::Value> BrowserView::GetWebContents(v8::Isolate* isolate) const {
  if (page_handle_.IsEmpty())
    return v8::Null(isolate);
  return page_handle_.Get(isolate);
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("BrowserView",
           kestrune::api::BrowserView::GetConstructor(isolate, context));
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_browser_view, Initialize)

/*
 * Puts one web page into a window as a script-visible View and ties the lives of the two together.
 * Script construction and the native Create() both run through New(), which makes the page from
 * the given preferences and then wraps it. From there the object observes its page:
 * WebContentsDestroyed() clears the observer, page_ and page_handle_ together, and the accessors
 * read that state to tell whether a page is left. Destroying the view destroys the page as well.
 */
#include "shell/browser/api/kestrune_api_web_contents_view.h"

#include <utility>

#include "base/no_destructor.h"
#include "content/public/browser/web_contents.h"
#include "gin/public/wrapper_info.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/kestrune_web_contents_utility_handler_impl.h"
#include "shell/browser/ui/display_required.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/constructor.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/object_template_builder.h"
#include "shell/common/node_bindings.h"
#include "ui/base/hit_test.h"
#include "ui/views/view.h"

namespace kestrune::api {

namespace {

gin::WrapperInfo kWebContentsViewWrapperInfo = {gin::kEmbedderNativeGin};

// One constructor for every Create() and the module's export.
v8::Global<v8::Function>& ConstructorFunction() {
  // NoDestructor keeps the handle from being reset at process exit, when its isolate may already
  // be gone.
  static base::NoDestructor<v8::Global<v8::Function>> constructor;
  return *constructor;
}

}  // namespace

// page_handle_ is a strong reference, so the page's script object can't be collected while the
// view still uses the raw page_ pointer. Both are dropped in WebContentsDestroyed().
WebContentsView::WebContentsView(v8::Isolate* isolate,
                                 gin::Handle<WebContents> page)
    : View(page->IsOffScreen() ? new views::View()
                               : page->web_contents()->GetPageView()),
      content::WebContentsObserver(page->web_contents()),
      page_handle_(isolate, page.ToV8()),
      page_(page.get()) {
  // The page's view belongs to the page; an offscreen page shows nothing
  // in the window, which holds an empty view of its own in its place.
  set_delete_view(page->IsOffScreen());
}

views::View* WebContentsView::GetViewForWindow() {
  if (page_ && !page_->IsOffScreen() && web_contents())
    return page_->GetViewForWindow();
  return view();
}

WebContentsView::~WebContentsView() {
  // Runs while the object is still a WebContentsView, so a destruction notice raised inside
  // Destroy() reaches this class's override.
  DestroyPage();
}

// static
void WebContentsView::New(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  if (!EnsureDisplay(isolate, "Cannot create WebContentsView"))
    return;
  v8::Local<v8::Value> value = args->PeekNext();
  // PeekNext() is empty when the call had no argument at all; an explicit undefined passes here
  // and fails the object check below.
  if (value.IsEmpty()) {
    args->ThrowTypeError("Insufficient number of arguments.");
    return;
  }
  if (!value->IsObject()) {
    args->ThrowConversionError();
    return;
  }
  // Read whole before the page is made: a read that throws makes none.
  gin_helper::Dictionary preferences;
  if (!gin_helper::CopyOptions(isolate, value.As<v8::Object>(), &preferences))
    return;
  gin::Handle<WebContents> page =
      WebContents::CreateFromWebPreferences(isolate, preferences);
  if (page.IsEmpty() || !page->web_contents())
    return;
  auto* view = new WebContentsView(isolate, page);
  view->InitFromConstructorCall(args);
}

// static
void WebContentsView::BuildPrototype(v8::Isolate* isolate,
                                     v8::Local<v8::FunctionTemplate> templ) {
  templ->SetClassName(gin::StringToV8(isolate, "WebContentsView"));
  gin_helper::ObjectTemplateBuilder(isolate, templ->PrototypeTemplate())
      .SetProperty("webContents", &WebContentsView::GetWebContentsFromScript);
}

// static
v8::Local<v8::FunctionTemplate> WebContentsView::GetConstructor(
    v8::Isolate* isolate) {
  return gin_helper::GetOrCreateConstructor(
      isolate, &kWebContentsViewWrapperInfo, &WebContentsView::New,
      &WebContentsView::BuildPrototype);
}

namespace {

v8::Local<v8::Function> GetConstructorFunction(v8::Isolate* isolate) {
  v8::Global<v8::Function>& constructor = ConstructorFunction();
  // Built on first use in the context current at that time, then reused, so the export and
  // Create() share one function and `instanceof` agrees between them.
  if (constructor.IsEmpty()) {
    constructor.Reset(isolate, WebContentsView::GetConstructor(isolate)
                                   ->GetFunction(isolate->GetCurrentContext())
                                   .ToLocalChecked());
  }
  return constructor.Get(isolate);
}

}  // namespace

// static
WebContentsView* WebContentsView::Create(
    v8::Isolate* isolate,
    v8::Local<v8::Object> web_preferences) {
  v8::Local<v8::Value> argv[] = {web_preferences};
  v8::Local<v8::Object> object;
  // Goes through the script constructor so that the object passes the same checks as one made by
  // script; ToLocal() fails when New() threw.
  if (!GetConstructorFunction(isolate)
           ->NewInstance(isolate->GetCurrentContext(), 1, argv)
           .ToLocal(&object)) {
    return nullptr;
  }
  WebContentsView* view = nullptr;
  return gin::ConvertFromV8(isolate, object.As<v8::Value>(), &view) ? view
                                                                    : nullptr;
}

v8::Local<v8::Value> WebContentsView::GetWebContents(
    v8::Isolate* isolate) const {
  // Observe(nullptr) makes web_contents() null, so the handle isn't read after its reset.
  if (!web_contents())
    return v8::Local<v8::Value>();
  return page_handle_.Get(isolate);
}

v8::Local<v8::Value> WebContentsView::GetWebContentsFromScript(
    v8::Isolate* isolate) const {
  v8::Local<v8::Value> object = GetWebContents(isolate);
  return object.IsEmpty() ? v8::Null(isolate).As<v8::Value>() : object;
}

void WebContentsView::DestroyPage() {
  // page_ is cleared by WebContentsDestroyed(), not here, so a call after the page has gone does
  // nothing.
  if (page_)
    page_->Destroy();
}

int WebContentsView::HitTestDragRegion(const gfx::Point& point) {
  if (!web_contents())
    return HTNOWHERE;
  const DraggableRegion* region = DraggableRegion::From(web_contents());
  if (!region)
    return HTNOWHERE;
  // The region is asked in the view's own coordinates: with the view's corner at (0, 40) in the
  // widget, the point (10, 50) becomes (10, 10).
  gfx::Point local = point;
  views::View::ConvertPointFromWidget(view(), &local);
  return region->Contains(local) ? HTCAPTION : HTNOWHERE;
}

void WebContentsView::WebContentsDestroyed() {
  // The page's view goes with it.
  ForgetView();
  Observe(nullptr);
  page_ = nullptr;
  page_handle_.Reset();
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  using kestrune::api::WebContentsView;
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("WebContentsView", kestrune::api::GetConstructorFunction(isolate));
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_web_contents_view,
                                     Initialize)

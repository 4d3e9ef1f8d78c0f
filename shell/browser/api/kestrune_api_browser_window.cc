/*
 * Gives scripts a window whose content is one web page, and ties the lifetimes of the two
 * together. New reads the options, makes the page's view and then builds the window around it. A
 * close click is passed to the page: if the page goes, WebContentsDestroyed closes the window, and
 * if it stays, BeforeUnloadDialogCancelled calls the close off. Window events set the page's
 * visibility and focus, while page events become script events. Close requests and hang reports
 * share one delayed "unresponsive" task, which an answer cancels.
 */
#include "shell/browser/extensions/extension_tab_events.h"
#include "shell/browser/api/kestrune_api_browser_window.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "content/public/browser/navigation_entry.h"
#include "content/public/browser/web_contents.h"
#include "gin/public/wrapper_info.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/api/kestrune_api_web_contents_view.h"
#include "shell/browser/browser.h"
#include "shell/browser/native_window.h"
#include "shell/browser/ui/display_required.h"
#include "shell/browser/web_contents_preferences.h"
#include "shell/browser/window_list.h"
#include "shell/common/color_util.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/constructor.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/object_template_builder.h"
#include "shell/common/node_bindings.h"
#include "ui/views/focus/focus_manager.h"
#include "ui/views/view.h"
#include "ui/views/widget/widget.h"

namespace kestrune::api {

namespace {

// Serves by its address as the key for this class's constructor template, so it must stay a single
// static object.
gin::WrapperInfo kBrowserWindowWrapperInfo = {gin::kEmbedderNativeGin};

// How long a page may take to answer before its window says it hangs:
// after the engine's hang report, and after a close request.
constexpr int kUnresponsiveAfterHangMs = 50;
constexpr int kUnresponsiveAfterCloseMs = 5000;

}  // namespace

// The base class is built first, so window() is usable throughout this body. Observing starts in
// the initializer list, which makes web_contents() the view's page from here on. The two handles
// keep the script objects of the page and its view alive for the window.
BrowserWindow::BrowserWindow(v8::Isolate* isolate,
                             const gin_helper::Dictionary& options,
                             WebContentsView* view,
                             v8::Local<v8::Object> view_object)
    : BaseWindow(isolate, options),
      content::WebContentsObserver(view->page()),
      page_view_handle_(isolate, view_object),
      page_view_(view) {
  page_handle_.Reset(isolate, view->GetWebContents(isolate));
  // The page's own draggable areas come first.
  window()->AddDragRegionSource(view);
  // FromPage reads this owner back to get from a page to its window, so it has to be set for that
  // lookup to work.
  view->page_object()->SetOwnerWindow(window());
  NativeWindowRelay::CreateForWebContents(view->page(), window()->GetWeakPtr());

  // The page shows the window's colour until it paints; a transparent
  // window gets a transparent page.
  std::string color;
  if (WebContentsPreferences* preferences =
          WebContentsPreferences::From(view->page())) {
    // A given colour wins over transparency: a transparent window with backgroundColor "#fff" gets
    // a white page, and only without a colour does the page become transparent.
    if (options.Get("backgroundColor", &color))
      preferences->SetBackgroundColor(ParseCSSColor(color));
    else if (window()->IsTransparent())
      preferences->SetBackgroundColor(SK_ColorTRANSPARENT);
  }
}

BrowserWindow::~BrowserWindow() {
  // After WebContentsDestroyed has run, web_contents() is null and this whole block is skipped.
  // Otherwise the observation must end before DestroyPage, or the dying page would call
  // WebContentsDestroyed on this object and start CloseImmediately in the middle of destruction.
  if (web_contents()) {
    DetachBrowserViews();
    // The window is going: its page goes with it, quietly.
    Observe(nullptr);
    if (page_view_)
      page_view_->DestroyPage();
  }
}

// static
void BrowserWindow::New(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  Browser* browser = Browser::Get();
  // These checks stand before anything is created, so a refused call leaves no page or window
  // behind.
  if (!browser || !browser->is_ready()) {
    args->ThrowError("Cannot create BrowserWindow before app is ready");
    return;
  }
  if (!EnsureDisplay(isolate, "Cannot create BrowserWindow"))
    return;
  // `new BrowserWindow()` and `new BrowserWindow({})` pass, while `new BrowserWindow({}, 1)`
  // throws a TypeError.
  if (args->Length() > 1) {
    args->ThrowTypeError(
        "Error processing argument at index -1, conversion failure from "
        "undefined");
    return;
  }
  gin_helper::Dictionary options;
  if (!ReadOptions(isolate, args->PeekNext(), &options))
    return;

  // The page reads its preferences from the options' own object; what is
  // set on it the caller's object gets too.
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  gin_helper::Dictionary preferences = gin_helper::CreateEmptyOptions(isolate);
  v8::Local<v8::Value> preferences_value;
  if (options.Get("webPreferences", &preferences_value) &&
      preferences_value->IsObject() &&
      !gin_helper::CopyOptions(isolate, preferences_value.As<v8::Object>(),
                               &preferences)) {
    return;
  }
  v8::Local<v8::Object> web_preferences = preferences.GetHandle();
  // The page hears about "show" only when painting while hidden is turned off.
  // {paintWhenInitiallyHidden: false, show: false} passes on show = false, and leaving show out
  // passes on true. With the default, nothing is set here.
  bool paint_when_initially_hidden = true;
  options.Get("paintWhenInitiallyHidden", &paint_when_initially_hidden);
  if (!paint_when_initially_hidden) {
    bool show = true;
    options.Get("show", &show);
    if (!gin_helper::SetOnOptions(isolate, web_preferences, "show",
                                  v8::Boolean::New(isolate, show))) {
      return;
    }
  }

  // An existing page given as `webContents` becomes the window's page.
  v8::Local<v8::Value> existing_page;
  if (options.Get("webContents", &existing_page)) {
    // A private symbol is used so that scripts cannot see the entry among the preferences. ForApi
    // gives the same symbol for the same name throughout the isolate, so native code can find it
    // again by that name.
    web_preferences
        ->SetPrivate(context,
                     v8::Private::ForApi(
                         isolate, gin::StringToV8(isolate, "webContents")),
                     existing_page)
        .Check();
  }

  WebContentsView* view = WebContentsView::Create(isolate, web_preferences);
  if (!view)
    return;  // Its constructor threw; the exception stands.
  // The local handle keeps the view's wrapper alive until the constructor stores it in
  // page_view_handle_. The view has to come first because the constructor reads its page.
  v8::Local<v8::Object> view_object = view->GetWrapper();

  auto* window = new BrowserWindow(isolate, options, view, view_object);
  window->InitFromConstructorCall(args);
  // The page is in place as the window's content before the options are applied to the native
  // window.
  window->SetContentView(view);
  window->window()->InitFromOptions(options);
}

// static
void BrowserWindow::BuildPrototype(v8::Isolate* isolate,
                                   v8::Local<v8::FunctionTemplate> templ) {
  templ->SetClassName(gin::StringToV8(isolate, "BrowserWindow"));
  gin_helper::ObjectTemplateBuilder(isolate, templ->PrototypeTemplate())
      .SetMethod("focusOnWebView", &BrowserWindow::FocusOnWebView)
      .SetMethod("blurWebView", &BrowserWindow::BlurWebView)
      .SetMethod("isWebViewFocused", &BrowserWindow::IsWebViewFocused)
      .SetProperty("webContents", &BrowserWindow::GetWebContents);
}

// static
v8::Local<v8::FunctionTemplate> BrowserWindow::GetConstructor(
    v8::Isolate* isolate) {
  return gin_helper::GetOrCreateConstructor(isolate, &kBrowserWindowWrapperInfo,
                                            &BrowserWindow::New,
                                            &BrowserWindow::BuildPrototype);
}

// static
BrowserWindow* BrowserWindow::FromPage(content::WebContents* page) {
  // The path goes from the page to its script object, to the native window that owns it, to that
  // window's wrapper, and from there to the BrowserWindow. A failure at any step gives null.
  WebContents* object = WebContents::From(page);
  NativeWindow* native_window = object ? object->owner_window() : nullptr;
  v8::Isolate* isolate = v8::Isolate::TryGetCurrent();
  if (!native_window || !isolate)
    return nullptr;
  v8::HandleScope handle_scope(isolate);
  BrowserWindow* window = nullptr;
  // The last test matters for pages of browser views: they name the same native window as owner,
  // but they are not the window's own page. Without it, such a page would be taken for the main
  // one.
  if (!gin::ConvertFromV8(isolate, BaseWindow::From(isolate, native_window),
                          &window) ||
      !window || window->web_contents() != page) {
    return nullptr;
  }
  return window;
}

void BrowserWindow::OnPageReadyToShow() {
  // Posted rather than emitted at once, so listeners do not run inside the caller. The window may
  // be destroyed or closed before the task runs, hence both checks.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WeakPtr<BrowserWindow> self) {
                       if (self && !self->window()->IsClosed())
                         self->Emit("ready-to-show");
                     },
                     weak_factory_.GetWeakPtr()));
}

// Window notifications
// ---------------------------------------------------------

void BrowserWindow::OnWindowBlur() {
  BaseWindow::OnWindowBlur();
}

void BrowserWindow::OnWindowShow() {
  if (web_contents())
    web_contents()->WasShown();
  BaseWindow::OnWindowShow();
}

// Hiding marks the page occluded, whereas minimizing marks it hidden. WasShown reverses either one
// when the window returns.
void BrowserWindow::OnWindowHide() {
  if (web_contents())
    web_contents()->WasOccluded();
  BaseWindow::OnWindowHide();
}

void BrowserWindow::OnWindowMinimize() {
  if (web_contents())
    web_contents()->WasHidden();
  BaseWindow::OnWindowMinimize();
}

void BrowserWindow::OnWindowRestore() {
  // A window can be restored while it is still not visible. Its page then stays as it is until
  // OnWindowShow reports it shown.
  if (web_contents() && window() && window()->IsVisible())
    web_contents()->WasShown();
  BaseWindow::OnWindowRestore();
}

void BrowserWindow::OnWindowFocus() {
  // Keys typed into the window go to its page.
  if (page_view_ && web_contents() && page_view_->view())
    page_view_->view()->RequestFocus();
  if (web_contents()) ExtensionTabActivated(web_contents());
  BaseWindow::OnWindowFocus();
}

void BrowserWindow::OnCloseButtonClicked(bool* prevent_default) {
  // The window closes once its page has.
  *prevent_default = true;
  // The wait starts before the page is asked, so a page that never answers is still reported.
  // Further clicks during the wait do not restart it.
  if (!unresponsive_pending_)
    ScheduleUnresponsiveEvent(kUnresponsiveAfterCloseMs);
  content::WebContents* page = web_contents();
  if (!page)
    return;
  // The page's beforeunload handlers may keep it (and so the window); both
  // answers come on later tasks, after the window's close request.
  if (page->NeedToFireBeforeUnloadOrUnloadEvents())
    page->DispatchBeforeUnload(/*auto_cancel=*/false);
  else
    page->ClosePage();
}

void BrowserWindow::BeforeUnloadDialogCancelled() {
  // The page stays: so does the window, and a quit waiting for it stops.
  WindowList::WindowCloseCancelled(window());
  // The page has answered, so the wait begun by the close click must end. Otherwise "unresponsive"
  // would follow up to five seconds later for a page that works.
  CancelUnresponsiveEvent();
}

void BrowserWindow::CloseImmediately() {
  // Child windows go first.
  for (v8::Local<v8::Object> child : GetChildWindows()) {
    BaseWindow* child_window = nullptr;
    if (gin::ConvertFromV8(isolate(), child.As<v8::Value>(), &child_window) &&
        child_window && !child_window->window()->IsClosed()) {
      child_window->window()->CloseImmediately();
    }
  }
  BaseWindow::CloseImmediately();
  CancelUnresponsiveEvent();
}

void BrowserWindow::SetBackgroundColor(const std::string& color) {
  BaseWindow::SetBackgroundColor(color);
  // Later documents of the page start from this colour too.
  if (WebContentsPreferences* preferences =
          WebContentsPreferences::From(web_contents())) {
    preferences->SetBackgroundColor(ParseCSSColor(color));
  }
}

// Page notifications
// -----------------------------------------------------------

void BrowserWindow::OnRendererUnresponsive(content::RenderProcessHost* host) {
  ScheduleUnresponsiveEvent(kUnresponsiveAfterHangMs);
}

// This event does not depend on an earlier "unresponsive". A page that recovers within the delay
// gives "responsive" alone.
void BrowserWindow::OnRendererResponsive(content::RenderProcessHost* host) {
  CancelUnresponsiveEvent();
  Emit("responsive");
}

void BrowserWindow::TitleWasSet(content::NavigationEntry* entry) {
  if (!entry)
    return;
  // A document without a title of its own shows its address.
  const bool explicit_set = !entry->GetTitle().empty();
  OnPageTitleUpdated(entry->GetTitleForDisplay(), explicit_set);
}

void BrowserWindow::OnPageTitleUpdated(const std::u16string& title,
                                       bool explicit_set) {
  base::WeakPtr<BrowserWindow> self = weak_factory_.GetWeakPtr();
  const bool prevented = Emit("page-title-updated", title, explicit_set);
  // A listener may have closed or destroyed the window.
  if (prevented || !self || window()->IsClosed())
    return;
  window()->SetTitle(base::UTF16ToUTF8(title));
}

void BrowserWindow::WebContentsDestroyed() {
  // The page is gone: so is its window, without another close event.
  DetachBrowserViews();
  // From here web_contents() is null, so the close below and the later destructor leave the dead
  // page alone.
  Observe(nullptr);
  CloseImmediately();
}

// Unresponsive ----------------------------------------------------------------

void BrowserWindow::ScheduleUnresponsiveEvent(int ms) {
  // The first wait wins and is never shortened. If a close click starts the 5000 ms wait and a
  // hang report comes 1000 ms later, its 50 ms are ignored and the event still comes at 5000 ms.
  if (unresponsive_pending_)
    return;
  unresponsive_pending_ = true;
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&BrowserWindow::NotifyWindowUnresponsive,
                     unresponsive_weak_factory_.GetWeakPtr()),
      base::Milliseconds(ms));
}

void BrowserWindow::NotifyWindowUnresponsive() {
  // Clearing the pending flag first lets a later hang schedule a new event. A closed or disabled
  // window then stays silent.
  CancelUnresponsiveEvent();
  if (!window()->IsClosed() && window()->IsEnabled())
    Emit("unresponsive");
}

void BrowserWindow::CancelUnresponsiveEvent() {
  unresponsive_pending_ = false;
  // This drops the queued task without touching pointers from weak_factory_, such as the one a
  // posted "ready-to-show" holds. The factory stays usable for the next wait.
  unresponsive_weak_factory_.InvalidateWeakPtrs();
}

// Methods
// ----------------------------------------------------------------------

void BrowserWindow::FocusOnWebView() {
  if (web_contents() && page_view_ && page_view_->view())
    page_view_->view()->RequestFocus();
}

void BrowserWindow::BlurWebView() {
  if (!web_contents() || !page_view_ || !page_view_->view())
    return;
  views::View* view = page_view_->view();
  // Focus is cleared only if the page's view holds it, so focus elsewhere in the window is kept. A
  // view not placed in a widget has no focus manager to ask.
  if (view->HasFocus() && view->GetWidget())
    view->GetWidget()->GetFocusManager()->ClearFocus();
}

bool BrowserWindow::IsWebViewFocused() const {
  return web_contents() && page_view_ && page_view_->view() &&
         page_view_->view()->HasFocus();
}

v8::Local<v8::Value> BrowserWindow::GetWebContents(v8::Isolate* isolate) const {
  if (page_handle_.IsEmpty())
    return v8::Null(isolate);
  return page_handle_.Get(isolate);
}

}  // namespace kestrune::api

namespace {

// Runs when the module is loaded and puts the constructor for the given context on its exports.
void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  using kestrune::api::BrowserWindow;
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("BrowserWindow", BrowserWindow::GetConstructor(isolate)
                                ->GetFunction(context)
                                .ToLocalChecked());
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_window, Initialize)

/*
 * Gives scripts the `BaseWindow` class: an object owns one NativeWindow, passes script calls on to
 * it and turns its observer callbacks into script events. New() reads the options, builds the
 * object, ties it to its wrapper and then applies the options. When the native window closes,
 * OnWindowClosed() marks the object destroyed, emits `closed`, releases the views and the parent's
 * entry, and posts the object's deletion. Handles to the menu, parent, content view and browser
 * views are kept while the window uses them. The Next* helpers read optional trailing arguments by
 * type.
 */
#include "shell/browser/api/kestrune_api_base_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/single_thread_task_runner.h"
#include "content/public/browser/web_contents.h"
#include "gin/converter.h"
#include "node_buffer.h"
#include "shell/browser/api/kestrune_api_browser_view.h"
#include "shell/browser/api/kestrune_api_menu.h"
#include "shell/browser/api/kestrune_api_view.h"
#include "shell/browser/native_browser_view.h"
#include "shell/browser/native_window.h"
#include "shell/browser/native_window_views.h"
#include "shell/browser/ui/display_required.h"
#include "shell/common/api/kestrune_api_native_image.h"
#include "shell/common/color_util.h"
#include "shell/common/gin_converters/gfx_converter.h"
#include "shell/common/gin_converters/image_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/destroyable.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/object_template_builder.h"
#include "shell/common/gin_helper/persistent_dictionary.h"
#include "shell/common/node_bindings.h"
#include "ui/base/window_types.h"
#include "ui/views/widget/widget.h"

namespace kestrune::api {

namespace {

// Optional arguments are taken only when the next one has the expected
// type; otherwise the default stays and the reader does not move, so the
// next optional argument is tried against the same value.
bool NextBoolean(gin_helper::Arguments* args, bool* out) {
  // PeekNext() gives an empty handle once the arguments are used up, so that test has to come
  // before the type test.
  v8::Local<v8::Value> next = args->PeekNext();
  if (next.IsEmpty() || !next->IsBoolean())
    return false;
  *out = next->BooleanValue(args->isolate());
  // The value was read from the peeked handle, so the reader has to be moved on by hand.
  args->Skip();
  return true;
}

// Takes real strings alone: a number here is not turned into text but left for the next optional
// argument.
bool NextString(gin_helper::Arguments* args, std::string* out) {
  v8::Local<v8::Value> next = args->PeekNext();
  if (next.IsEmpty() || !next->IsString())
    return false;
  return args->GetNext(out);
}

// IsInt32() holds for whole numbers in the 32-bit range. Both 1.5 and 2147483648 fail it and stay
// unread, leaving the caller's default.
bool NextInt32(gin_helper::Arguments* args, int32_t* out) {
  v8::Local<v8::Value> next = args->PeekNext();
  if (next.IsEmpty() || !next->IsInt32())
    return false;
  return args->GetNext(out);
}

// Null fails IsObject(), so passing null for an options object leaves the defaults as they are.
bool NextObject(gin_helper::Arguments* args, gin_helper::Dictionary* out) {
  v8::Local<v8::Value> next = args->PeekNext();
  if (next.IsEmpty() || !next->IsObject())
    return false;
  return args->GetNext(out);
}

// An optional geometric number. NaN and the infinities have no place on
// screen: such a number is refused with the argument error (`*refused`)
// rather than taken or skipped.
bool NextFiniteNumber(gin_helper::Arguments* args,
                      double* out,
                      bool* refused) {
  // False is returned both for "not there" and for "refused", so the caller has to look at
  // `*refused` as well. That flag is written only on refusal; the caller must start it at false.
  v8::Local<v8::Value> next = args->PeekNext();
  if (next.IsEmpty() || !next->IsNumber())
    return false;
  const double value = next.As<v8::Number>()->Value();
  if (!std::isfinite(value)) {
    // This leaves an exception pending, so the caller should return without touching the window.
    args->ThrowConversionError();
    *refused = true;
    return false;
  }
  *out = value;
  args->Skip();
  return true;
}

// Anything but a real boolean counts as no animation: a trailing "yes" or 1 gives false.
bool ReadAnimate(gin_helper::Arguments* args) {
  bool animate = false;
  NextBoolean(args, &animate);
  return animate;
}

// A negative side becomes 0, so (-5, 300) gives 0 by 300.
gfx::Size NonNegativeSize(int32_t width, int32_t height) {
  return gfx::Size(std::max(width, 0), std::max(height, 0));
}

// Shapes sizes and positions the way script receives them, as an array of two numbers: 800 by 600
// becomes [800, 600].
std::vector<int32_t> Pair(int32_t first, int32_t second) {
  return {first, second};
}

// The comparison is exact and case-sensitive. An unknown mode, "Error" for instance, falls through
// to kNormal, which is also the state SetProgressBar() uses without a mode.
NativeWindow::ProgressState ProgressStateFromMode(const std::string& mode) {
  if (mode == "none")
    return NativeWindow::ProgressState::kNone;
  if (mode == "indeterminate")
    return NativeWindow::ProgressState::kIndeterminate;
  if (mode == "error")
    return NativeWindow::ProgressState::kError;
  if (mode == "paused")
    return NativeWindow::ProgressState::kPaused;
  return NativeWindow::ProgressState::kNormal;
}

// The BaseWindow (or BrowserWindow) behind `value`, or null.
BaseWindow* WindowFromValue(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  BaseWindow* window = nullptr;
  // The empty test matters for InitWithWrapper(), which passes the handle of a parent that may
  // never have been set.
  if (value.IsEmpty() || !value->IsObject() ||
      !gin::ConvertFromV8(isolate, value, &window)) {
    return nullptr;
  }
  return window;
}

void DeleteSoonOrNow(std::unique_ptr<NativeWindow> window) {
  // Without a task runner (some tests) there is nothing to wait for.
  if (base::SingleThreadTaskRunner::HasCurrentDefault()) {
    // Ownership passes to a later task. When there is no runner, the parameter still owns the
    // window and deletes it as this function returns.
    base::SingleThreadTaskRunner::GetCurrentDefault()->DeleteSoon(
        FROM_HERE, std::move(window));
  }
}

}  // namespace

// Wraps a native window that already exists; no options, parent or icon are read on this path.
BaseWindow::BaseWindow(std::unique_ptr<NativeWindow> window)
    : window_(std::move(window)) {
  // Methods such as Close() and GetBounds() call through the pointer without testing it, so a null
  // window has to stop here.
  CHECK(window_);
  window_->AddObserver(this);
}

// Makes the native window from script options. The parent is resolved first because
// NativeWindow::Create() needs the parent's native window. A `parent` that is not a window object
// is ignored, and the new window then has none.
BaseWindow::BaseWindow(v8::Isolate* isolate,
                       const gin_helper::Dictionary& options) {
  v8::Local<v8::Value> parent_value;
  BaseWindow* parent = nullptr;
  if (options.Get("parent", &parent_value)) {
    parent = WindowFromValue(isolate, parent_value);
    if (parent)
      parent_window_.Reset(isolate, parent_value);
  }

  window_ = NativeWindow::Create(options, parent ? parent->window() : nullptr);
  window_->AddObserver(this);

  v8::Local<v8::Value> icon;
  // An icon that cannot be converted does not stop construction; the window is simply left without
  // this icon.
  if (options.Get("icon", &icon)) {
    NativeImage* image = nullptr;
    if (NativeImage::TryConvertNativeImage(isolate, icon, &image,
                                           NativeImage::OnConvertError::kWarn) &&
        image) {
      // The cast is unchecked and relies on the native window being a NativeWindowViews, as
      // SetIcon() does too.
      static_cast<NativeWindowViews*>(window_.get())
          ->SetIcon(image->image().AsImageSkia());
    }
  }
}

// Reached by the task OnWindowClosed() posts, or with the window still open. In the second case
// the native window is closed first, while this object is still its observer, so OnWindowClosed()
// gets its turn.
BaseWindow::~BaseWindow() {
  // Closing now reports the window closed while this object still hears.
  if (!window_->IsClosed())
    window_->CloseImmediately();
  // The native window can outlive this object by a task, so it must not keep a pointer back to it.
  // After a close, OnWindowClosed() has already removed the observer.
  window_->RemoveObserver(this);
  // The toolkit may still be inside the window's own code.
  DeleteSoonOrNow(std::move(window_));
  self_.Reset();
  parent_window_.Reset();
  menu_.Reset();
  content_view_.Reset();
}

// static
bool BaseWindow::ReadOptions(v8::Isolate* isolate,
                             v8::Local<v8::Value> value,
                             gin_helper::Dictionary* options) {
  *options = gin_helper::CreateEmptyOptions(isolate);
  // Read whole before the window is made: a read that throws leaves none.
  if (!value.IsEmpty() && value->IsObject() &&
      !gin_helper::CopyOptions(isolate, value.As<v8::Object>(), options)) {
    return false;
  }
  // An offscreen page has no frame around it. (This writes into the
  // caller's own options object too.)
  gin_helper::Dictionary web_preferences;
  bool offscreen = false;
  if (options->Get("webPreferences", &web_preferences) &&
      web_preferences.Get("offscreen", &offscreen) && offscreen) {
    // This replaces whatever `frame` the caller gave. The result is passed on, so a write that
    // fails also stops the window from being made.
    return gin_helper::SetOnOptions(isolate, options->GetHandle(), "frame",
                                    v8::False(isolate));
  }
  return true;
}

// static
void BaseWindow::New(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  // Tested before the options are read, so without a display no getter in the options object runs.
  if (!EnsureDisplay(isolate, "Cannot create BaseWindow"))
    return;
  gin_helper::Dictionary options;
  // A call without arguments peeks an empty handle, which ReadOptions() turns into empty options.
  // On false, no window has been made yet and there is nothing to undo.
  if (!ReadOptions(isolate, args->PeekNext(), &options))
    return;
  // No owner is kept here: the object is deleted by the closure OnWindowClosed() posts.
  auto* window = new BaseWindow(isolate, options);
  // The wrapper is tied on before the options are applied, so that events raised by applying them
  // have an object to be emitted on.
  window->InitFromConstructorCall(args);
  window->window()->InitFromOptions(options);
}

// static
v8::Local<v8::Value> BaseWindow::From(v8::Isolate* isolate,
                                      NativeWindow* window) {
  // Null comes back both when no BaseWindow belongs to the native window and when its wrapper is
  // gone, so callers have one case to test.
  BaseWindow* base_window = FromWrappedClass(isolate, window);
  if (!base_window)
    return v8::Null(isolate);
  v8::Local<v8::Object> wrapper = base_window->GetWrapper();
  if (wrapper.IsEmpty())
    return v8::Null(isolate);
  return wrapper;
}

// Second half of construction, run once the script object exists. It files the id with the native
// window, joins the parent's children and takes hold of the wrapper.
void BaseWindow::InitWithWrapper(v8::Isolate* isolate,
                                 v8::Local<v8::Object> wrapper) {
  StoreIdAsUserData(window_.get());
  TrackableObject<BaseWindow>::InitWithWrapper(isolate, wrapper);
  // Only now is there a wrapper to enter among the parent's children.
  if (BaseWindow* parent =
          WindowFromValue(isolate, parent_window_.Get(isolate))) {
    parent->AddChildWindow(this);
  }
  // Holding its own wrapper keeps the object alive while the window is open, even if the script
  // has dropped its last reference. The destructor lets go.
  self_.Reset(isolate, wrapper);
}

// A plain member with a fixed signature, for EmitEventSoon() to bind.
void BaseWindow::EmitNow(const char* name) {
  Emit(name);
}

// Emits from a later task. The pointer itself is stored, not the text, so `name` must be a string
// that stays valid, such as the literals passed below. The weak pointer lets OnWindowClosed()
// cancel what is queued.
void BaseWindow::EmitEventSoon(const char* name) {
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&BaseWindow::EmitNow,
                                weak_factory_.GetWeakPtr(), name));
}

// Takes this window off the parent's list of children but leaves `parent_window_` set;
// SetParentWindow() clears or replaces that itself, and after a close the destructor does.
void BaseWindow::DetachFromParent() {
  if (parent_window_.IsEmpty() || !isolate())
    return;
  v8::HandleScope handle_scope(isolate());
  if (BaseWindow* parent =
          WindowFromValue(isolate(), parent_window_.Get(isolate()))) {
    parent->RemoveChildWindow(weak_map_id());
  }
}

void BaseWindow::AddChildWindow(BaseWindow* child) {
  v8::Local<v8::Object> wrapper = child->GetWrapper();
  // Filed under the child's weak_map_id(), the same key DetachFromParent() later uses to remove
  // it.
  if (!wrapper.IsEmpty())
    child_windows_.Set(isolate(), child->weak_map_id(), wrapper);
}

void BaseWindow::RemoveChildWindow(int32_t child_id) {
  child_windows_.Remove(child_id);
}

// Events ---------------------------------------------------------------------

void BaseWindow::WillCloseWindow(bool* prevent_default) {
  // Emit() answers true when a listener prevented the default. The flag is set but never cleared
  // here, so a refusal already recorded stands. The will-resize, will-move and system-context-menu
  // handlers follow the same rule.
  if (Emit("close"))
    *prevent_default = true;
}

void BaseWindow::OnWindowClosed() {
  // Focus and blur still queued are dropped.
  weak_factory_.InvalidateWeakPtrs();
  // From here the id no longer leads to this window, so `fromId` answers null even inside a
  // `closed` listener.
  RemoveFromWeakMap();
  window_->RemoveObserver(this);
  // Listeners of `closed` already see a destroyed window.
  MarkDestroyed();
  Emit("closed");
  // The menu's model is no longer shown.
  menu_.Reset();
  // The native window is closed but not yet deleted, so the views can still be taken off it here.
  DetachBrowserViews();
  DetachFromParent();
  if (base::SingleThreadTaskRunner::HasCurrentDefault()) {
    // Deletion waits for a later task because this method is called from inside the native
    // window's own notification; deleting now would destroy objects still in use further up the
    // stack.
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, GetDestroyClosure());
  }
}

void BaseWindow::OnWindowEndSession() {
  Emit("session-end");
}

// Blur and focus are queued, unlike show or hide, so their listeners run after the native focus
// change has returned.
void BaseWindow::OnWindowBlur() {
  EmitEventSoon("blur");
}

void BaseWindow::OnWindowFocus() {
  EmitEventSoon("focus");
}

void BaseWindow::OnWindowShow() {
  // The pages are told first, so a `show` listener already finds them in their new state. Hide,
  // minimize and restore keep the same order.
  UpdateBrowserViewsVisibility();
  Emit("show");
}

void BaseWindow::OnWindowHide() {
  UpdateBrowserViewsVisibility();
  Emit("hide");
}

void BaseWindow::OnWindowMaximize() {
  Emit("maximize");
}

void BaseWindow::OnWindowUnmaximize() {
  Emit("unmaximize");
}

void BaseWindow::OnWindowMinimize() {
  UpdateBrowserViewsVisibility();
  Emit("minimize");
}

void BaseWindow::OnWindowRestore() {
  UpdateBrowserViewsVisibility();
  Emit("restore");
}

void BaseWindow::OnWindowWillResize(const gfx::Rect& new_bounds,
                                    const std::string& edge,
                                    bool* prevent_default) {
  v8::HandleScope handle_scope(isolate());
  gin_helper::Dictionary details =
      gin_helper::Dictionary::CreateEmpty(isolate());
  details.Set("edge", edge);
  // Listeners get the proposed bounds and an object naming the dragged edge; preventing the event
  // refuses the resize.
  if (Emit("will-resize", ConvertRectToJS(isolate(), new_bounds), details))
    *prevent_default = true;
}

void BaseWindow::OnWindowResize() {
  Emit("resize");
}

void BaseWindow::OnWindowResized() {
  Emit("resized");
}

void BaseWindow::OnWindowWillMove(const gfx::Rect& new_bounds,
                                  bool* prevent_default) {
  v8::HandleScope handle_scope(isolate());
  if (Emit("will-move", ConvertRectToJS(isolate(), new_bounds)))
    *prevent_default = true;
}

void BaseWindow::OnWindowMove() {
  Emit("move");
}

void BaseWindow::OnWindowMoved() {
  Emit("moved");
}

void BaseWindow::OnWindowSwipe(const std::string& direction) {
  Emit("swipe", direction);
}

void BaseWindow::OnWindowRotateGesture(float rotation) {
  Emit("rotate-gesture", rotation);
}

void BaseWindow::OnWindowSheetBegin() {
  Emit("sheet-begin");
}

void BaseWindow::OnWindowSheetEnd() {
  Emit("sheet-end");
}

void BaseWindow::OnWindowEnterFullScreen() {
  Emit("enter-full-screen");
}

void BaseWindow::OnWindowLeaveFullScreen() {
  Emit("leave-full-screen");
}

void BaseWindow::OnWindowEnterHtmlFullScreen() {
  Emit("enter-html-full-screen");
}

void BaseWindow::OnWindowLeaveHtmlFullScreen() {
  Emit("leave-html-full-screen");
}

void BaseWindow::OnWindowAlwaysOnTopChanged() {
  // Listeners receive a boolean: any level other than kNormal counts as on top, the same test
  // IsAlwaysOnTop() makes.
  Emit("always-on-top-changed",
       window_->GetZOrderLevel() != ui::ZOrderLevel::kNormal);
}

void BaseWindow::OnExecuteAppCommand(const std::string& command_name) {
  Emit("app-command", command_name);
}

void BaseWindow::OnTouchBarItemResult(const std::string& item_id) {
  v8::HandleScope handle_scope(isolate());
  Emit("-touch-bar-interaction", item_id,
       gin_helper::Dictionary::CreateEmpty(isolate()));
}

void BaseWindow::OnNewWindowForTab() {
  Emit("new-window-for-tab");
}

void BaseWindow::OnSystemContextMenu(int x, int y, bool* prevent_default) {
  v8::HandleScope handle_scope(isolate());
  if (Emit("system-context-menu", ConvertPointToJS(isolate(), {x, y})))
    *prevent_default = true;
}

// Methods --------------------------------------------------------------------

void BaseWindow::SetContentView(View* view) {
  // The browser views are taken off before the content view beneath them is replaced.
  DetachBrowserViews();
  content_view_.Reset(isolate(), view->GetWrapper());
  window_->SetContentView(view->GetViewForWindow());
}

// Browser views ---------------------------------------------------------------

namespace {

// Gives null for an empty handle or an object that no longer converts; the callers skip such
// entries.
BrowserView* BrowserViewFrom(v8::Isolate* isolate,
                             const v8::Global<v8::Object>& handle) {
  BrowserView* view = nullptr;
  if (handle.IsEmpty() ||
      !gin::ConvertFromV8(isolate, handle.Get(isolate).As<v8::Value>(),
                          &view)) {
    return nullptr;
  }
  return view;
}

}  // namespace

void BaseWindow::AddBrowserView(BrowserView* view) {
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Object> wrapper;
  if (!view->GetWrapper(isolate).ToLocal(&wrapper))
    return;
  // Adding a view that is already attached changes nothing, not even its place in the stacking
  // order.
  for (const v8::Global<v8::Object>& handle : browser_views_) {
    if (handle == wrapper)
      return;
  }
  // A view shows in one window at a time.
  if (BaseWindow* owner = view->owner_window(); owner && owner != this) {
    // RemoveBrowserView() returns early if the old owner does not list the view, which is why the
    // owner is cleared once more on the next line.
    owner->RemoveBrowserView(view);
    view->SetOwnerWindow(nullptr);
  }
  // Read before the view is attached and set again afterwards, so attaching does not cost the view
  // its place. Bounds with a zero side, such as 0 by 50, are not restored.
  const gfx::Rect bounds = view->GetBounds();
  window_->AddBrowserView(view->view());
  window_->AddDragRegionSource(view);
  view->SetOwnerWindow(this);
  browser_views_.emplace_back(isolate, wrapper);
  if (bounds.width() && bounds.height())
    view->SetBounds(bounds);
  // Brings the new view's page in line with the window: added to a hidden or minimized window, it
  // is told it is hidden.
  UpdateBrowserViewsVisibility();
}

// Tells the page in each attached view whether it can be seen. A minimized window counts as not
// visible, whatever IsVisible() says.
void BaseWindow::UpdateBrowserViewsVisibility() {
  const bool visible = window_ && window_->IsVisible() && !window_->IsMinimized();
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope handle_scope(isolate);
  for (const v8::Global<v8::Object>& handle : browser_views_) {
    BrowserView* view = BrowserViewFrom(isolate, handle);
    if (!view || !view->web_contents())
      continue;
    if (visible)
      view->web_contents()->WasShown();
    else
      view->web_contents()->WasHidden();
  }
}

void BaseWindow::RemoveBrowserView(BrowserView* view) {
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Object> wrapper;
  if (!view->GetWrapper(isolate).ToLocal(&wrapper))
    return;
  // The comparison is by object identity, so it finds the entry made for this very wrapper. A view
  // that is not in the list is left alone.
  auto it = std::find(browser_views_.begin(), browser_views_.end(), wrapper);
  if (it == browser_views_.end())
    return;
  window_->RemoveDragRegionSource(view);
  window_->RemoveBrowserView(view->view());
  view->SetOwnerWindow(nullptr);
  browser_views_.erase(it);
  // Out of every window, the page cannot be seen.
  if (view->web_contents())
    view->web_contents()->WasHidden();
}

// Takes all views off at once; used when the window closes and when the content view or the single
// browser view is replaced.
void BaseWindow::DetachBrowserViews() {
  if (browser_views_.empty())
    return;
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope handle_scope(isolate);
  // The list is emptied before the loop, so code reached from inside it finds no attached views
  // instead of entries half taken apart.
  std::vector<v8::Global<v8::Object>> views = std::move(browser_views_);
  browser_views_.clear();
  for (v8::Global<v8::Object>& handle : views) {
    if (BrowserView* view = BrowserViewFrom(isolate, handle)) {
      view->SetOwnerWindow(nullptr);
      window_->RemoveBrowserView(view->view());
      window_->RemoveDragRegionSource(view);
      if (view->web_contents())
        view->web_contents()->WasHidden();
    }
    handle.Reset();
  }
}

void BaseWindow::SetBrowserView(v8::Local<v8::Value> value) {
  // Old views go first, whatever the value is. Null, or an object that is not a browser view,
  // therefore leaves the window with none.
  DetachBrowserViews();
  BrowserView* view = nullptr;
  if (gin::ConvertFromV8(isolate(), value, &view) && view)
    AddBrowserView(view);
}

void BaseWindow::AddBrowserViewFromScript(BrowserView* view) {
  AddBrowserView(view);
}

void BaseWindow::RemoveBrowserViewFromScript(BrowserView* view) {
  RemoveBrowserView(view);
}

void BaseWindow::SetTopBrowserView(BrowserView* view,
                                   gin_helper::Arguments* args) {
  v8::HandleScope handle_scope(isolate());
  v8::Local<v8::Object> wrapper;
  auto it = browser_views_.end();
  if (view->GetWrapper(isolate()).ToLocal(&wrapper))
    it = std::find(browser_views_.begin(), browser_views_.end(), wrapper);
  BaseWindow* owner = view->owner_window();
  // Being in the list is not enough: a view whose owner is another window is refused as well.
  if (it == browser_views_.end() || (owner && owner != this)) {
    args->ThrowError("Given BrowserView is not attached to the window");
    return;
  }
  // The end of the list stands for the top of the stack: with [a, b, c], raising a gives [b, c,
  // a]. The handle is moved out first because erase() invalidates the iterator.
  v8::Global<v8::Object> handle = std::move(*it);
  browser_views_.erase(it);
  browser_views_.push_back(std::move(handle));
  window_->SetTopBrowserView(view->view());
}

v8::Local<v8::Value> BaseWindow::GetBrowserView(
    gin_helper::Arguments* args) const {
  if (browser_views_.empty())
    return v8::Null(isolate());
  // The singular getter has no one answer when several views are attached, so it throws; with one
  // view it returns that view, with none null.
  if (browser_views_.size() > 1) {
    args->ThrowError(
        "BrowserWindow have multiple BrowserViews, Use getBrowserViews() "
        "instead");
    return v8::Undefined(isolate());
  }
  return browser_views_.front().Get(isolate());
}

// The order is that of `browser_views_`, so the view raised last by SetTopBrowserView() is the
// last element.
std::vector<v8::Local<v8::Object>> BaseWindow::GetBrowserViews() const {
  std::vector<v8::Local<v8::Object>> views;
  views.reserve(browser_views_.size());
  for (const v8::Global<v8::Object>& handle : browser_views_)
    views.push_back(handle.Get(isolate()));
  return views;
}

// A request that a `close` listener can refuse through WillCloseWindow(), in contrast to
// CloseImmediately().
void BaseWindow::Close() {
  window_->Close();
}

void BaseWindow::CloseImmediately() {
  // Guarded so that a window already closed is not closed a second time.
  if (!window_->IsClosed())
    window_->CloseImmediately();
}

void BaseWindow::Focus() {
  window_->Focus(true);
}

void BaseWindow::Blur() {
  window_->Focus(false);
}

bool BaseWindow::IsFocused() const {
  return window_->IsFocused();
}

void BaseWindow::Show() {
  window_->Show();
}

void BaseWindow::ShowInactive() {
  // A modal window takes the input; it is never shown without it.
  if (window_->is_modal())
    return;
  window_->ShowInactive();
}

void BaseWindow::Hide() {
  window_->Hide();
}

bool BaseWindow::IsVisible() const {
  return window_->IsVisible();
}

bool BaseWindow::IsEnabled() const {
  return window_->IsEnabled();
}

void BaseWindow::SetEnabled(bool enable) {
  window_->SetEnabled(enable);
}

void BaseWindow::Maximize() {
  window_->Maximize();
}

void BaseWindow::Unmaximize() {
  window_->Unmaximize();
}

bool BaseWindow::IsMaximized() const {
  return window_->IsMaximized();
}

void BaseWindow::Minimize() {
  window_->Minimize();
}

void BaseWindow::Restore() {
  window_->Restore();
}

bool BaseWindow::IsMinimized() const {
  return window_->IsMinimized();
}

void BaseWindow::SetFullScreen(bool flag) {
  window_->SetFullScreen(flag);
}

bool BaseWindow::IsFullScreen() const {
  return window_->IsFullscreen();
}

void BaseWindow::SetBounds(const gfx::Rect& bounds,
                           gin_helper::Arguments* args) {
  // The trailing argument is optional; without a boolean there, the change is not animated.
  window_->SetBounds(bounds, ReadAnimate(args));
}

gfx::Rect BaseWindow::GetBounds() const {
  return window_->GetBounds();
}

bool BaseWindow::IsNormal() const {
  return window_->IsNormal();
}

gfx::Rect BaseWindow::GetNormalBounds() const {
  return window_->GetNormalBounds();
}

void BaseWindow::SetSize(int32_t width,
                         int32_t height,
                         gin_helper::Arguments* args) {
  gfx::Size size = NonNegativeSize(width, height);
  // The minimum is applied per side: with a minimum of 400 by 300, asking for 200 by 500 gives 400
  // by 500. The maximum is not looked at here.
  size.SetToMax(window_->GetMinimumSize());
  window_->SetSize(size, ReadAnimate(args));
}

std::vector<int32_t> BaseWindow::GetSize() const {
  const gfx::Size size = window_->GetSize();
  return Pair(size.width(), size.height());
}

void BaseWindow::SetContentBounds(const gfx::Rect& bounds,
                                  gin_helper::Arguments* args) {
  const bool animate = ReadAnimate(args);
  // The native call places the whole window, so the content rectangle is first converted to the
  // outer bounds that would enclose it.
  window_->SetBounds(window_->ContentBoundsToWindowBounds(bounds), animate);
}

gfx::Rect BaseWindow::GetContentBounds() const {
  return window_->GetContentBounds();
}

void BaseWindow::SetContentSize(int32_t width,
                                int32_t height,
                                gin_helper::Arguments* args) {
  // Negative sides become 0 here too, but unlike SetSize() this method does not raise the size to
  // the minimum itself.
  window_->SetContentSize(NonNegativeSize(width, height), ReadAnimate(args));
}

std::vector<int32_t> BaseWindow::GetContentSize() const {
  const gfx::Size size = window_->GetContentSize();
  return Pair(size.width(), size.height());
}

void BaseWindow::SetMinimumSize(int32_t width, int32_t height) {
  window_->SetMinimumSize(NonNegativeSize(width, height));
}

std::vector<int32_t> BaseWindow::GetMinimumSize() const {
  const gfx::Size size = window_->GetMinimumSize();
  return Pair(size.width(), size.height());
}

void BaseWindow::SetMaximumSize(int32_t width, int32_t height) {
  window_->SetMaximumSize(NonNegativeSize(width, height));
}

std::vector<int32_t> BaseWindow::GetMaximumSize() const {
  const gfx::Size size = window_->GetMaximumSize();
  return Pair(size.width(), size.height());
}

// Script passes the vertical offset first and the optional horizontal one second, while the native
// call takes them the other way round: (20, 5) becomes x 5, y 20.
void BaseWindow::SetSheetOffset(FiniteNumber offset_y,
                                gin_helper::Arguments* args) {
  double offset_x = 0;
  bool refused = false;
  NextFiniteNumber(args, &offset_x, &refused);
  // The exception is already pending, so the sheet offset stays as it was.
  if (refused)
    return;
  window_->SetSheetOffset(offset_x, offset_y.value);
}

void BaseWindow::MoveAbove(const std::string& source_id,
                           gin_helper::Arguments* args) {
  // The native side reports an id it cannot use by returning false; script sees that as an
  // exception.
  if (!window_->MoveAbove(source_id))
    args->ThrowError("Invalid media source id");
}

void BaseWindow::MoveTop() {
  window_->MoveTop();
}

void BaseWindow::SetResizable(bool resizable) {
  window_->SetResizable(resizable);
}

bool BaseWindow::IsResizable() const {
  return window_->IsResizable();
}

void BaseWindow::SetMovable(bool movable) {
  window_->SetMovable(movable);
}

bool BaseWindow::IsMovable() const {
  return window_->IsMovable();
}

void BaseWindow::SetMinimizable(bool minimizable) {
  window_->SetMinimizable(minimizable);
}

bool BaseWindow::IsMinimizable() const {
  return window_->IsMinimizable();
}

void BaseWindow::SetMaximizable(bool maximizable) {
  window_->SetMaximizable(maximizable);
}

bool BaseWindow::IsMaximizable() const {
  return window_->IsMaximizable();
}

void BaseWindow::SetFullScreenable(bool fullscreenable) {
  window_->SetFullScreenable(fullscreenable);
}

bool BaseWindow::IsFullScreenable() const {
  return window_->IsFullScreenable();
}

void BaseWindow::SetClosable(bool closable) {
  window_->SetClosable(closable);
}

bool BaseWindow::IsClosable() const {
  return window_->IsClosable();
}

// Both trailing arguments are optional and told apart by type: (true, 1) keeps "floating" and
// reads 1 as the relative level, while (true, "x", 1) reads both. They are passed on even when
// `flag` is false.
void BaseWindow::SetAlwaysOnTop(bool flag, gin_helper::Arguments* args) {
  std::string level = "floating";
  int32_t relative_level = 0;
  NextString(args, &level);
  NextInt32(args, &relative_level);
  window_->SetAlwaysOnTop(
      flag ? ui::ZOrderLevel::kFloatingWindow : ui::ZOrderLevel::kNormal,
      level, relative_level);
}

bool BaseWindow::IsAlwaysOnTop() const {
  return window_->GetZOrderLevel() != ui::ZOrderLevel::kNormal;
}

void BaseWindow::Center() {
  window_->Center();
}

void BaseWindow::SetPosition(int32_t x,
                             int32_t y,
                             gin_helper::Arguments* args) {
  window_->SetPosition(gfx::Point(x, y), ReadAnimate(args));
}

std::vector<int32_t> BaseWindow::GetPosition() const {
  const gfx::Point position = window_->GetPosition();
  return Pair(position.x(), position.y());
}

void BaseWindow::SetTitle(const std::string& title) {
  window_->SetTitle(title);
}

std::string BaseWindow::GetTitle() const {
  return window_->GetTitle();
}

void BaseWindow::FlashFrame(bool flash) {
  window_->FlashFrame(flash);
}

void BaseWindow::SetSkipTaskbar(bool skip) {
  window_->SetSkipTaskbar(skip);
}

void BaseWindow::SetSimpleFullScreen(bool flag) {
  window_->SetSimpleFullScreen(flag);
}

bool BaseWindow::IsSimpleFullScreen() const {
  return window_->IsSimpleFullScreen();
}

void BaseWindow::SetKiosk(bool flag) {
  window_->SetKiosk(flag);
}

bool BaseWindow::IsKiosk() const {
  return window_->IsKiosk();
}

bool BaseWindow::IsTabletMode() const {
  return window_->IsTabletMode();
}

void BaseWindow::SetBackgroundColor(const std::string& color) {
  window_->SetBackgroundColor(ParseCSSColor(color));
}

// The hex text starts with '#' and has the alpha digits at its end, so the first seven characters
// keep just red, green and blue: "#11223344" becomes "#112233".
std::string BaseWindow::GetBackgroundColor() const {
  // The alpha is not reported.
  return ToRGBAHex(window_->GetBackgroundColor(), true).substr(0, 7);
}

void BaseWindow::SetHasShadow(bool has_shadow) {
  window_->SetHasShadow(has_shadow);
}

bool BaseWindow::HasShadow() const {
  return window_->HasShadow();
}

void BaseWindow::SetOpacity(double opacity) {
  window_->SetOpacity(opacity);
}

double BaseWindow::GetOpacity() const {
  return window_->GetOpacity();
}

void BaseWindow::SetShape(const std::vector<gfx::Rect>& rects) {
  window_->GetWidget()->SetShape(rects);
}

void BaseWindow::SetRepresentedFilename(const std::string& filename) {
  window_->SetRepresentedFilename(filename);
}

std::string BaseWindow::GetRepresentedFilename() const {
  return window_->GetRepresentedFilename();
}

void BaseWindow::SetDocumentEdited(bool edited) {
  window_->SetDocumentEdited(edited);
}

bool BaseWindow::IsDocumentEdited() const {
  return window_->IsDocumentEdited();
}

void BaseWindow::SetIgnoreMouseEvents(bool ignore,
                                      gin_helper::Arguments* args) {
  gin_helper::Dictionary options;
  bool forward = false;
  // Without an options object, or without `forward` in it, forwarding stays off.
  if (NextObject(args, &options))
    options.Get("forward", &forward);
  window_->SetIgnoreMouseEvents(ignore, forward);
}

void BaseWindow::SetContentProtection(bool enable) {
  window_->SetContentProtection(enable);
}

void BaseWindow::SetFocusable(bool focusable) {
  window_->SetFocusable(focusable);
}

bool BaseWindow::IsFocusable() const {
  return window_->IsFocusable();
}

// Accepts a Menu or null; anything else, undefined included, throws a TypeError and leaves the
// current menu in place.
void BaseWindow::SetMenu(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  Menu* menu = nullptr;
  if (value->IsObject() && gin::ConvertFromV8(isolate, value, &menu) &&
      menu) {
    // A window keeps the menu it shows. An empty menu shows nothing, so
    // the window keeps none.
    if (menu->model()->GetItemCount() > 0) {
      // The window is switched to the new model before `menu_` lets go of the old menu, so it
      // never shows a model nobody holds. The branches that clear the menu, and RemoveMenu(), keep
      // this order too.
      window_->SetMenu(menu->model());
      menu_.Reset(isolate, value.As<v8::Object>());
    } else {
      // Items added to an empty menu later do not appear by themselves, since the window has no
      // link to it; setMenu has to be called again.
      window_->SetMenu(nullptr);
      menu_.Reset();
    }
    return;
  }
  if (value->IsNull()) {
    window_->SetMenu(nullptr);
    menu_.Reset();
    return;
  }
  isolate->ThrowException(
      v8::Exception::TypeError(gin::StringToV8(isolate, "Invalid Menu")));
}

void BaseWindow::RemoveMenu() {
  window_->SetMenu(nullptr);
  menu_.Reset();
}

void BaseWindow::SetParentWindow(v8::Local<v8::Value> value,
                                 gin_helper::Arguments* args) {
  // This test comes before the argument is looked at, so even null is refused for a modal window.
  if (window_->is_modal()) {
    args->ThrowError("Can not be called for modal window");
    return;
  }
  if (value->IsNullOrUndefined()) {
    DetachFromParent();
    parent_window_.Reset();
    window_->SetParentWindow(nullptr);
    return;
  }
  // Checked before anything is detached, so a wrong argument leaves the window with its present
  // parent.
  BaseWindow* parent = WindowFromValue(isolate(), value);
  if (!parent) {
    args->ThrowError("Must pass BaseWindow instance or null");
    return;
  }
  // Must run while `parent_window_` still names the old parent, because that handle is how the old
  // parent is found.
  DetachFromParent();
  parent_window_.Reset(isolate(), value);
  window_->SetParentWindow(parent->window());
  // Done last, so the parent's list gains the child after both the handle and the native link are
  // set.
  parent->AddChildWindow(this);
}

std::string BaseWindow::GetMediaSourceId() const {
  return window_->GetMediaSourceId();
}

v8::Local<v8::Value> BaseWindow::GetNativeWindowHandle(
    v8::Isolate* isolate) const {
  // The X11 window id, as 32 bits in the machine's byte order.
  const uint32_t handle =
      static_cast<uint32_t>(window_->GetNativeWindowHandle());
  // The buffer has four bytes. On a little-endian machine the id 0x01020304 comes out as 04 03 02
  // 01, so script should read it in the machine's own order.
  char bytes[sizeof(handle)];
  std::memcpy(bytes, &handle, sizeof(handle));
  v8::Local<v8::Object> buffer;
  // Buffer::Copy() takes its own copy, so the array on the stack may go away when this method
  // returns.
  if (!node::Buffer::Copy(isolate, bytes, sizeof(bytes)).ToLocal(&buffer))
    return v8::Null(isolate);
  return buffer;
}

void BaseWindow::SetProgressBar(double progress, gin_helper::Arguments* args) {
  gin_helper::Dictionary options;
  std::string mode;
  NativeWindow::ProgressState state = NativeWindow::ProgressState::kNormal;
  // The state leaves kNormal only if the options hold a readable `mode`: (0.5, { mode: "paused" })
  // gives kPaused at 0.5.
  if (NextObject(args, &options) && options.Get("mode", &mode))
    state = ProgressStateFromMode(mode);
  window_->SetProgressBar(progress, state);
}

void BaseWindow::SetOverlayIcon(const gfx::ImageSkia& overlay,
                                const std::string& description) {
  window_->SetOverlayIcon(overlay, description);
}

void BaseWindow::SetVisibleOnAllWorkspaces(bool visible,
                                           gin_helper::Arguments* args) {
  gin_helper::Dictionary options;
  bool visible_on_full_screen = false;
  bool skip_transform_process_type = false;
  // The two options are independent, and either one missing from the object stays false.
  if (NextObject(args, &options)) {
    options.Get("visibleOnFullScreen", &visible_on_full_screen);
    options.Get("skipTransformProcessType", &skip_transform_process_type);
  }
  window_->SetVisibleOnAllWorkspaces(visible, visible_on_full_screen,
                                     skip_transform_process_type);
}

bool BaseWindow::IsVisibleOnAllWorkspaces() const {
  return window_->IsVisibleOnAllWorkspaces();
}

void BaseWindow::SetVibrancy(v8::Local<v8::Value> value) {
  std::string type;
  // Null or any other value that is not a string skips the conversion and leaves the type empty;
  // no exception is thrown.
  if (value->IsString() && !gin::ConvertFromV8(isolate(), value, &type))
    type.clear();
  window_->SetVibrancy(type);
}

void BaseWindow::SetBackgroundMaterial(const std::string& material) {
  window_->SetBackgroundMaterial(material);
}

void BaseWindow::SetAutoHideMenuBar(bool auto_hide) {
  window_->SetAutoHideMenuBar(auto_hide);
}

bool BaseWindow::IsMenuBarAutoHide() const {
  return window_->IsMenuBarAutoHide();
}

void BaseWindow::SetMenuBarVisibility(bool visible) {
  window_->SetMenuBarVisibility(visible);
}

bool BaseWindow::IsMenuBarVisible() const {
  return window_->IsMenuBarVisible();
}

void BaseWindow::SetAspectRatio(FiniteNumber aspect_ratio,
                                gin_helper::Arguments* args) {
  gfx::Size extra_size;
  v8::Local<v8::Value> next = args->PeekNext();
  // The extra size is optional. If the next argument does not convert to a size, it is not
  // consumed and the ratio is set anyway.
  if (!next.IsEmpty() && next->IsObject() &&
      ConvertSizeFromJS(args->isolate(), next, &extra_size)) {
    args->Skip();
  }
  window_->SetAspectRatio(aspect_ratio.value, extra_size);
}

void BaseWindow::PreviewFile(const std::string& path,
                             gin_helper::Arguments* args) {
  // The path doubles as the display name unless a string follows it.
  std::string display_name = path;
  NextString(args, &display_name);
  window_->PreviewFile(path, display_name);
}

void BaseWindow::CloseFilePreview() {
  window_->CloseFilePreview();
}

v8::Local<v8::Value> BaseWindow::GetContentView() const {
  if (content_view_.IsEmpty())
    return v8::Null(isolate());
  return content_view_.Get(isolate());
}

v8::Local<v8::Value> BaseWindow::GetParentWindow() const {
  if (parent_window_.IsEmpty())
    return v8::Null(isolate());
  return parent_window_.Get(isolate());
}

std::vector<v8::Local<v8::Object>> BaseWindow::GetChildWindows() const {
  return child_windows_.Values(isolate());
}

bool BaseWindow::IsModal() const {
  return window_->is_modal();
}

void BaseWindow::SetIcon(v8::Isolate* isolate, v8::Local<v8::Value> icon) {
  NativeImage* image = nullptr;
  // An icon that does not convert leaves the present one in place. Unlike the constructor, this
  // call does not ask for kWarn but uses the conversion's default way of reporting errors.
  if (!NativeImage::TryConvertNativeImage(isolate, icon, &image) || !image)
    return;
  static_cast<NativeWindowViews*>(window_.get())
      ->SetIcon(image->image().AsImageSkia());
}

std::string BaseWindow::GetAccessibleTitle() const {
  // The native window keeps this title as UTF-16, while script strings pass through here as UTF-8.
  return base::UTF16ToUTF8(window_->accessible_title());
}

void BaseWindow::SetAccessibleTitle(const std::string& title) {
  window_->SetAccessibleTitle(title);
}

// static
void BaseWindow::BuildPrototype(v8::Isolate* isolate,
                                v8::Local<v8::FunctionTemplate> templ) {
  templ->SetClassName(gin::StringToV8(isolate, "BaseWindow"));
  gin_helper::Destroyable::MakeDestroyable(isolate, templ);
  // The names in this table are what scripts call, so changing one breaks callers. A few entries
  // have no method behind them: the touch bar ones accept their argument and do nothing, and
  // `setThumbarButtons` answers false.
  gin_helper::ObjectTemplateBuilder(isolate, templ->PrototypeTemplate())
      .SetMethod("setContentView", &BaseWindow::SetContentView)
      .SetMethod("close", &BaseWindow::Close)
      .SetMethod("focus", &BaseWindow::Focus)
      .SetMethod("blur", &BaseWindow::Blur)
      .SetMethod("isFocused", &BaseWindow::IsFocused)
      .SetMethod("show", &BaseWindow::Show)
      .SetMethod("showInactive", &BaseWindow::ShowInactive)
      .SetMethod("hide", &BaseWindow::Hide)
      .SetMethod("isVisible", &BaseWindow::IsVisible)
      .SetMethod("isEnabled", &BaseWindow::IsEnabled)
      .SetMethod("setEnabled", &BaseWindow::SetEnabled)
      .SetMethod("maximize", &BaseWindow::Maximize)
      .SetMethod("unmaximize", &BaseWindow::Unmaximize)
      .SetMethod("isMaximized", &BaseWindow::IsMaximized)
      .SetMethod("minimize", &BaseWindow::Minimize)
      .SetMethod("restore", &BaseWindow::Restore)
      .SetMethod("isMinimized", &BaseWindow::IsMinimized)
      .SetMethod("setFullScreen", &BaseWindow::SetFullScreen)
      .SetMethod("isFullScreen", &BaseWindow::IsFullScreen)
      .SetMethod("setBounds", &BaseWindow::SetBounds)
      .SetMethod("getBounds", &BaseWindow::GetBounds)
      .SetMethod("isNormal", &BaseWindow::IsNormal)
      .SetMethod("getNormalBounds", &BaseWindow::GetNormalBounds)
      .SetMethod("setSize", &BaseWindow::SetSize)
      .SetMethod("getSize", &BaseWindow::GetSize)
      .SetMethod("setContentBounds", &BaseWindow::SetContentBounds)
      .SetMethod("getContentBounds", &BaseWindow::GetContentBounds)
      .SetMethod("setContentSize", &BaseWindow::SetContentSize)
      .SetMethod("getContentSize", &BaseWindow::GetContentSize)
      .SetMethod("setMinimumSize", &BaseWindow::SetMinimumSize)
      .SetMethod("getMinimumSize", &BaseWindow::GetMinimumSize)
      .SetMethod("setMaximumSize", &BaseWindow::SetMaximumSize)
      .SetMethod("getMaximumSize", &BaseWindow::GetMaximumSize)
      .SetMethod("setSheetOffset", &BaseWindow::SetSheetOffset)
      .SetMethod("moveAbove", &BaseWindow::MoveAbove)
      .SetMethod("moveTop", &BaseWindow::MoveTop)
      .SetMethod("setResizable", &BaseWindow::SetResizable)
      .SetMethod("isResizable", &BaseWindow::IsResizable)
      .SetMethod("setMovable", &BaseWindow::SetMovable)
      .SetMethod("isMovable", &BaseWindow::IsMovable)
      .SetMethod("setMinimizable", &BaseWindow::SetMinimizable)
      .SetMethod("isMinimizable", &BaseWindow::IsMinimizable)
      .SetMethod("setMaximizable", &BaseWindow::SetMaximizable)
      .SetMethod("isMaximizable", &BaseWindow::IsMaximizable)
      .SetMethod("setFullScreenable", &BaseWindow::SetFullScreenable)
      .SetMethod("isFullScreenable", &BaseWindow::IsFullScreenable)
      .SetMethod("setClosable", &BaseWindow::SetClosable)
      .SetMethod("isClosable", &BaseWindow::IsClosable)
      .SetMethod("setAlwaysOnTop", &BaseWindow::SetAlwaysOnTop)
      .SetMethod("isAlwaysOnTop", &BaseWindow::IsAlwaysOnTop)
      .SetMethod("center", &BaseWindow::Center)
      .SetMethod("setPosition", &BaseWindow::SetPosition)
      .SetMethod("getPosition", &BaseWindow::GetPosition)
      .SetMethod("setTitle", &BaseWindow::SetTitle)
      .SetMethod("getTitle", &BaseWindow::GetTitle)
      .SetMethod("flashFrame", &BaseWindow::FlashFrame)
      .SetMethod("setSkipTaskbar", &BaseWindow::SetSkipTaskbar)
      .SetMethod("setSimpleFullScreen", &BaseWindow::SetSimpleFullScreen)
      .SetMethod("isSimpleFullScreen", &BaseWindow::IsSimpleFullScreen)
      .SetMethod("setKiosk", &BaseWindow::SetKiosk)
      .SetMethod("isKiosk", &BaseWindow::IsKiosk)
      .SetMethod("isTabletMode", &BaseWindow::IsTabletMode)
      .SetMethod("setBackgroundColor", &BaseWindow::SetBackgroundColor)
      .SetMethod("getBackgroundColor", &BaseWindow::GetBackgroundColor)
      .SetMethod("setHasShadow", &BaseWindow::SetHasShadow)
      .SetMethod("hasShadow", &BaseWindow::HasShadow)
      .SetMethod("setOpacity", &BaseWindow::SetOpacity)
      .SetMethod("getOpacity", &BaseWindow::GetOpacity)
      .SetMethod("setShape", &BaseWindow::SetShape)
      .SetMethod("setRepresentedFilename",
                 &BaseWindow::SetRepresentedFilename)
      .SetMethod("getRepresentedFilename",
                 &BaseWindow::GetRepresentedFilename)
      .SetMethod("setDocumentEdited", &BaseWindow::SetDocumentEdited)
      .SetMethod("isDocumentEdited", &BaseWindow::IsDocumentEdited)
      .SetMethod("setIgnoreMouseEvents", &BaseWindow::SetIgnoreMouseEvents)
      .SetMethod("setContentProtection", &BaseWindow::SetContentProtection)
      .SetMethod("setFocusable", &BaseWindow::SetFocusable)
      .SetMethod("isFocusable", &BaseWindow::IsFocusable)
      .SetMethod("setMenu", &BaseWindow::SetMenu)
      .SetMethod("removeMenu", &BaseWindow::RemoveMenu)
      .SetMethod("setParentWindow", &BaseWindow::SetParentWindow)
      .SetMethod("setBrowserView", &BaseWindow::SetBrowserView)
      .SetMethod("addBrowserView", &BaseWindow::AddBrowserViewFromScript)
      .SetMethod("removeBrowserView", &BaseWindow::RemoveBrowserViewFromScript)
      .SetMethod("setTopBrowserView", &BaseWindow::SetTopBrowserView)
      .SetMethod("getMediaSourceId", &BaseWindow::GetMediaSourceId)
      .SetMethod("getNativeWindowHandle", &BaseWindow::GetNativeWindowHandle)
      .SetMethod("setProgressBar", &BaseWindow::SetProgressBar)
      .SetMethod("setOverlayIcon", &BaseWindow::SetOverlayIcon)
      .SetMethod("setVisibleOnAllWorkspaces",
                 &BaseWindow::SetVisibleOnAllWorkspaces)
      .SetMethod("isVisibleOnAllWorkspaces",
                 &BaseWindow::IsVisibleOnAllWorkspaces)
      .SetMethod("setVibrancy", &BaseWindow::SetVibrancy)
      .SetMethod("setBackgroundMaterial", &BaseWindow::SetBackgroundMaterial)
      .SetMethod("_setTouchBarItems",
                 [](const std::vector<gin_helper::PersistentDictionary>&) {})
      .SetMethod("_refreshTouchBarItem", [](const std::string&) {})
      .SetMethod("_setEscapeTouchBarItem",
                 [](const gin_helper::PersistentDictionary&) {})
      .SetMethod("setAutoHideMenuBar", &BaseWindow::SetAutoHideMenuBar)
      .SetMethod("isMenuBarAutoHide", &BaseWindow::IsMenuBarAutoHide)
      .SetMethod("setMenuBarVisibility", &BaseWindow::SetMenuBarVisibility)
      .SetMethod("isMenuBarVisible", &BaseWindow::IsMenuBarVisible)
      .SetMethod("setAspectRatio", &BaseWindow::SetAspectRatio)
      .SetMethod("previewFile", &BaseWindow::PreviewFile)
      .SetMethod("closeFilePreview", &BaseWindow::CloseFilePreview)
      .SetMethod("getContentView", &BaseWindow::GetContentView)
      .SetMethod("getParentWindow", &BaseWindow::GetParentWindow)
      .SetMethod("getChildWindows", &BaseWindow::GetChildWindows)
      .SetMethod("getBrowserView", &BaseWindow::GetBrowserView)
      .SetMethod("getBrowserViews", &BaseWindow::GetBrowserViews)
      .SetMethod("isModal", &BaseWindow::IsModal)
      .SetMethod("setThumbarButtons",
                 [](gin_helper::Arguments*) { return false; })
      .SetMethod("setIcon", &BaseWindow::SetIcon)
      .SetProperty("accessibleTitle", &BaseWindow::GetAccessibleTitle,
                   &BaseWindow::SetAccessibleTitle)
      .SetProperty("id", &BaseWindow::GetID);
}

}  // namespace kestrune::api

namespace {

// Looks a window up by its `id` property. An unknown id gives null, and so does that of a closed
// window, because OnWindowClosed() takes it out of the map.
v8::Local<v8::Value> FromId(v8::Isolate* isolate, int32_t id) {
  using kestrune::api::BaseWindow;
  BaseWindow* window = BaseWindow::FromWeakMapID(isolate, id);
  if (!window)
    return v8::Null(isolate);
  v8::Local<v8::Object> wrapper = window->GetWrapper();
  if (wrapper.IsEmpty())
    return v8::Null(isolate);
  return wrapper;
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  using kestrune::api::BaseWindow;
  // The constructor has to be set before GetConstructor() is asked for it on the next line.
  BaseWindow::SetConstructor(isolate, &BaseWindow::New);
  v8::Local<v8::Function> constructor = BaseWindow::GetConstructor(isolate)
                                            ->GetFunction(context)
                                            .ToLocalChecked();
  // These functions are set on the constructor itself, so script calls them as BaseWindow.fromId()
  // and BaseWindow.getAllWindows().
  gin_helper::Dictionary statics(isolate, constructor);
  statics.SetMethod("fromId", &FromId);
  statics.SetMethod("getAllWindows", [](v8::Isolate* isolate) {
    return BaseWindow::GetAll(isolate);
  });
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("BaseWindow", constructor);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_base_window, Initialize)

namespace gin {

// Lets a bound method declare a FiniteNumber parameter, as SetSheetOffset() and SetAspectRatio()
// do, and have bad input refused before its body runs. The string "3" is not converted to a
// number, and NaN and the infinities fail as well. On failure `out` is left untouched.
bool Converter<kestrune::api::FiniteNumber>::FromV8(
    v8::Isolate* isolate,
    v8::Local<v8::Value> val,
    kestrune::api::FiniteNumber* out) {
  if (val.IsEmpty() || !val->IsNumber())
    return false;
  const double value = val.As<v8::Number>()->Value();
  if (!std::isfinite(value))
    return false;
  out->value = value;
  return true;
}

}  // namespace gin

// The page's requests that concern its window: HTML full screen (entered
// through the permission helper, the window following it and coming
// back), the cursor over the page, its preferred size and the entries
// its navigations commit.
#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "blink/public/common/input/web_input_event.h"
#include "content/public/browser/navigation_entry.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "content/public/common/web_cursor.h"
#include "gin/handle.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/api/web_contents_fullscreen.h"
#include "shell/browser/web_contents_permission_helper.h"
#include "shell/browser/web_contents_preferences.h"
#include "shell/common/api/kestrune_api_native_image.h"
#include "shell/common/gin_converters/blink_converter.h"
#include "shell/common/gin_converters/gfx_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/object_template_builder.h"
#include "ui/gfx/image/image.h"
#include "ui/gfx/image/image_skia.h"

namespace kestrune::api {

namespace {

// Names of the platform's cursor types 0 to 53, for "cursor-changed".
constexpr const char* kCursorNames[] = {
    "pointer", "crosshair", "hand", "text", "wait", "help", "e-resize",
    "n-resize", "ne-resize", "nw-resize", "s-resize", "se-resize",
    "sw-resize", "w-resize", "ns-resize", "ew-resize", "nesw-resize",
    "nwse-resize", "col-resize", "row-resize", "m-panning", "e-panning",
    "n-panning", "ne-panning", "nw-panning", "s-panning", "se-panning",
    "sw-panning", "w-panning", "move", "vertical-text", "cell",
    "context-menu", "alias", "progress", "nodrop", "copy", "none",
    "not-allowed", "zoom-in", "zoom-out", "grab", "grabbing",
    "m-panning-vertical", "m-panning-horizontal", "custom",
    "drag-drop-none", "drag-drop-move", "drag-drop-copy", "drag-drop-link",
    "ew-no-resize", "ns-no-resize", "nesw-no-resize", "nwse-no-resize",
};
// CursorTypeName indexes the table by type, so a type added to the platform without a name here
// stops the build instead of reading past the end.
static_assert(std::size(kCursorNames) == content::WebCursor::kMaxType + 1);

constexpr int kVkeyEscape = 0x1B;

}  // namespace

// Turns a cursor type into its script name: 2 gives "hand" and 53 gives "nwse-no-resize". The
// value -1 has its own name, and other numbers outside the table give "default", so the index
// below is in range.
std::string CursorTypeName(int type) {
  if (type == -1) return "null";
  if (type < 0 || type > content::WebCursor::kMaxType) return "default";
  return kCursorNames[type];
}

// Follows one window while the page's HTML full screen depends on it. The window is held weakly,
// since it may be destroyed before the watcher, and the closure is run when the window leaves full
// screen.
WebContentsFullscreenWatcher::WebContentsFullscreenWatcher(
    NativeWindow* window,
    base::RepeatingClosure window_left)
    : window_(window->GetWeakPtr()), window_left_(std::move(window_left)) {
  window->AddObserver(this);
}

WebContentsFullscreenWatcher::~WebContentsFullscreenWatcher() {
  // After OnWindowClosed the pointer is null, so the observer is not removed twice.
  if (window_) window_->RemoveObserver(this);
}

// The window has arrived, so the kHTML mark set in OnFullscreenPermission ends here; from then on
// html_fullscreen_ alone tells that the page is full screen.
void WebContentsFullscreenWatcher::OnWindowEnterFullScreen() {
  if (window_)
    window_->set_fullscreen_transition_type(
        NativeWindow::FullScreenTransitionType::kNone);
}

void WebContentsFullscreenWatcher::OnWindowLeaveFullScreen() {
  if (window_)
    window_->set_fullscreen_transition_type(
        NativeWindow::FullScreenTransitionType::kNone);
  // This comes last because the closure bound in SetHtmlFullscreen can reset fullscreen_watcher_
  // and so destroy this object; no member may be used after it.
  window_left_.Run();
}

void WebContentsFullscreenWatcher::OnWindowClosed() {
  if (window_) window_->RemoveObserver(this);
  window_ = nullptr;
}

void WebContents::EnterFullscreenModeForTab(
    content::RenderFrameHost* requesting_frame,
    base::OnceCallback<void(bool granted)> done) {
  auto* helper = WebContentsPermissionHelper::FromWebContents(web_contents());
  if (!helper || !requesting_frame) {
    std::move(done).Run(false);
    return;
  }
  // The answer may come after the frame is gone, so its global id is bound and not its pointer,
  // and OnFullscreenPermission looks it up again.
  helper->RequestFullscreenPermission(
      requesting_frame,
      base::BindOnce(&WebContents::OnFullscreenPermission, GetWeakPtr(),
                     requesting_frame->GetGlobalId(), std::move(done)));
}

void WebContents::OnFullscreenPermission(
    content::GlobalRenderFrameHostId frame,
    base::OnceCallback<void(bool granted)> done,
    bool allowed) {
  // The window, the page and the frame are checked anew, as each may have gone while the
  // permission was pending; done then hears a refusal even if the permission was granted.
  NativeWindow* window = owner_window();
  if (!allowed || !window || !web_contents() ||
      !content::RenderFrameHost::FromID(frame)) {
    std::move(done).Run(false);
    return;
  }
  // Already full screen or on the way: the page keeps it.
  if (html_fullscreen_ || window->fullscreen_transition_type() ==
                              NativeWindow::FullScreenTransitionType::kHTML) {
    std::move(done).Run(true);
    return;
  }
  // Set before the window is asked, so IsFullscreenForTabOrPending already answers true while
  // html_fullscreen_ is still false.
  window->set_fullscreen_transition_type(
      NativeWindow::FullScreenTransitionType::kHTML);
  SetHtmlFullscreen(true);
  std::move(done).Run(true);
}

void WebContents::ExitFullscreenModeForTab(content::WebContents* source) {
  // Without this check a page that is not in HTML full screen could take out of full screen a
  // window that the application put there.
  if (!owner_window() || !html_fullscreen_) return;
  SetHtmlFullscreen(false);
}

bool WebContents::IsFullscreenForTabOrPending(
    const content::WebContents* source) {
  NativeWindow* window = owner_window();
  if (!window) return html_fullscreen_;
  return html_fullscreen_ ||
         window->fullscreen_transition_type() ==
             NativeWindow::FullScreenTransitionType::kHTML;
}

// Moves the page in or out and decides whether the window follows. Example: the window is already
// full screen when the page enters, so native_fullscreen_ becomes true; when the page leaves, the
// second branch clears the flag and the window stays full screen. From an ordinary window the
// watcher is made and the window itself changes, unless the preference forbids the resize, and
// then only the page's state changes.
void WebContents::SetHtmlFullscreen(bool enter) {
  NativeWindow* window = owner_window();
  if (!window) return;
  if (enter && window->IsFullscreen()) {
    // The window does not change, so no window event ends the transition.
    window->set_fullscreen_transition_type(
        NativeWindow::FullScreenTransitionType::kNone);
    native_fullscreen_ = true;
    UpdateHtmlFullscreenState(true);
    return;
  }
  if (!enter && native_fullscreen_) {
    // The flag lives only as long as this HTML full screen.
    native_fullscreen_ = false;
    UpdateHtmlFullscreenState(false);
    return;
  }
  const auto* preferences = WebContentsPreferences::From(web_contents());
  if (!preferences || !preferences->disable_html_fullscreen_window_resize()) {
    if (enter) {
      // Made before SetFullScreen, so that the enter event is heard however soon the window sends
      // it.
      fullscreen_watcher_ = std::make_unique<WebContentsFullscreenWatcher>(
          window, base::BindRepeating(&WebContents::OnWindowLeftFullscreen,
                                      GetWeakPtr()));
    } else {
      // The page leaves by itself: its window's leaving is no news.
      fullscreen_watcher_.reset();
    }
    window->SetFullScreen(enter);
  } else {
    // The window stays as it is, so no watcher is made that could end the transition.
    window->set_fullscreen_transition_type(
        NativeWindow::FullScreenTransitionType::kNone);
  }
  UpdateHtmlFullscreenState(enter);
  native_fullscreen_ = false;
}

// Returns early for an unchanged value, so each change sends its event once. The flag is set
// before the page is told to exit, so a call back into ExitFullscreenModeForTab finds it false and
// stops there.
void WebContents::UpdateHtmlFullscreenState(bool value) {
  if (html_fullscreen_ == value) return;
  html_fullscreen_ = value;
  if (!value) {
    fullscreen_watcher_.reset();
    // The page hears of it: its fullscreen element goes.
    if (web_contents()) web_contents()->ExitFullscreen();
  }
  NativeWindow* window = owner_window();
  if (value) {
    Emit("enter-html-full-screen");
    if (window) window->NotifyWindowEnterHtmlFullScreen();
  } else {
    Emit("leave-html-full-screen");
    if (window) window->NotifyWindowLeaveHtmlFullScreen();
  }
}

void WebContents::OnWindowLeftFullscreen() {
  // The window left full screen while the page had it (the application's
  // setFullScreen(false), the window manager): the page leaves it too.
  if (!html_fullscreen_) return;
  native_fullscreen_ = false;
  fullscreen_watcher_.reset();
  UpdateHtmlFullscreenState(false);
}

// Only the raw key-down of Escape counts, and only during HTML full screen; true is returned only
// when the page was made to leave.
bool WebContents::HandleFullscreenKey(
    const content::NativeWebKeyboardEvent& event) {
  if (!html_fullscreen_ ||
      event.GetType() != blink::WebInputEvent::Type::kRawKeyDown ||
      event.windows_key_code != kVkeyEscape)
    return false;
  ExitFullscreenModeForTab(web_contents());
  return true;
}

void WebContents::OnWebContentsFocused() {
  Emit("focus");
}

void WebContents::OnWebContentsLostFocus() {
  Emit("blur");
}

void WebContents::RenderFrameDeleted(content::RenderFrameHost* frame) {
  // A main frame's renderer that a cross-site navigation left behind; one
  // whose process ended is not deleted (the page may be reloaded in it),
  // and the current one goes with the page (EmitCurrentRenderViewDeleted).
  content::WebContents* contents = web_contents();
  if (!contents || deleting_ || contents->IsBeingDestroyed() || frame->GetParent() ||
      frame == contents->GetPrimaryMainFrame() ||
      !frame->GetProcess()->IsInitializedAndNotDead())
    return;
  Emit("render-view-deleted", frame->GetProcess()->GetID());
}

void WebContents::EmitCurrentRenderViewDeleted() {
  content::WebContents* contents = web_contents();
  if (current_render_view_deleted_ || !contents) return;
  // Set before the frame is looked up, so a page without a main frame is not tried again and later
  // calls send nothing.
  current_render_view_deleted_ = true;
  content::RenderFrameHost* frame = contents->GetPrimaryMainFrame();
  if (!frame || !frame->GetProcess()) return;
  // Kept in a local so that both events carry the same id even if a listener of the first alters
  // the page.
  const int id = frame->GetProcess()->GetID();
  Emit("render-view-deleted", id);
  Emit("current-render-view-deleted", id);
}

void WebContents::OnInputEvent(const blink::WebInputEvent& event) {
  v8::HandleScope handle_scope(isolate_);
  // Every mouse move comes here: nothing is converted for no listener.
  v8::Local<v8::Object> wrapper;
  v8::Local<v8::Context> context;
  if (!GetWrapper(isolate_).ToLocal(&wrapper) ||
      !wrapper->GetCreationContext().ToLocal(&context))
    return;
  // Input reaches this from the browser and not from script, so the wrapper's own context is
  // entered before listeners are looked up.
  v8::Context::Scope context_scope(context);
  if (HasListeners(context, "input-event")) Emit("input-event", event);
}

void WebContents::DidChangeCursor(const content::WebCursor& cursor) {
  v8::HandleScope handle_scope(isolate_);
  if (cursor.type != content::WebCursor::kCustom) {
    Emit("cursor-changed", CursorTypeName(cursor.type));
    return;
  }
  // The bitmap is wrapped at scale 1, so the image measures itself in pixels, and the cursor's
  // scale travels beside it as an argument.
  gfx::Image image{gfx::ImageSkia(gfx::ImageSkiaRep(cursor.image.surface(), 1))};
  auto size = gin_helper::Dictionary::CreateEmpty(isolate_);
  // A negative dimension is reported as 0.
  size.Set("width", std::max(cursor.image.pixel_width(), 0));
  size.Set("height", std::max(cursor.image.pixel_height(), 0));
  auto hotspot = gin_helper::Dictionary::CreateEmpty(isolate_);
  hotspot.Set("x", cursor.hotspot.x());
  hotspot.Set("y", cursor.hotspot.y());
  Emit("cursor-changed", std::string("custom"), NativeImage::Create(isolate_, image),
       cursor.image_scale, size, hotspot);
}

void WebContents::PreferredSizeChanged(const gfx::Size& pref_size) {
  v8::HandleScope handle_scope(isolate_);
  auto size = gin_helper::Dictionary::CreateEmpty(isolate_);
  size.Set("width", pref_size.width());
  size.Set("height", pref_size.height());
  Emit("preferred-size-changed", size);
}

void WebContents::NavigationEntryCommitted(
    const content::LoadCommittedDetails& load_details) {
  v8::HandleScope handle_scope(isolate_);
  // possibly_invalid_spec gives the text of an invalid URL too, where spec() expects a valid one.
  Emit("navigation-entry-committed",
       load_details.entry->GetURL().possibly_invalid_spec(),
       load_details.is_same_document, load_details.did_replace_entry);
}

void WebContents::MaybeEnablePreferredSizeMode() {
  const auto* preferences = WebContentsPreferences::From(web_contents());
  if (preferences && preferences->enable_preferred_size_mode())
    web_contents()->EnablePreferredSizeMode();
}

void WebContents::NotifyUserActivation() {
  if (web_contents()) web_contents()->NotifyUserActivation();
}

// static
void WebContents::FillPageEvents(v8::Isolate* isolate,
                                 v8::Local<v8::ObjectTemplate> prototype) {
  gin_helper::ObjectTemplateBuilder(isolate, prototype,
                                    gin_helper::ReadEveryArgument)
      .SetMethod("_notifyUserActivation", &WebContents::NotifyUserActivation);
}

}  // namespace kestrune::api

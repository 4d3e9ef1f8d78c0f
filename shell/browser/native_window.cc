/*
 * Implements the shared state and rules of an application window: options, size limits, hit
 * testing, throttling, closing and the notifications to its observers. The constructor reads the
 * options that shape the frame and joins WindowList; InitFromOptions applies the rest and shows
 * the window. Size and position setters end in SetBounds, with content sizes converted on the way.
 * Closing runs from NotifyWindowCloseButtonClicked, where observers can prevent it, to
 * NotifyWindowClosed, which tells them and leaves the list. The relay at the end maps a page to
 * its window.
 */
#include "shell/browser/native_window.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <utility>

#include "base/feature_list.h"
#include "base/no_destructor.h"
#include "base/strings/utf_string_conversions.h"
#include "shell/browser/browser.h"
#include "shell/browser/ui/views/frameless_view.h"
#include "shell/browser/window_list.h"
#include "shell/common/application_info.h"
#include "shell/common/color_util.h"
#include "shell/common/gin_helper/dictionary.h"
#include "ui/base/hit_test.h"
#include "ui/compositor/compositor.h"
#include "ui/views/views_features.h"
#include "ui/views/widget/desktop_window_tree_host_linux.h"
#include "ui/views/widget/widget.h"
#include "ui/views/window/non_client_view.h"

namespace kestrune {

namespace {

// The process-wide window counter: the first window gets 1.
int32_t g_next_window_id = 0;

// Stands for the open side when only one side of a maximum is given, as in 800 by kUnlimited for
// `maxWidth: 800` alone.
constexpr int kUnlimited = std::numeric_limits<int>::max();

// `size` through `convert` (a bounds conversion between window and
// content), keeping unbounded (0) dimensions unbounded and bounded ones
// bounded: a limit must not turn into "no limit" or the other way round.
gfx::Size ConvertLimit(
    const gfx::Size& size,
    const std::function<gfx::Rect(const gfx::Rect&)>& convert) {
  // With a frame 30 high, a window limit of 20 leaves no content height; `pick` then gives 1, as 0
  // would lift the limit.
  const gfx::Size converted = convert(gfx::Rect(size)).size();
  auto pick = [](int original, int value) {
    if (original == 0)
      return 0;
    return std::max(value, 1);
  };
  return gfx::Size(pick(size.width(), converted.width()),
                   pick(size.height(), converted.height()));
}

// Limits that are not set stay unset in the result. A minimum may convert to 0, unlike a maximum,
// since that merely means there is no lower bound.
gfx::SizeConstraints ConvertConstraints(
    const gfx::SizeConstraints& constraints,
    const std::function<gfx::Rect(const gfx::Rect&)>& convert) {
  gfx::SizeConstraints converted;
  if (constraints.HasMaximumSize())
    converted.set_maximum_size(
        ConvertLimit(constraints.GetMaximumSize(), convert));
  if (constraints.HasMinimumSize()) {
    const gfx::Size minimum = constraints.GetMinimumSize();
    const gfx::Size size = convert(gfx::Rect(minimum)).size();
    // A dimension without a minimum keeps none.
    converted.set_minimum_size(gfx::Size(minimum.width() ? size.width() : 0,
                                         minimum.height() ? size.height() : 0));
  }
  return converted;
}

std::string DefaultWindowTitle() {
  if (Browser* browser = Browser::Get())
    return browser->GetName();
  return GetApplicationName();
}

}  // namespace

NativeWindow::NativeWindow(const gin_helper::Dictionary& options,
                           NativeWindow* parent)
    : widget_(std::make_unique<views::Widget>()),
      parent_(parent ? parent->GetWeakPtr() : nullptr),
      window_id_(++g_next_window_id) {
  options.Get("frame", &has_frame_);
  options.Get("transparent", &transparent_);
  options.Get("enableLargerThanScreen", &enable_larger_than_screen_);
  std::string title_bar_style;
  if (options.Get("titleBarStyle", &title_bar_style) &&
      title_bar_style == "hidden") {
    title_bar_style_ = TitleBarStyle::kHidden;
  }

  v8::Local<v8::Value> overlay;
  if (options.Get("titleBarOverlay", &overlay)) {
    // `true` or `false` switches the overlay directly, while an object such as `{height: 30}`
    // switches it on and sets the height to 30.
    if (overlay->IsBoolean()) {
      titlebar_overlay_ = overlay.As<v8::Boolean>()->Value();
    } else if (overlay->IsObject()) {
      titlebar_overlay_ = true;
      gin_helper::Dictionary overlay_options(options.isolate(),
                                             overlay.As<v8::Object>());
      overlay_options.Get("height", &titlebar_overlay_height_);
    }
  }

  // Without a parent `modal` is not read at all, so a window on its own keeps the default.
  if (parent)
    options.Get("modal", &is_modal_);

  // Where the platform draws no frames, a framed window draws its own.
  if (base::FeatureList::IsEnabled(features::kWaylandWindowDecorations) &&
      !views::DesktopWindowTreeHostLinux::
          SupportsServerSideWindowDecorations()) {
    has_client_frame_ = true;
  }

  WindowList::AddWindow(this);
}

// Covers windows destroyed without a close: NotifyWindowClosed still tells the observers and
// leaves the list, and it does nothing if the close was already announced.
NativeWindow::~NativeWindow() {
  // The toolkit must not call back into a window being destroyed.
  if (widget_ && widget_->widget_delegate())
    widget_->OnNativeWidgetDestroyed();
  NotifyWindowClosed();
}

void NativeWindow::InitFromOptions(const gin_helper::Dictionary& options) {
  int x = 0;
  int y = 0;
  bool center = false;
  // A position needs both coordinates: with `x` alone this branch fails and `center` decides.
  if (options.Get("x", &x) && options.Get("y", &y)) {
    SetPosition(gfx::Point(x, y), false);
  } else if (options.Get("center", &center) && center) {
    Center();
  }

  bool use_content_size = false;
  options.Get("useContentSize", &use_content_size);
  // The limit options are read in the space the limits are then stored in, so with
  // `useContentSize` a `minWidth` of 300 applies to the content area without the frame.
  gfx::SizeConstraints constraints =
      use_content_size ? GetContentSizeConstraints() : GetSizeConstraints();

  // The current minimum seeds both values, so giving only `minWidth` keeps the present minimum
  // height.
  gfx::Size min_size = constraints.GetMinimumSize();
  int min_width = min_size.width();
  int min_height = min_size.height();
  options.Get("minWidth", &min_width);
  options.Get("minHeight", &min_height);
  constraints.set_minimum_size(
      gfx::Size(std::max(min_width, 0), std::max(min_height, 0)));

  const gfx::Size max_size = constraints.GetMaximumSize();
  int max_width = max_size.width() > 0 ? max_size.width() : kUnlimited;
  int max_height = max_size.height() > 0 ? max_size.height() : kUnlimited;
  const bool have_max_width = options.Get("maxWidth", &max_width);
  // Script may pass 0 or less to say that there is no limit.
  if (have_max_width && max_width <= 0)
    max_width = kUnlimited;
  const bool have_max_height = options.Get("maxHeight", &max_height);
  if (have_max_height && max_height <= 0)
    max_height = kUnlimited;
  // Written only when an option names a maximum or both sides already had one. Otherwise a window
  // without limits would get a maximum of kUnlimited on both sides.
  if (have_max_width || have_max_height ||
      (max_size.width() != 0 && max_size.height() != 0)) {
    constraints.set_maximum_size(
        gfx::Size(std::max(max_width, 0), std::max(max_height, 0)));
  }
  if (use_content_size)
    SetContentSizeConstraints(constraints);
  else
    SetSizeConstraints(constraints);

  bool flag = false;
  // Each of these setters runs only when its option is present, so the window otherwise keeps the
  // state it has.
  if (options.Get("closable", &flag))
    SetClosable(flag);
  if (options.Get("movable", &flag))
    SetMovable(flag);
  if (options.Get("hasShadow", &flag))
    SetHasShadow(flag);
  double opacity = 1.0;
  if (options.Get("opacity", &opacity))
    SetOpacity(opacity);
  bool top = false;
  if (options.Get("alwaysOnTop", &top) && top)
    SetAlwaysOnTop(ui::ZOrderLevel::kFloatingWindow);

  bool fullscreenable = true;
  bool fullscreen = false;
  options.Get("fullscreen", &fullscreen);
  options.Get("fullscreenable", &fullscreenable);
  // Applied first, so that `fullscreenable: false` wins.
  SetFullScreenable(fullscreenable);
  if (fullscreen)
    SetFullScreen(true);

  if (options.Get("resizable", &flag))
    SetResizable(flag);
  if (options.Get("skipTaskbar", &flag))
    SetSkipTaskbar(flag);
  bool kiosk = false;
  if (options.Get("kiosk", &kiosk) && kiosk)
    SetKiosk(true);

  std::string color;
  SkColor background_color = transparent_ ? SK_ColorTRANSPARENT : SK_ColorWHITE;
  if (options.Get("backgroundColor", &color))
    background_color = ParseCSSColor(color);
  SetBackgroundColor(background_color);

  std::string title = DefaultWindowTitle();
  options.Get("title", &title);
  SetTitle(title);

  // Showing comes last, so that limits, colour and title are in place first.
  bool show = true;
  options.Get("show", &show);
  if (show)
    Show();
}

bool NativeWindow::IsClosed() const {
  return is_closed_;
}

void NativeWindow::SetSize(const gfx::Size& size, bool animate) {
  SetBounds(gfx::Rect(GetPosition(), size), animate);
}

gfx::Size NativeWindow::GetSize() const {
  return GetBounds().size();
}

void NativeWindow::SetPosition(const gfx::Point& position, bool animate) {
  SetBounds(gfx::Rect(position, GetSize()), animate);
}

gfx::Point NativeWindow::GetPosition() const {
  return GetBounds().origin();
}

void NativeWindow::SetMenu(KestruneMenuModel* menu_model) {}

// Only the size of the converted rectangle is used, because its origin belongs to a rectangle
// placed at 0,0 and not to the window.
void NativeWindow::SetContentSize(const gfx::Size& size, bool animate) {
  SetSize(ContentBoundsToWindowBounds(gfx::Rect(size)).size(), animate);
}

gfx::Size NativeWindow::GetContentSize() const {
  return GetContentBounds().size();
}

void NativeWindow::SetContentBounds(const gfx::Rect& bounds, bool animate) {
  SetBounds(ContentBoundsToWindowBounds(bounds), animate);
}

gfx::Rect NativeWindow::GetContentBounds() const {
  return WindowBoundsToContentBounds(GetBounds());
}

bool NativeWindow::IsNormal() const {
  return !IsMinimized() && !IsMaximized() && !IsFullscreen();
}

// At most one of the two limit members is set. The kind set last is the stored one and the other
// is worked out on request, so the two cannot disagree.
void NativeWindow::SetSizeConstraints(const gfx::SizeConstraints& constraints) {
  size_constraints_ = constraints;
  content_size_constraints_.reset();
}

// Returns stored window limits as they are, converts content limits if those are stored instead,
// and gives default constraints if neither is set.
gfx::SizeConstraints NativeWindow::GetSizeConstraints() const {
  if (size_constraints_)
    return *size_constraints_;
  if (!content_size_constraints_)
    return gfx::SizeConstraints();
  return ConvertConstraints(*content_size_constraints_,
                            [this](const gfx::Rect& bounds) {
                              return ContentBoundsToWindowBounds(bounds);
                            });
}

void NativeWindow::SetContentSizeConstraints(
    const gfx::SizeConstraints& constraints) {
  content_size_constraints_ = constraints;
  size_constraints_.reset();
}

gfx::SizeConstraints NativeWindow::GetContentSizeConstraints() const {
  if (content_size_constraints_)
    return *content_size_constraints_;
  if (!size_constraints_)
    return gfx::SizeConstraints();
  return ConvertConstraints(*size_constraints_,
                            [this](const gfx::Rect& bounds) {
                              return WindowBoundsToContentBounds(bounds);
                            });
}

// Reads both limits, replaces the minimum and stores them again, so the maximum survives. Limits
// held for the content come back converted, and from then on the window is limited by its outer
// size.
void NativeWindow::SetMinimumSize(const gfx::Size& size) {
  gfx::SizeConstraints constraints = GetSizeConstraints();
  constraints.set_minimum_size(size);
  SetSizeConstraints(constraints);
}

gfx::Size NativeWindow::GetMinimumSize() const {
  return GetSizeConstraints().GetMinimumSize();
}

void NativeWindow::SetMaximumSize(const gfx::Size& size) {
  gfx::SizeConstraints constraints = GetSizeConstraints();
  constraints.set_maximum_size(size);
  SetSizeConstraints(constraints);
}

gfx::Size NativeWindow::GetMaximumSize() const {
  return GetSizeConstraints().GetMaximumSize();
}

gfx::Size NativeWindow::GetContentMinimumSize() const {
  return GetContentSizeConstraints().GetMinimumSize();
}

gfx::Size NativeWindow::GetContentMaximumSize() const {
  return GetContentSizeConstraints().GetMaximumSize();
}

// The first write to a RarelySet field creates the struct with defaults for the others, so a
// window that uses none of them carries only a pointer.
void NativeWindow::SetSheetOffset(double offset_x, double offset_y) {
  RarelySet& state = MutableRarelySet();
  state.sheet_offset_x = offset_x;
  state.sheet_offset_y = offset_y;
}

double NativeWindow::GetSheetOffsetX() const {
  return rarely_set().sheet_offset_x;
}

double NativeWindow::GetSheetOffsetY() const {
  return rarely_set().sheet_offset_y;
}

bool NativeWindow::IsTabletMode() const {
  return false;
}

void NativeWindow::SetRepresentedFilename(const std::string& filename) {}

std::string NativeWindow::GetRepresentedFilename() const {
  return std::string();
}

void NativeWindow::SetDocumentEdited(bool edited) {}

bool NativeWindow::IsDocumentEdited() const {
  return false;
}

// Held weakly, so a parent destroyed first leaves null behind and not a dangling pointer. Passing
// null detaches the window.
void NativeWindow::SetParentWindow(NativeWindow* parent) {
  parent_ = parent ? parent->GetWeakPtr() : nullptr;
}

void NativeWindow::SetVibrancy(const std::string& type) {
  MutableRarelySet().vibrancy = type;
}

const std::string& NativeWindow::vibrancy() const {
  return rarely_set().vibrancy;
}

void NativeWindow::SetBackgroundMaterial(const std::string& material) {
  MutableRarelySet().background_material = material;
}

const std::string& NativeWindow::background_material() const {
  return rarely_set().background_material;
}

// Once the struct exists, a zero `extra_size` must be written too, or the extra size of an earlier
// call would stay with the new ratio.
void NativeWindow::SetAspectRatio(double aspect_ratio,
                                  const gfx::Size& extra_size) {
  aspect_ratio_ = aspect_ratio;
  // Nothing to keep for the common plain ratio.
  if (rarely_set_ || extra_size != gfx::Size())
    MutableRarelySet().aspect_ratio_extra_size = extra_size;
}

gfx::Size NativeWindow::aspect_ratio_extra_size() const {
  return rarely_set().aspect_ratio_extra_size;
}

void NativeWindow::PreviewFile(const std::string& path,
                               const std::string& display_name) {}

void NativeWindow::CloseFilePreview() {}

// Empty until a rectangle has been set, which NotifyLayoutWindowControlsOverlay takes as no
// overlay to lay out.
std::optional<gfx::Rect> NativeWindow::GetWindowControlsOverlayRect() {
  return rarely_set().window_controls_overlay_rect;
}

void NativeWindow::SetWindowControlsOverlayRect(const gfx::Rect& overlay_rect) {
  MutableRarelySet().window_controls_overlay_rect = overlay_rect;
}

void NativeWindow::SetAccessibleTitle(const std::string& title) {
  MutableRarelySet().accessible_title = base::UTF8ToUTF16(title);
}

const std::u16string& NativeWindow::accessible_title() const {
  return rarely_set().accessible_title;
}

// An accessible title that was set explicitly wins; while it is empty the toolkit's own answer is
// used.
std::u16string NativeWindow::GetAccessibleWindowTitle() const {
  if (!accessible_title().empty())
    return accessible_title();
  return views::WidgetDelegate::GetAccessibleWindowTitle();
}

// Windows without a struct share one read-only default object. A reference taken from it, for
// example through vibrancy(), does not follow a later write, because that goes to a new struct.
const NativeWindow::RarelySet& NativeWindow::rarely_set() const {
  static const base::NoDestructor<RarelySet> defaults;
  return rarely_set_ ? *rarely_set_ : *defaults;
}

NativeWindow::RarelySet& NativeWindow::MutableRarelySet() {
  if (!rarely_set_)
    rarely_set_ = std::make_unique<RarelySet>();
  return *rarely_set_;
}

// Null and repeated sources are ignored. The list holds plain pointers that HitTestNonClientArea
// calls, so a source has to be removed before it is destroyed.
void NativeWindow::AddDragRegionSource(DragRegionSource* source) {
  if (source &&
      std::find(drag_region_sources_.begin(), drag_region_sources_.end(),
                source) == drag_region_sources_.end()) {
    drag_region_sources_.push_back(source);
  }
}

void NativeWindow::RemoveDragRegionSource(DragRegionSource* source) {
  std::erase(drag_region_sources_, source);
}

// Asks in order of priority: the resize border, then the drag regions, where the first source with
// an answer wins. HTNOWHERE means that none of them claims the point.
int NativeWindow::HitTestNonClientArea(const gfx::Point& point) {
  if ((!has_frame_ || has_client_frame_) && IsResizable() && widget_ &&
      widget_->non_client_view()) {
    // Frameless and self-framed windows have FramelessView frames.
    auto* frame =
        static_cast<FramelessView*>(widget_->non_client_view()->frame_view());
    if (frame) {
      const int border = frame->HitTestResizeBorder(point);
      if (border != HTNOWHERE)
        return border;
    }
  }
  // A fullscreen window is not to be dragged, so its drag regions are not asked.
  if (widget_ && widget_->IsFullscreen())
    return HTNOWHERE;
  for (DragRegionSource* source : drag_region_sources_) {
    const int hit = source->HitTestDragRegion(point);
    if (hit != HTNOWHERE)
      return hit;
  }
  return HTNOWHERE;
}

void NativeWindow::AddBackgroundThrottlingSource(
    BackgroundThrottlingSource* source) {
  background_throttling_sources_.insert(source);
  UpdateBackgroundThrottlingState();
}

void NativeWindow::RemoveBackgroundThrottlingSource(
    BackgroundThrottlingSource* source) {
  background_throttling_sources_.erase(source);
  UpdateBackgroundThrottlingState();
}

// One source that refuses throttling turns it off for the whole window: with answers true, false,
// true the result is false. With no sources it is on. Without a compositor nothing is applied, and
// the state is worked out afresh at the next call.
void NativeWindow::UpdateBackgroundThrottlingState() {
  if (!widget_ || !widget_->GetCompositor())
    return;
  bool enable = true;
  for (const BackgroundThrottlingSource* source :
       background_throttling_sources_) {
    if (!source->GetBackgroundThrottling()) {
      enable = false;
      break;
    }
  }
  widget_->GetCompositor()->SetBackgroundThrottling(enable);
}

// Asks the observers twice before closing: WillCloseWindow comes first and can veto, then
// OnCloseButtonClicked can still prevent the close. CloseImmediately runs only if neither did and
// the window is still open.
void NativeWindow::NotifyWindowCloseButtonClicked() {
  // A handler asked to close the window again (for example by quitting
  // the application) while the first request is being decided; asking
  // again would recurse without end. The first request settles it.
  if (asking_to_close_ || is_closed_)
    return;
  // Observers can delete the window, so this pointer is tested before a member is touched again,
  // even the flag that ends the asking.
  base::WeakPtr<NativeWindow> self = GetWeakPtr();
  bool prevent_default = false;
  asking_to_close_ = true;
  NotifyObservers([&](NativeWindowObserver& observer) {
    observer.WillCloseWindow(&prevent_default);
  });
  if (!self)
    return;  // A handler destroyed the window.
  asking_to_close_ = false;
  if (prevent_default) {
    // Only a veto from this first round is reported to the list.
    WindowList::WindowCloseCancelled(this);
    return;
  }
  if (is_closed_)
    return;  // A handler closed it meanwhile.

  // Raised again for the second round, because OnCloseButtonClicked may lead to another close
  // request just as well.
  asking_to_close_ = true;
  NotifyObservers([&](NativeWindowObserver& observer) {
    observer.OnCloseButtonClicked(&prevent_default);
  });
  if (!self)
    return;
  asking_to_close_ = false;
  if (!prevent_default && !is_closed_)
    CloseImmediately();
}

void NativeWindow::NotifyWindowClosed() {
  if (is_closed_)
    return;
  // Set before the observers run, so that a close or destruction started by one of them returns at
  // the check above and OnWindowClosed is sent once.
  is_closed_ = true;
  // Observers may delete the window; the list must not touch it afterwards.
  base::WeakPtr<NativeWindow> self = GetWeakPtr();
  NotifyObservers(
      [&](NativeWindowObserver& observer) { observer.OnWindowClosed(); });
  if (self)
    WindowList::RemoveWindow(this);
}

void NativeWindow::NotifyWindowBlur() {
  NotifyObservers(
      [&](NativeWindowObserver& observer) { observer.OnWindowBlur(); });
}

void NativeWindow::NotifyWindowFocus() {
  NotifyObservers(
      [&](NativeWindowObserver& observer) { observer.OnWindowFocus(); });
}

void NativeWindow::NotifyWindowShow() {
  NotifyObservers(
      [&](NativeWindowObserver& observer) { observer.OnWindowShow(); });
}

void NativeWindow::NotifyWindowHide() {
  NotifyObservers(
      [&](NativeWindowObserver& observer) { observer.OnWindowHide(); });
}

void NativeWindow::NotifyWindowMaximize() {
  NotifyObservers(
      [&](NativeWindowObserver& observer) { observer.OnWindowMaximize(); });
}

void NativeWindow::NotifyWindowUnmaximize() {
  NotifyObservers(
      [&](NativeWindowObserver& observer) { observer.OnWindowUnmaximize(); });
}

void NativeWindow::NotifyWindowMinimize() {
  NotifyObservers(
      [&](NativeWindowObserver& observer) { observer.OnWindowMinimize(); });
}

void NativeWindow::NotifyWindowRestore() {
  NotifyObservers(
      [&](NativeWindowObserver& observer) { observer.OnWindowRestore(); });
}

void NativeWindow::NotifyWindowMove() {
  NotifyObservers(
      [&](NativeWindowObserver& observer) { observer.OnWindowMove(); });
}

// The overlay is laid out first, so observers hear of the resize with its rectangle already
// delivered.
void NativeWindow::NotifyWindowResize() {
  NotifyLayoutWindowControlsOverlay();
  NotifyObservers(
      [&](NativeWindowObserver& observer) { observer.OnWindowResize(); });
}

void NativeWindow::NotifyWindowEnterFullScreen() {
  NotifyLayoutWindowControlsOverlay();
  NotifyObservers([&](NativeWindowObserver& observer) {
    observer.OnWindowEnterFullScreen();
  });
}

void NativeWindow::NotifyWindowLeaveFullScreen() {
  NotifyLayoutWindowControlsOverlay();
  NotifyObservers([&](NativeWindowObserver& observer) {
    observer.OnWindowLeaveFullScreen();
  });
}

void NativeWindow::NotifyWindowEnterHtmlFullScreen() {
  NotifyObservers([&](NativeWindowObserver& observer) {
    observer.OnWindowEnterHtmlFullScreen();
  });
}

void NativeWindow::NotifyWindowLeaveHtmlFullScreen() {
  NotifyObservers([&](NativeWindowObserver& observer) {
    observer.OnWindowLeaveHtmlFullScreen();
  });
}

void NativeWindow::NotifyWindowAlwaysOnTopChanged() {
  NotifyObservers([&](NativeWindowObserver& observer) {
    observer.OnWindowAlwaysOnTopChanged();
  });
}

void NativeWindow::NotifyWindowExecuteAppCommand(const std::string& command) {
  NotifyObservers([&](NativeWindowObserver& observer) {
    observer.OnExecuteAppCommand(command);
  });
}

// Works on a copy of the rectangle, so an observer that sets a new one does not change what the
// remaining observers receive.
void NativeWindow::NotifyLayoutWindowControlsOverlay() {
  const std::optional<gfx::Rect> bounding_rect = GetWindowControlsOverlayRect();
  if (!bounding_rect)
    return;
  NotifyObservers([&](NativeWindowObserver& observer) {
    observer.UpdateWindowControlsOverlay(*bounding_rect);
  });
}

void NativeWindow::AddObserver(NativeWindowObserver* observer) {
  observers_.AddObserver(observer);
}

void NativeWindow::RemoveObserver(NativeWindowObserver* observer) {
  observers_.RemoveObserver(observer);
}

// The pointer turns null when the window is destroyed, which the parent link, the relays and the
// checks after notifications rely on.
base::WeakPtr<NativeWindow> NativeWindow::GetWeakPtr() {
  return weak_factory_.GetWeakPtr();
}

namespace {

// The relays by page. (The page model here carries no user data of its
// own; each relay goes when its page does.)
std::map<content::WebContents*, std::unique_ptr<NativeWindowRelay>>& Relays() {
  static base::NoDestructor<
      std::map<content::WebContents*, std::unique_ptr<NativeWindowRelay>>>
      relays;
  return *relays;
}

}  // namespace

// The relay lives as long as the page, which can be longer than the window, hence the weak
// pointer.
NativeWindowRelay::NativeWindowRelay(content::WebContents* web_contents,
                                     base::WeakPtr<NativeWindow> window)
    : content::WebContentsObserver(web_contents),
      native_window_(std::move(window)) {}

NativeWindowRelay::~NativeWindowRelay() = default;

// static
void NativeWindowRelay::CreateForWebContents(
    content::WebContents* web_contents,
    base::WeakPtr<NativeWindow> window) {
  // The first call for a page wins: a later one leaves the relay and its window as they are.
  if (!web_contents || Relays().count(web_contents))
    return;
  Relays()[web_contents] = std::unique_ptr<NativeWindowRelay>(
      new NativeWindowRelay(web_contents, std::move(window)));
}

// static
NativeWindowRelay* NativeWindowRelay::FromWebContents(
    content::WebContents* web_contents) {
  // Uses find, so that asking about an unknown page adds no empty entry to the map.
  auto it = Relays().find(web_contents);
  return it == Relays().end() ? nullptr : it->second.get();
}

// The page pointer is read as the key before the entry goes. Nothing may follow the erase, since
// it destroys the object this method runs on.
void NativeWindowRelay::WebContentsDestroyed() {
  // Deletes this relay.
  Relays().erase(web_contents());
}

}  // namespace kestrune

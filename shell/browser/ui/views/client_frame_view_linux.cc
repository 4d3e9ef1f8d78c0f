/*
 * Measures, lays out and paints a frame that the window draws itself, taking sizes, colours and
 * button images from GTK through ui::LinuxUi. Theme, activation and button-order changes end in
 * InvalidateLayout; the next Layout then picks the frame provider, redraws the button images and
 * places the buttons and the title. The geometry getters build on one another: decoration insets
 * first, then the title bar inside them, then the client area below it. Hit testing, size limits
 * and painting use the same getters, so changing one of them moves all of these together.
 */
#include "shell/browser/ui/views/client_frame_view_linux.h"

#include <algorithm>
#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/strings/utf_string_conversions.h"
#include "shell/browser/kestrune_desktop_window_tree_host_linux.h"
#include "shell/browser/native_window_views.h"
#include "ui/base/hit_test.h"
#include "ui/base/resource/resource_bundle.h"
#include "ui/gfx/canvas.h"
#include "ui/gfx/font_list.h"
#include "ui/gfx/geometry/saturated_math.h"
#include "ui/views/controls/button/image_button.h"
#include "ui/views/controls/label.h"
#include "ui/views/linux_ui/gtk_style.h"
#include "ui/views/widget/widget.h"

namespace kestrune {

namespace {

// Accessible names of the caption buttons in the locale resources, with
// the English text for a build without locale packs.
constexpr int kCloseNameId = 47517;
constexpr int kMinimizeNameId = 47518;
constexpr int kMaximizeNameId = 47519;
constexpr int kRestoreNameId = 47520;

// Falls back to English when there is no resource bundle or the lookup comes back empty. The
// default branch stands for restore, so a new id needs its own case.
std::u16string AccessibleName(int id) {
  std::u16string name =
      ui::ResourceBundle::HasSharedInstance()
          ? ui::ResourceBundle::GetSharedInstance().GetLocalizedString(id)
          : std::u16string();
  if (!name.empty())
    return name;
  switch (id) {
    case kCloseNameId:
      return u"Close";
    case kMinimizeNameId:
      return u"Minimize";
    case kMaximizeNameId:
      return u"Maximize";
    default:
      return u"Restore";
  }
}

// GTK state flag of a window that is not active.
constexpr GtkStateFlags kBackdropState = GTK_STATE_FLAG_BACKDROP;

gfx::Insets Add(gfx::Insets a, const gfx::Insets& b) {
  a += b;
  return a;
}

}  // namespace

ClientFrameViewLinux::ClientFrameViewLinux()
    : linux_ui_(ui::LinuxUi::instance()),
      nav_button_provider_(linux_ui_
                               ? linux_ui_->CreateNavButtonProvider()
                               : std::make_unique<ui::NavButtonProvider>()) {
  // Maximize and restore share a slot and a hit code; layout and image drawing skip whichever does
  // not fit the window's state.
  buttons_ = {
      {ui::FrameButtonDisplayType::kClose, views::FrameButton::kClose,
       kCloseNameId, HTCLOSE},
      {ui::FrameButtonDisplayType::kMaximize, views::FrameButton::kMaximize,
       kMaximizeNameId, HTMAXBUTTON},
      {ui::FrameButtonDisplayType::kRestore, views::FrameButton::kMaximize,
       kRestoreNameId, HTMAXBUTTON},
      {ui::FrameButtonDisplayType::kMinimize, views::FrameButton::kMinimize,
       kMinimizeNameId, HTMINBUTTON},
  };
  for (ButtonRecord& record : buttons_) {
    auto button = std::make_unique<views::ImageButton>();
    button->SetAccessibleName(AccessibleName(record.accessible_name_id));
    record.button = AddChildView(std::move(button));
  }
  auto title = std::make_unique<views::Label>();
  title->SetHorizontalAlignment(views::Label::HorizontalAlignment::kCenter);
  title->SetSubpixelRenderingEnabled(false);
  title->SetAutoColorReadabilityEnabled(false);
  title_ = AddChildView(std::move(title));

  trailing_frame_buttons_ = {views::FrameButton::kMinimize,
                             views::FrameButton::kMaximize,
                             views::FrameButton::kClose};
  if (linux_ui_) {
    linux_ui_->AddNativeThemeObserver(this);
    linux_ui_->AddWindowButtonOrderObserver(this);
    OnWindowButtonOrderingChange();
  }
}

ClientFrameViewLinux::~ClientFrameViewLinux() {
  // Both registrations end here, so that LinuxUi does not call into a destroyed view.
  if (linux_ui_) {
    linux_ui_->RemoveWindowButtonOrderObserver(this);
    linux_ui_->RemoveNativeThemeObserver(this);
  }
}

const char* ClientFrameViewLinux::GetClassName() const {
  return "ClientFrameView";
}

// The order of steps matters: shadow support decides which frame provider is asked for, and that
// provider supplies the corner radius read by ReadGtkThemeMetrics. Reading the theme before there
// is a provider would give a radius of 0.
void ClientFrameViewLinux::Attach(NativeWindowViews* window,
                                  views::Widget* widget) {
  FramelessView::Attach(window, widget);
  // An inactive window uses the backdrop style, so a change of activation reads the theme again.
  // The subscription is a member and ends with the view, which bounds the use of the unretained
  // `this`.
  paint_as_active_subscription_ =
      widget->RegisterPaintAsActiveChangedCallback(base::BindRepeating(
          &ClientFrameViewLinux::ReadGtkThemeMetrics, base::Unretained(this)));
  auto* host = static_cast<KestruneDesktopWindowTreeHostLinux*>(
      widget->desktop_window_tree_host());
  host_supports_client_frame_shadow_ =
      host && host->SupportsClientFrameShadow();
  UpdateFrameProvider();
  UpdateWindowTitle();
  for (ButtonRecord& record : buttons_) {
    base::RepeatingClosure action;
    switch (record.type) {
      case ui::FrameButtonDisplayType::kClose:
        action = base::BindRepeating(&views::Widget::Close,
                                     base::Unretained(widget));
        break;
      case ui::FrameButtonDisplayType::kMaximize:
        action = base::BindRepeating(&views::Widget::Maximize,
                                     base::Unretained(widget));
        break;
      case ui::FrameButtonDisplayType::kRestore:
        action = base::BindRepeating(&views::Widget::Restore,
                                     base::Unretained(widget));
        break;
      case ui::FrameButtonDisplayType::kMinimize:
        action = base::BindRepeating(&views::Widget::Minimize,
                                     base::Unretained(widget));
        break;
    }
    record.button->SetCallback(std::move(action));
  }
  ReadGtkThemeMetrics();
}

// Asks for a solid frame where the host shows no shadow and for the tiled variant while maximized.
// Layout calls this again, so maximizing or restoring switches the provider. Without a LinuxUi the
// pointer stays null, which its users take as no border and nothing to paint.
void ClientFrameViewLinux::UpdateFrameProvider() {
  if (!linux_ui_)
    return;
  const bool maximized = frame() && frame()->IsMaximized();
  frame_provider_ = linux_ui_->GetWindowFrameProvider(
      /*solid_frame=*/!host_supports_client_frame_shadow_,
      /*tiled=*/maximized);
}

// Builds a chain of GTK style contexts, from window to header bar to title and button, because
// theme rules for inner nodes can depend on the outer ones. The results are cached in members for
// the geometry getters.
void ClientFrameViewLinux::ReadGtkThemeMetrics() {
  ui::ScopedStyleContext window(
      ui::CreateStyleContext("window.background.csd", nullptr));
  ui::ScopedStyleContext headerbar(ui::CreateStyleContext(
      "headerbar.default-decoration.titlebar", window.get()));
  ui::ScopedStyleContext title(
      ui::CreateStyleContext("label.title", headerbar.get()));
  ui::ScopedStyleContext button(
      ui::CreateStyleContext("button.image-button", headerbar.get()));
  gtk_style_context_set_parent(headerbar.get(), window.get());
  gtk_style_context_set_parent(title.get(), headerbar.get());
  gtk_style_context_set_parent(button.get(), headerbar.get());
  if (frame() && !frame()->ShouldPaintAsActive()) {
    for (GtkStyleContext* context :
         {window.get(), headerbar.get(), title.get(), button.get()}) {
      gtk_style_context_set_state(context, kBackdropState);
    }
  }
  window_border_radius_ =
      frame_provider_ ? frame_provider_->GetTopCornerRadiusDip() : 0;
  titlebar_min_height_ = ui::GtkMinHeight(headerbar.get());
  titlebar_padding_ = ui::GtkStylePadding(headerbar.get());
  title_color_ = ui::GtkForegroundColor(title.get());
  title_padding_ = ui::GtkStylePadding(title.get());
  button_size_ = ui::GtkMinHeight(button.get());

  title_->SetEnabledColor(title_color_);
  // Needed even when no size changed: Layout is also where the button images are redrawn for the
  // active or inactive state.
  InvalidateLayout();
  SchedulePaint();
}

// Zero without a frame provider. A tiled edge loses its share: a border of 1 all round with the
// left edge tiled becomes 0 at the left and 1 elsewhere.
gfx::Insets ClientFrameViewLinux::GetBorderDecorationInsets() const {
  return ui::WithoutTiledEdges(
      frame_provider_ ? frame_provider_->GetFrameThicknessDip() : gfx::Insets(),
      tiled_edges_);
}

gfx::Insets ClientFrameViewLinux::GetInputInsets() const {
  // Negative: the input region reaches out into the shadow.
  return gfx::Insets(
      host_supports_client_frame_shadow_ ? -kResizeOutsideBorderSize : 0);
}

gfx::Rect ClientFrameViewLinux::GetWindowContentBounds() const {
  gfx::Rect content = GetLocalBounds();
  content.Inset(GetBorderDecorationInsets());
  return content;
}

gfx::RRectF ClientFrameViewLinux::GetRoundedWindowContentBounds() const {
  gfx::RRectF rrect{gfx::RectF(GetWindowContentBounds())};
  if (frame() && frame()->IsMaximized())
    return rrect;
  rrect.SetCornerRadii(gfx::RRectF::Corner::kUpperLeft, window_border_radius_,
                       window_border_radius_);
  rrect.SetCornerRadii(gfx::RRectF::Corner::kUpperRight, window_border_radius_,
                       window_border_radius_);
  return rrect;
}

// The grab area is the decoration plus kResizeInsideBoundsSize further in, so it overlaps the
// title bar and the buttons' edges.
int ClientFrameViewLinux::HitTestResizeBorder(const gfx::Point& point) const {
  return HitTestResizeBorderWith(
      point,
      Add(GetBorderDecorationInsets(), gfx::Insets(kResizeInsideBoundsSize)));
}

gfx::Insets ClientFrameViewLinux::GetTitlebarContentInsets() const {
  return Add(titlebar_padding_, nav_button_provider_->GetTopAreaSpacing());
}

// Takes the taller of the theme's minimum and the default font, then adds the vertical insets: a
// minimum of 30, a font of 17 and insets of 5 above and below give 40. The window decoration is
// not included.
int ClientFrameViewLinux::GetTitlebarHeight() const {
  const int font_height = gfx::FontList().GetHeight();
  return std::max(titlebar_min_height_, font_height) +
         GetTitlebarContentInsets().height();
}

gfx::Rect ClientFrameViewLinux::GetTitlebarBounds() const {
  if (frame() && frame()->IsFullscreen())
    return gfx::Rect();
  const gfx::Insets decoration = GetBorderDecorationInsets();
  // The decoration's height is added because the inset below takes it off again. With a bar of 40,
  // a border of 1 and a width of 400, 400x42 shrinks to 398x40 at (1, 1).
  gfx::Rect titlebar(0, 0, width(), GetTitlebarHeight() + decoration.height());
  titlebar.Inset(decoration);
  return titlebar;
}

gfx::Rect ClientFrameViewLinux::GetTitlebarContentBounds() const {
  gfx::Rect content = GetTitlebarBounds();
  content.Inset(GetTitlebarContentInsets());
  return content;
}

// A 400x300 view with a border of 1 and a bar of 40 leaves the page 398x258 at (1, 41). In full
// screen nothing is taken off.
gfx::Rect ClientFrameViewLinux::GetBoundsForClientView() const {
  gfx::Rect client = GetLocalBounds();
  if (frame() && frame()->IsFullscreen())
    return client;
  client.Inset(GetBorderDecorationInsets());
  client.Inset(gfx::Insets::TLBR(GetTitlebarHeight(), 0, 0, 0));
  return client;
}

// Measures the present gap between the view and its client area and adds it around
// `client_bounds`, so the result depends on the current window state. With gaps of 41 at the top
// and 1 on the other sides, 398x258 at (100, 100) becomes 400x300 at (99, 59).
gfx::Rect ClientFrameViewLinux::GetWindowBoundsForClientBounds(
    const gfx::Rect& client_bounds) const {
  const gfx::Rect client = GetBoundsForClientView();
  const gfx::Rect local = GetLocalBounds();
  const gfx::Insets d = gfx::Insets::TLBR(
      client.y() - local.y(), client.x() - local.x(),
      local.bottom() - client.bottom(), local.right() - client.right());
  // The origin is held at 0 or more, and the saturating sums keep a very large client size from
  // overflowing.
  return gfx::Rect(std::max(0, client_bounds.x() - d.left()),
                   std::max(0, client_bounds.y() - d.top()),
                   gfx::SaturatedAdd(client_bounds.width(), d.width()),
                   gfx::SaturatedAdd(client_bounds.height(), d.height()));
}

// In full screen the buttons are hidden and the title bar is empty, so a point on no resize edge
// falls through to FramelessView.
int ClientFrameViewLinux::NonClientHitTest(const gfx::Point& point) {
  // Resize edges win over the buttons under them.
  const int border = HitTestResizeBorder(point);
  if (border != HTNOWHERE)
    return border;
  for (const ButtonRecord& record : buttons_) {
    if (record.button->GetVisible() &&
        record.button->bounds().Contains(point)) {
      return record.hit_code;
    }
  }
  if (GetTitlebarBounds().Contains(point))
    return HTCAPTION;
  return FramelessView::NonClientHitTest(point);
}

void ClientFrameViewLinux::UpdateWindowTitle() {
  if (window())
    title_->SetText(base::UTF8ToUTF16(window()->GetTitle()));
}

void ClientFrameViewLinux::SizeConstraintsChanged() {
  InvalidateLayout();
}

// GetTitlebarHeight leaves the decoration out, so adding both counts nothing twice.
gfx::Size ClientFrameViewLinux::SizeWithDecorations(gfx::Size size) const {
  size.Enlarge(0, GetTitlebarHeight());
  const gfx::Insets decoration = GetBorderDecorationInsets();
  size.Enlarge(decoration.width(), decoration.height());
  return size;
}

gfx::Size ClientFrameViewLinux::CalculatePreferredSize() const {
  return SizeWithDecorations(FramelessView::CalculatePreferredSize());
}

gfx::Size ClientFrameViewLinux::GetMinimumSize() const {
  return SizeWithDecorations(FramelessView::GetMinimumSize());
}

gfx::Size ClientFrameViewLinux::GetMaximumSize() const {
  return SizeWithDecorations(FramelessView::GetMaximumSize());
}

void ClientFrameViewLinux::Layout() {
  FramelessView::Layout();
  // Returning here leaves the old bounds in place. After full screen, the path below shows the
  // title again and LayoutButtons the buttons.
  if (frame() && frame()->IsFullscreen()) {
    for (ButtonRecord& record : buttons_)
      record.button->SetVisible(false);
    title_->SetVisible(false);
    return;
  }
  // The provider comes first, since the insets that the later steps read depend on it.
  UpdateFrameProvider();
  UpdateButtonImages();
  LayoutButtons();
  // The title gets the whole content area, not the gap between the buttons, so its text is centred
  // independently of how the buttons are divided.
  gfx::Rect title_bounds = GetTitlebarContentBounds();
  title_bounds.Inset(title_padding_);
  title_->SetVisible(true);
  title_->SetBoundsRect(title_bounds);
}

void ClientFrameViewLinux::UpdateButtonImages() {
  const bool maximized = frame() && frame()->IsMaximized();
  const bool active = frame() && frame()->ShouldPaintAsActive();
  nav_button_provider_->RedrawImages(button_size_, maximized, active);
  const ui::FrameButtonDisplayType skipped =
      maximized ? ui::FrameButtonDisplayType::kMaximize
                : ui::FrameButtonDisplayType::kRestore;
  for (ButtonRecord& record : buttons_) {
    if (record.type == skipped)
      continue;
    // The same number is cast to both enums, so the two must list these four states in the same
    // order.
    for (int state = 0; state < 4; ++state) {
      record.button->SetImage(
          static_cast<views::Button::ButtonState>(state),
          nav_button_provider_->GetImage(
              record.type,
              static_cast<ui::NavButtonProvider::ButtonState>(state)));
    }
  }
}

// Fills the content area from both ends, cutting a button and a gap off `remaining` each time.
// With an area ending at 390, buttons of 24 and a gap of 6, the trailing order minimize, maximize,
// close puts close at x 366, maximize at 336 and minimize at 306.
void ClientFrameViewLinux::LayoutButtons() {
  const bool maximized = frame() && frame()->IsMaximized();
  const ui::FrameButtonDisplayType skipped =
      maximized ? ui::FrameButtonDisplayType::kMaximize
                : ui::FrameButtonDisplayType::kRestore;
  const int spacing = nav_button_provider_->GetInterNavButtonSpacing();
  gfx::Rect remaining = GetTitlebarContentBounds();

  // Visibility is set once per button at the end: hiding and showing
  // again would ask for another layout every time.
  std::vector<bool> shown(buttons_.size(), false);
  auto place = [&](views::FrameButton slot, bool leading) {
    // The maximize slot has two records; leaving out `skipped` makes the match the one that fits
    // the window's state.
    auto it = std::find_if(
        buttons_.begin(), buttons_.end(), [&](const ButtonRecord& record) {
          return record.type != skipped && record.slot == slot;
        });
    CHECK(it != buttons_.end()) << "every frame button slot has a record";
    shown[it - buttons_.begin()] = true;
    const int x = leading ? remaining.x() : remaining.right() - button_size_;
    it->button->SetBounds(x, remaining.y(), button_size_, remaining.height());
    const int used = button_size_ + spacing;
    if (leading) {
      remaining.Inset(gfx::Insets::TLBR(0, used, 0, 0));
    } else {
      remaining.Inset(gfx::Insets::TLBR(0, 0, 0, used));
    }
  };
  for (views::FrameButton slot : leading_frame_buttons_)
    place(slot, /*leading=*/true);
  // From the outer edge inwards.
  for (auto it = trailing_frame_buttons_.rbegin();
       it != trailing_frame_buttons_.rend(); ++it) {
    place(*it, /*leading=*/false);
  }
  // This also hides the skipped record and the buttons that the desktop's order leaves out.
  for (size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i].button->SetVisible(shown[i]);
}

views::View* ClientFrameViewLinux::TargetForRect(views::View* root,
                                                 const gfx::Rect& rect) {
  // The caption buttons take their events.
  return views::ViewTargeterDelegate::TargetForRect(root, rect);
}

bool ClientFrameViewLinux::DoesIntersectRect(const View* target,
                                             const gfx::Rect& rect) const {
  return views::NonClientFrameView::DoesIntersectRect(target, rect);
}

void ClientFrameViewLinux::OnNativeThemeUpdated() {
  ReadGtkThemeMetrics();
}

// Takes over both orders and leaves the placing to the next Layout. The constructor calls this as
// well, replacing its default order.
void ClientFrameViewLinux::OnWindowButtonOrderingChange() {
  if (!linux_ui_)
    return;
  leading_frame_buttons_ = linux_ui_->leading_buttons();
  trailing_frame_buttons_ = linux_ui_->trailing_buttons();
  InvalidateLayout();
}

// Paints the frame and the title bar's background down to the bar's bottom edge. The title and the
// buttons are child views and paint themselves.
void ClientFrameViewLinux::OnPaint(gfx::Canvas* canvas) {
  if (!frame_provider_ || (frame() && frame()->IsFullscreen()))
    return;
  frame_provider_->PaintWindowFrame(
      canvas, GetLocalBounds(), GetTitlebarBounds().bottom(),
      frame() && frame()->ShouldPaintAsActive(), tiled_edges_);
}

}  // namespace kestrune

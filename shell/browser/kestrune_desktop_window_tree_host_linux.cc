/*
 * Keeps the window system's view of a Linux window in step with the frame drawn by the
 * application, and turns platform state changes into window events. Widget setup and changes of
 * bounds, state or tiled edges lead to RefreshFrameHints(), which recomputes decoration insets,
 * input region and opaque region from the client frame view. State changes also pass through
 * ReportWindowState(), which remembers the last state reported so that a repeated one sends
 * nothing.
 */
#include "shell/browser/kestrune_desktop_window_tree_host_linux.h"

#include <cairo.h>

#include <utility>
#include <vector>

#include "base/feature_list.h"
#include "shell/browser/native_window_views.h"
#include "shell/browser/ui/views/client_frame_view_linux.h"
#include "ui/base/x/x11_util.h"
#include "ui/gfx/geometry/rect_conversions.h"
#include "ui/gfx/geometry/rect_f.h"
#include "ui/views/linux_ui/linux_ui.h"
#include "ui/views/views_features.h"
#include "ui/views/window/non_client_view.h"

namespace kestrune {

KestruneDesktopWindowTreeHostLinux::KestruneDesktopWindowTreeHostLinux(
    NativeWindowViews* window,
    views::Widget* widget)
    : views::DesktopWindowTreeHostLinux(widget), window_(window) {}

KestruneDesktopWindowTreeHostLinux::~KestruneDesktopWindowTreeHostLinux() =
    default;

bool KestruneDesktopWindowTreeHostLinux::SupportsClientFrameShadow() const {
  return CanSetDecorationInsets() && IsTranslucentWindowOpacitySupported();
}

// Returns null for a window without a client frame, or while the widget has no non-client view
// yet, so callers must check. The cast is unchecked: it relies on has_client_frame() being true
// only when the frame view is a ClientFrameViewLinux.
ClientFrameViewLinux* KestruneDesktopWindowTreeHostLinux::GetClientFrameView()
    const {
  if (!window_->has_frame() || !window_->has_client_frame())
    return nullptr;
  views::NonClientView* non_client_view = widget()->non_client_view();
  return non_client_view
             ? static_cast<ClientFrameViewLinux*>(non_client_view->frame_view())
             : nullptr;
}

void KestruneDesktopWindowTreeHostLinux::OnWidgetInitDone() {
  views::DesktopWindowTreeHostLinux::OnWidgetInitDone();
  RefreshFrameHints();
}

void KestruneDesktopWindowTreeHostLinux::OnBoundsChanged(
    const gfx::Rect& old_bounds,
    const gfx::Rect& new_bounds) {
  views::DesktopWindowTreeHostLinux::OnBoundsChanged(old_bounds, new_bounds);
  RefreshFrameHints();
  // On X11 the state is also read on bounds changes; if OnWindowStateChanged() delivers the same
  // state too, ReportWindowState() drops the second report.
  if (ui::IsX11())
    ReportWindowState(GetPlatformWindowState());
}

void KestruneDesktopWindowTreeHostLinux::OnWindowStateChanged(
    ui::PlatformWindowState old_state,
    ui::PlatformWindowState new_state) {
  views::DesktopWindowTreeHostLinux::OnWindowStateChanged(old_state, new_state);
  RefreshFrameHints();
  ReportWindowState(new_state);
}

void KestruneDesktopWindowTreeHostLinux::OnWindowTiledStateChanged(
    ui::WindowTiledEdges edges) {
  // Only a self-drawn frame drops the decorations of tiled edges.
  if (ClientFrameViewLinux* view = GetClientFrameView())
    view->set_tiled_edges(edges);
  // Has to follow the store above, since ApplyClientFrameHints() reads the tiled edges back from
  // the view.
  RefreshFrameHints();
}

// Sends the event for leaving the old state, then the one for entering the new state. Going from
// maximized to full screen gives unmaximize, then enter full screen; going from minimized to
// normal gives only restore. The first call has no earlier state, so nothing is left.
void KestruneDesktopWindowTreeHostLinux::ReportWindowState(
    ui::PlatformWindowState new_state) {
  if (reported_state_ == new_state)
    return;
  if (reported_state_) {
    switch (*reported_state_) {
      case ui::PlatformWindowState::kMinimized:
        window_->NotifyWindowRestore();
        break;
      case ui::PlatformWindowState::kMaximized:
        window_->NotifyWindowUnmaximize();
        break;
      case ui::PlatformWindowState::kFullScreen:
        window_->NotifyWindowLeaveFullScreen();
        break;
      default:
        break;
    }
  }
  switch (new_state) {
    case ui::PlatformWindowState::kMinimized:
      window_->NotifyWindowMinimize();
      break;
    case ui::PlatformWindowState::kMaximized:
      window_->NotifyWindowMaximize();
      break;
    case ui::PlatformWindowState::kFullScreen:
      window_->NotifyWindowEnterFullScreen();
      break;
    default:
      break;
  }
  reported_state_ = new_state;
}

void KestruneDesktopWindowTreeHostLinux::RefreshFrameHints() {
  if (!base::FeatureList::IsEnabled(features::kWaylandWindowDecorations))
    return;
  if (SupportsClientFrameShadow()) {
    if (ClientFrameViewLinux* view = GetClientFrameView())
      ApplyClientFrameHints(view);
  }
  // Runs even when no client frame hints were applied, as long as the feature is on.
  SizeConstraintsChanged();
}

void KestruneDesktopWindowTreeHostLinux::ApplyClientFrameHints(
    ClientFrameViewLinux* view) {
  const float scale = GetDeviceScaleFactor();
  const bool fullscreen = widget()->IsFullscreen();
  const ui::WindowTiledEdges tiled = view->tiled_edges();

  gfx::Insets decoration = gfx::Insets();
  if (!fullscreen) {
    decoration = view->GetBorderDecorationInsets();
    // The insets are mirrored for right-to-left interfaces: left 8 and right 12 become left 12 and
    // right 8. This comes before the tiled edges are removed, so a tiled left edge drops the inset
    // that ends up on the left.
    if (ui::IsRightToLeftUi()) {
      const int left = decoration.left();
      decoration.set_left(decoration.right());
      decoration.set_right(left);
    }
  }
  decoration = ui::WithoutTiledEdges(decoration, tiled);
  const gfx::Insets input = fullscreen ? gfx::Insets() : view->GetInputInsets();

  // Insets are rounded up to whole pixels: 10 at scale 1.25 is 12.5 and becomes 13.
  const gfx::Insets decoration_px = gfx::ScaleToCeiledInsets(decoration, scale);
  SetDecorationInsets(&decoration_px);

  gfx::Rect input_bounds(widget()->GetWindowBoundsInScreen().size());
  // Input is accepted inside the decoration and the input insets together. With 10 and 2 on each
  // side, an 800x600 window takes input in 776x576 at (12, 12), before scaling. Scaling then
  // rounds outward, so a partly covered edge pixel still takes input.
  gfx::Insets input_shrink = decoration;
  input_shrink += input;
  input_bounds.Inset(input_shrink);
  SetInputRegion(
      std::vector<gfx::Rect>{gfx::ScaleToEnclosingRect(input_bounds, scale)});

  if (!IsTranslucentWindowOpacitySupported())
    return;
  gfx::RectF content(view->GetWindowContentBounds());
  content.Scale(scale);
  // Rounds inward, because a pixel only partly covered by content must not be declared opaque: a
  // span from 12.5 to 137.5 becomes 13 to 137.
  const gfx::Rect opaque = gfx::ToEnclosedRect(content);
  const gfx::RRectF rounded = view->GetRoundedWindowContentBounds();

  cairo_rectangle_int_t whole = {opaque.x(), opaque.y(), opaque.width(),
                                 opaque.height()};
  cairo_region_t* region = cairo_region_create_rectangle(&whole);
  using Corner = gfx::RRectF::Corner;
  // Cuts the full box around each rounded corner, which gives up a few opaque pixels but never
  // claims a see-through one. With an 800x600 opaque area at the origin, radius 8 and scale 1.5,
  // the upper right cut is 12x12 at (788, 0).
  for (Corner corner : {Corner::kUpperLeft, Corner::kUpperRight,
                        Corner::kLowerLeft, Corner::kLowerRight}) {
    const gfx::SizeF radii = rounded.GetCornerRadii(corner);
    const int w = gfx::ToCeiledInt(radii.width() * scale);
    const int h = gfx::ToCeiledInt(radii.height() * scale);
    if (w <= 0 || h <= 0)
      continue;
    const bool left =
        corner == Corner::kUpperLeft || corner == Corner::kLowerLeft;
    const bool top =
        corner == Corner::kUpperLeft || corner == Corner::kUpperRight;
    const cairo_rectangle_int_t cut = {left ? opaque.x() : opaque.right() - w,
                                       top ? opaque.y() : opaque.bottom() - h,
                                       w, h};
    cairo_region_subtract_rectangle(region, &cut);
  }
  std::vector<gfx::Rect> rects;
  // The region comes back as separate rectangles. The four 12x12 cuts above leave three: 776x12 at
  // (12, 0), 800x576 at (0, 12) and 776x12 at (12, 588).
  for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    rects.emplace_back(r.x, r.y, r.width, r.height);
  }
  // Cairo regions are not freed by scope, so this must run once the rectangles have been copied
  // out.
  cairo_region_destroy(region);
  SetOpaqueRegion(std::move(rects));
}

}  // namespace kestrune

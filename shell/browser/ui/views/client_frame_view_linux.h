#ifndef SHELL_BROWSER_UI_VIEWS_CLIENT_FRAME_VIEW_LINUX_H_
#define SHELL_BROWSER_UI_VIEWS_CLIENT_FRAME_VIEW_LINUX_H_

#include <memory>
#include <vector>

#include "shell/browser/ui/views/frameless_view.h"
#include "ui/gfx/sk_color.h"
#include "ui/base/window_types.h"
#include "ui/gfx/geometry/rrect_f.h"
#include "ui/views/linux_ui/linux_ui.h"
#include "ui/views/widget/widget.h"
#include "ui/views/window/frame_buttons.h"

namespace views {
class ImageButton;
class Label;
}  // namespace views

namespace kestrune {

// The frame a framed window draws itself where the display platform draws
// none (client-side decorations): a border or shadow, a title bar with
// the title and the caption buttons, all from the GTK theme. The window
// tree host reads its insets and content area to tell the platform which
// parts of the window are decoration.
class ClientFrameViewLinux : public FramelessView,
                             public ui::NativeThemeObserver,
                             public ui::WindowButtonOrderObserver {
 public:
  // How far the input region reaches beyond the visible frame, into the
  // shadow, where shadows are shown.
  static constexpr int kResizeOutsideBorderSize = 10;

  // What the four caption-button records hold.
  struct ButtonRecord {
    ui::FrameButtonDisplayType type;
    views::FrameButton slot;
    int accessible_name_id;
    int hit_code;
    views::ImageButton* button = nullptr;
  };

  ClientFrameViewLinux();
  ~ClientFrameViewLinux() override;

  const char* GetClassName() const override;

  // Read by the window tree host (all in device-independent units).
  gfx::Insets GetBorderDecorationInsets() const;
  gfx::Insets GetInputInsets() const;
  gfx::Rect GetWindowContentBounds() const;
  gfx::RRectF GetRoundedWindowContentBounds() const;
  void set_tiled_edges(const ui::WindowTiledEdges& edges) {
    tiled_edges_ = edges;
  }
  const ui::WindowTiledEdges& tiled_edges() const { return tiled_edges_; }

  // The title bar, empty in full screen; its content area without the
  // padding.
  gfx::Rect GetTitlebarBounds() const;
  gfx::Rect GetTitlebarContentBounds() const;
  const std::vector<ButtonRecord>& button_records() const { return buttons_; }
  views::Label* title_label() const { return title_; }
  // The provider of the frame now in use.
  ui::WindowFrameProvider* frame_provider() const { return frame_provider_; }

  // FramelessView:
  void Attach(NativeWindowViews* window, views::Widget* widget) override;
  int HitTestResizeBorder(const gfx::Point& point) const override;

  // views::NonClientFrameView:
  gfx::Rect GetBoundsForClientView() const override;
  gfx::Rect GetWindowBoundsForClientBounds(
      const gfx::Rect& client_bounds) const override;
  int NonClientHitTest(const gfx::Point& point) override;
  void UpdateWindowTitle() override;
  void SizeConstraintsChanged() override;

  // views::View:
  void Layout() override;
  gfx::Size CalculatePreferredSize() const override;
  gfx::Size GetMinimumSize() const override;
  gfx::Size GetMaximumSize() const override;
  View* TargetForRect(View* root, const gfx::Rect& rect) override;
  bool DoesIntersectRect(const View* target,
                         const gfx::Rect& rect) const override;

  // ui::NativeThemeObserver:
  void OnNativeThemeUpdated() override;
  // ui::WindowButtonOrderObserver:
  void OnWindowButtonOrderingChange() override;

 protected:
  void OnPaint(gfx::Canvas* canvas) override;

 private:
  void ReadGtkThemeMetrics();
  void UpdateFrameProvider();
  void UpdateButtonImages();
  void LayoutButtons();
  gfx::Insets GetTitlebarContentInsets() const;
  int GetTitlebarHeight() const;
  // `size` grown by the title bar and the decorations.
  gfx::Size SizeWithDecorations(gfx::Size size) const;

  ui::LinuxUi* const linux_ui_;

  float window_border_radius_ = 0;
  int titlebar_min_height_ = 0;
  gfx::Insets titlebar_padding_;
  SkColor title_color_ = SK_ColorBLACK;
  gfx::Insets title_padding_;
  int button_size_ = 0;

  views::Label* title_ = nullptr;
  std::unique_ptr<ui::NavButtonProvider> nav_button_provider_;
  std::vector<ButtonRecord> buttons_;
  std::vector<views::FrameButton> leading_frame_buttons_;
  std::vector<views::FrameButton> trailing_frame_buttons_;

  bool host_supports_client_frame_shadow_ = false;
  ui::WindowFrameProvider* frame_provider_ = nullptr;
  std::unique_ptr<views::Widget::PaintAsActiveSubscription>
      paint_as_active_subscription_;
  ui::WindowTiledEdges tiled_edges_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_CLIENT_FRAME_VIEW_LINUX_H_

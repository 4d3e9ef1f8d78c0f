#ifndef UI_VIEWS_LINUX_UI_LINUX_UI_H_
#define UI_VIEWS_LINUX_UI_LINUX_UI_H_

#include <memory>
#include <vector>

#include "base/observer_list.h"
#include "base/observer_list_types.h"
#include "ui/base/window_types.h"
#include "ui/gfx/geometry/insets.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/image/image_skia.h"
#include "ui/views/window/frame_buttons.h"

typedef struct _GtkStyleContext GtkStyleContext;

namespace gfx {
class Canvas;
}

namespace ui {

// Whether the user interface reads right to left (GTK's default text
// direction, from the locale).
bool IsRightToLeftUi();

// What a caption button shows, in the image provider's numbering.
enum class FrameButtonDisplayType {
  kMinimize = 0,
  kMaximize = 1,
  kRestore = 2,
  kClose = 3,
};

// Draws the frame of a window that draws its own (client-side
// decorations) from the GTK theme: the decoration around the window (a
// shadow, or a solid border where no compositor shows shadows) and the
// header bar. Tiled frames (maximized windows) have neither shadow nor
// border.
class WindowFrameProvider {
 public:
  WindowFrameProvider(bool solid_frame, bool tiled);
  WindowFrameProvider(const WindowFrameProvider&) = delete;
  WindowFrameProvider& operator=(const WindowFrameProvider&) = delete;
  ~WindowFrameProvider();

  // The radius of the frame's top corners.
  float GetTopCornerRadiusDip();
  // How far the frame (shadow included) reaches around the window's
  // visible area.
  gfx::Insets GetFrameThicknessDip();
  // Paints the frame into `rect` (the whole window): the decoration, then
  // the header bar over the top `top_area_height` (measured from the top
  // of `rect`). Edges in `tiled_edges` get no decoration.
  void PaintWindowFrame(gfx::Canvas* canvas,
                        const gfx::Rect& rect,
                        int top_area_height,
                        bool focused,
                        const WindowTiledEdges& tiled_edges);

 private:
  GtkStyleContext* WindowContext(bool focused);

  const bool solid_frame_;
  const bool tiled_;
};

// The images of the caption buttons of a client-side frame, from the GTK
// theme's header-bar buttons and its window icons.
class NavButtonProvider {
 public:
  enum class ButtonState { kNormal = 0, kHovered, kPressed, kDisabled };

  NavButtonProvider();
  NavButtonProvider(const NavButtonProvider&) = delete;
  NavButtonProvider& operator=(const NavButtonProvider&) = delete;
  ~NavButtonProvider();

  // Draws every image again: buttons of `button_size` square.
  void RedrawImages(int button_size, bool maximized, bool active);
  gfx::ImageSkia GetImage(FrameButtonDisplayType type, ButtonState state) const;
  // The room the header bar keeps around its contents (beyond its
  // padding).
  gfx::Insets GetTopAreaSpacing() const;
  int GetInterNavButtonSpacing() const;

 private:
  gfx::ImageSkia images_[4][4];
};

class WindowButtonOrderObserver : public base::CheckedObserver {
 public:
  virtual void OnWindowButtonOrderingChange() = 0;

 protected:
  ~WindowButtonOrderObserver() override = default;
};

class NativeThemeObserver : public base::CheckedObserver {
 public:
  virtual void OnNativeThemeUpdated() = 0;

 protected:
  ~NativeThemeObserver() override = default;
};

// The desktop's look through GTK: window frames, caption buttons, the
// order of the caption buttons ("gtk-decoration-layout") and changes of
// the theme. Exists while GTK has a display.
class LinuxUi {
 public:
  LinuxUi(const LinuxUi&) = delete;
  LinuxUi& operator=(const LinuxUi&) = delete;

  // Null without a GTK display.
  static LinuxUi* instance();

  // One provider per kind, kept for the life of the process.
  WindowFrameProvider* GetWindowFrameProvider(bool solid_frame, bool tiled);
  std::unique_ptr<NavButtonProvider> CreateNavButtonProvider();

  const std::vector<views::FrameButton>& leading_buttons() const {
    return leading_buttons_;
  }
  const std::vector<views::FrameButton>& trailing_buttons() const {
    return trailing_buttons_;
  }
  void AddWindowButtonOrderObserver(WindowButtonOrderObserver* observer);
  void RemoveWindowButtonOrderObserver(WindowButtonOrderObserver* observer);
  // Parses a "gtk-decoration-layout" value ("menu:minimize,maximize,close")
  // into the two lists and tells the observers.
  void SetWindowButtonOrdering(const std::string& layout);

  // GTK's "gtk-enable-animations".
  bool AnimationsEnabled() const;

  void AddNativeThemeObserver(NativeThemeObserver* observer);
  void RemoveNativeThemeObserver(NativeThemeObserver* observer);
  void NotifyNativeThemeUpdated();

 private:
  LinuxUi();
  ~LinuxUi();

  std::unique_ptr<WindowFrameProvider> frame_providers_[2][2];
  std::vector<views::FrameButton> leading_buttons_;
  std::vector<views::FrameButton> trailing_buttons_;
  base::ObserverList<WindowButtonOrderObserver> button_order_observers_;
  base::ObserverList<NativeThemeObserver> theme_observers_;
};

}  // namespace ui

#endif  // UI_VIEWS_LINUX_UI_LINUX_UI_H_

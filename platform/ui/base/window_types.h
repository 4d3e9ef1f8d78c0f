#ifndef UI_BASE_WINDOW_TYPES_H_
#define UI_BASE_WINDOW_TYPES_H_

#include "ui/gfx/geometry/insets.h"

namespace ui {

// The state a window is shown in.
enum class WindowShowState {
  kDefault,
  kNormal,
  kMinimized,
  kMaximized,
  kInactive,
  kFullscreen,
};

// Where a window sits in the stacking order of the desktop.
enum class ZOrderLevel {
  kNormal,
  kFloatingWindow,
  kFloatingUIElement,
  kSecuritySurface,
};

// The state of a platform window as the window manager reports it.
// kUnknown stands for the states this toolkit has no name for.
enum class PlatformWindowState {
  kUnknown,
  kNormal,
  kMinimized,
  kMaximized,
  kFullScreen,
};

// The edges of a window that the window manager keeps against another
// window or the screen edge (tiling); their decorations are dropped.
struct WindowTiledEdges {
  bool left = false;
  bool right = false;
  bool top = false;
  bool bottom = false;

  friend bool operator==(const WindowTiledEdges&,
                         const WindowTiledEdges&) = default;
};

// `insets` with those of the tiled edges set to 0.
inline gfx::Insets WithoutTiledEdges(gfx::Insets insets,
                                     const WindowTiledEdges& tiled) {
  if (tiled.left)
    insets.set_left(0);
  if (tiled.right)
    insets.set_right(0);
  if (tiled.top)
    insets.set_top(0);
  if (tiled.bottom)
    insets.set_bottom(0);
  return insets;
}

}  // namespace ui

#endif  // UI_BASE_WINDOW_TYPES_H_

#ifndef UI_DISPLAY_SCREEN_H_
#define UI_DISPLAY_SCREEN_H_

#include <vector>

#include "ui/display/display.h"
#include "ui/gfx/geometry/point.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/native_widget_types.h"

namespace display {

// The displays of the desktop. The process-wide instance reads GDK's
// monitors of the default display each time it is asked, so it never goes
// stale; without a display it reports one display of 0 by 0 pixels.
// Display ids are the monitors' indexes in GDK's list. Geometry is in
// GDK's (device-independent) units. UI thread only.
class Screen {
 public:
  virtual ~Screen() = default;

  // The installed screen (a GDK one, made on first use).
  static Screen* GetScreen();
  // Installs `screen` (not owned) in place of the GDK one; null goes back.
  static void SetScreenInstance(Screen* screen);

  virtual std::vector<Display> GetAllDisplays() const = 0;
  virtual Display GetPrimaryDisplay() const = 0;
  virtual gfx::Point GetCursorScreenPoint() = 0;

  int GetNumDisplays() const {
    return static_cast<int>(GetAllDisplays().size());
  }
  // The display containing `point`, else the one whose bounds are closest.
  Display GetDisplayNearestPoint(const gfx::Point& point) const;
  // The display sharing the largest area with `rect`; the nearest one to
  // its centre when it meets none.
  Display GetDisplayMatching(const gfx::Rect& rect) const;
  // The display of most of the window; the primary one when the window
  // has not been placed yet.
  virtual Display GetDisplayNearestWindow(gfx::NativeWindow window) const;
};

}  // namespace display

#endif  // UI_DISPLAY_SCREEN_H_

#ifndef UI_DISPLAY_SCREEN_H_
#define UI_DISPLAY_SCREEN_H_

#include <vector>

#include "ui/display/display.h"
#include "ui/display/display_observer.h"
#include "ui/gfx/geometry/point.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/native_widget_types.h"

namespace display {

// The displays of the desktop. On X11 the process-wide instance reads
// RandR's monitors and outputs (ids made from each monitor's EDID block,
// see DisplayIdForOutput); elsewhere GDK's monitors, whose ids are their
// indexes in GDK's list. Without a display it reports one display of 0 by
// 0 pixels. The list is read again each time it is asked for, except
// while observers are registered: then it is kept and refreshed when the
// server reports a change, and observers are told what changed. Geometry
// is in GDK's (device-independent) units. UI thread only.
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
  // Whether the windowing platform (a display connection) exists; without
  // one the cursor has no position.
  virtual bool HasDisplayConnection() const;
  // Whether `id` is one of the panels built into the machine.
  virtual bool IsInternalDisplayId(int64_t id) const;

  virtual void AddObserver(DisplayObserver* observer) {}
  virtual void RemoveObserver(DisplayObserver* observer) {}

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

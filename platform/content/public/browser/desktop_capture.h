#ifndef CONTENT_PUBLIC_BROWSER_DESKTOP_CAPTURE_H_
#define CONTENT_PUBLIC_BROWSER_DESKTOP_CAPTURE_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/gfx/image/image_skia_rep.h"

namespace content {

// Where capturers find the desktop: the X display the UI runs on.
struct DesktopCaptureOptions {
  // The X display's name; empty without X11.
  std::string x_display_name;
};

// Reads the screens or the windows of the desktop. A capturer opens a
// connection of its own to the display server on first use and may be
// used from one thread at a time, any thread (desktop media lists use it
// from their worker); UI-thread handles are never touched.
class DesktopCapturer {
 public:
  struct Source {
    // A window's X id, or a screen's RandR monitor name atom (0 for the
    // whole root window of a server without RandR monitors).
    int64_t id = 0;
    std::string title;
  };

  virtual ~DesktopCapturer() = default;

  // What can be captured now, in the display server's order. False when
  // the server cannot be reached.
  virtual bool GetSourceList(std::vector<Source>* sources) = 0;
  // The source's pixels at full size; a null representation when they
  // cannot be read (a window that went, or one that is not shown).
  virtual gfx::ImageSkiaRep CaptureSource(int64_t id) = 0;
  // Whether the system chooses the sources (a portal's picker) instead of
  // the list.
  virtual bool HasDelegatedSourceListController() const { return false; }
};

DesktopCaptureOptions CreateDesktopCaptureOptions();

// One capturer for screens and windows together, as a desktop portal
// offers; none here (no portal capture is supported).
std::unique_ptr<DesktopCapturer> CreateGenericCapturer(
    const DesktopCaptureOptions& options);
// None without X11. UI thread; the screen capturer lists the screens as
// they are laid out when it is made.
std::unique_ptr<DesktopCapturer> CreateWindowCapturer(
    const DesktopCaptureOptions& options);
std::unique_ptr<DesktopCapturer> CreateScreenCapturer(
    const DesktopCaptureOptions& options);

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_DESKTOP_CAPTURE_H_

#include "content/public/browser/desktop_capture.h"

#include <map>
#include <utility>

#include "ui/base/x/x11_util.h"
#include "ui/gfx/geometry/rect.h"

// Xlib last: its macros clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>

namespace content {

namespace {

// Shifts and widths of one colour channel of an XImage mask.
struct Channel {
  int shift = 0;
  int bits = 0;
  explicit Channel(unsigned long mask) {
    if (!mask)
      return;
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    while (mask & 1) {
      mask >>= 1;
      ++bits;
    }
  }
  uint32_t Read(unsigned long pixel) const {
    if (!bits)
      return 0;
    const uint32_t value = (pixel >> shift) & ((1u << bits) - 1);
    return bits >= 8 ? value >> (bits - 8) : value * 255 / ((1u << bits) - 1);
  }
};

// The image's pixels as an opaque bitmap, or, for a 32-bit-deep image (a
// window with an alpha channel), premultiplied as the server holds it.
gfx::ImageSkiaRep RepFromXImage(XImage* image, int depth) {
  gfx::ImageSkiaRep rep =
      gfx::ImageSkiaRep::CreateARGB32(image->width, image->height, 1.0f);
  if (rep.is_null())
    return rep;
  uint8_t* out = rep.pixels();
  const uint32_t alpha = depth == 32 ? 0 : 0xff000000u;
  const bool native_32 = image->bits_per_pixel == 32 &&
                         image->red_mask == 0xff0000 &&
                         image->green_mask == 0xff00 &&
                         image->blue_mask == 0xff &&
                         image->byte_order == LSBFirst;
  const Channel red(image->red_mask), green(image->green_mask),
      blue(image->blue_mask);
  for (int y = 0; y < image->height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(out + y * rep.row_bytes());
    if (native_32) {
      const uint32_t* in = reinterpret_cast<const uint32_t*>(
          image->data + y * image->bytes_per_line);
      for (int x = 0; x < image->width; ++x)
        row[x] = in[x] | alpha;
      continue;
    }
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      row[x] = 0xff000000u | red.Read(pixel) << 16 | green.Read(pixel) << 8 |
               blue.Read(pixel);
    }
  }
  cairo_surface_mark_dirty(rep.surface());
  return rep;
}

// A capturer's own connection to the X display.
class X11Connection {
 public:
  explicit X11Connection(std::string name) : name_(std::move(name)) {}
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;
  ~X11Connection() {
    if (display_)
      XCloseDisplay(display_);
  }

  ::Display* Get() {
    if (!display_ && !name_.empty())
      display_ = XOpenDisplay(name_.c_str());
    return display_;
  }

  // The pixels of `rect` of `drawable`; null when the server refuses
  // (a window that went or that is not viewable).
  gfx::ImageSkiaRep Read(Window drawable, const gfx::Rect& rect, int depth) {
    if (rect.IsEmpty())
      return gfx::ImageSkiaRep();
    XImage* image = XGetImage(display_, drawable, rect.x(), rect.y(),
                              rect.width(), rect.height(), AllPlanes, ZPixmap);
    if (!image)
      return gfx::ImageSkiaRep();
    gfx::ImageSkiaRep rep = RepFromXImage(image, depth);
    XDestroyImage(image);
    return rep;
  }

 private:
  const std::string name_;
  ::Display* display_ = nullptr;
};

std::string WindowTitle(::Display* display, Window window) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window,
                         XInternAtom(display, "_NET_WM_NAME", False), 0,
                         1 << 16, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == utf8 && format == 8) {
    title.assign(reinterpret_cast<char*>(data), count);
  } else {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  if (data)
    XFree(data);
  return title;
}

class WindowCapturerX11 : public DesktopCapturer {
 public:
  explicit WindowCapturerX11(std::string display_name)
      : connection_(std::move(display_name)) {}

  bool GetSourceList(std::vector<Source>* sources) override {
    ::Display* display = connection_.Get();
    if (!display)
      return false;
    sources->clear();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_CLIENT_LIST", False), 0,
                           1 << 16, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) != Success) {
      return true;
    }
    if (data && type == XA_WINDOW && format == 32) {
      // Format-32 data comes as longs.
      const unsigned long* windows = reinterpret_cast<unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        sources->push_back(
            {static_cast<int64_t>(windows[i]), WindowTitle(display, windows[i])});
      }
    }
    if (data)
      XFree(data);
    return true;
  }

  gfx::ImageSkiaRep CaptureSource(int64_t id) override {
    ::Display* display = connection_.Get();
    if (!display)
      return gfx::ImageSkiaRep();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, static_cast<Window>(id), &attributes) ||
        attributes.map_state != IsViewable) {
      return gfx::ImageSkiaRep();
    }
    // The server gives only what lies on the screen: read the window's
    // part of it.
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, static_cast<Window>(id),
                               attributes.root, 0, 0, &x, &y, &child)) {
      return gfx::ImageSkiaRep();
    }
    const gfx::Rect on_screen = gfx::IntersectRects(
        gfx::Rect(x, y, attributes.width, attributes.height),
        gfx::Rect(WidthOfScreen(attributes.screen),
                  HeightOfScreen(attributes.screen)));
    return connection_.Read(static_cast<Window>(id),
                            on_screen - gfx::Vector2d(x, y),
                            attributes.depth);
  }

 private:
  X11Connection connection_;
};

class ScreenCapturerX11 : public DesktopCapturer {
 public:
  explicit ScreenCapturerX11(std::string display_name)
      : connection_(std::move(display_name)) {}

  bool GetSourceList(std::vector<Source>* sources) override {
    ::Display* display = connection_.Get();
    if (!display)
      return false;
    sources->clear();
    rects_.clear();
    const Window root = DefaultRootWindow(display);
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    int count = 0;
    XRRMonitorInfo* monitors = nullptr;
    if (XRRQueryExtension(display, &event_base, &error_base) &&
        XRRQueryVersion(display, &major, &minor) &&
        major * 100 + minor >= 105) {
      monitors = XRRGetMonitors(display, root, True, &count);
    }
    for (int i = 0; monitors && i < count; ++i) {
      const XRRMonitorInfo& monitor = monitors[i];
      const int64_t id = static_cast<int64_t>(monitor.name);
      rects_[id] = gfx::Rect(monitor.x, monitor.y, monitor.width,
                             monitor.height);
      sources->push_back({id, count == 1 ? std::string("Entire Screen")
                                         : "Screen " + std::to_string(i + 1)});
    }
    if (monitors)
      XRRFreeMonitors(monitors);
    if (sources->empty()) {
      rects_[0] = gfx::Rect(DisplayWidth(display, DefaultScreen(display)),
                            DisplayHeight(display, DefaultScreen(display)));
      sources->push_back({0, "Entire Screen"});
    }
    return true;
  }

  gfx::ImageSkiaRep CaptureSource(int64_t id) override {
    ::Display* display = connection_.Get();
    auto it = rects_.find(id);
    if (!display || it == rects_.end())
      return gfx::ImageSkiaRep();
    const gfx::Rect screen(DisplayWidth(display, DefaultScreen(display)),
                           DisplayHeight(display, DefaultScreen(display)));
    return connection_.Read(DefaultRootWindow(display),
                            gfx::IntersectRects(it->second, screen),
                            DefaultDepth(display, DefaultScreen(display)));
  }

 private:
  X11Connection connection_;
  // Each listed screen's part of the root window.
  std::map<int64_t, gfx::Rect> rects_;
};

}  // namespace

DesktopCaptureOptions CreateDesktopCaptureOptions() {
  DesktopCaptureOptions options;
  if (::Display* display = ui::GetXDisplay())
    options.x_display_name = DisplayString(display);
  return options;
}

std::unique_ptr<DesktopCapturer> CreateGenericCapturer(
    const DesktopCaptureOptions& options) {
  return nullptr;
}

std::unique_ptr<DesktopCapturer> CreateWindowCapturer(
    const DesktopCaptureOptions& options) {
  if (options.x_display_name.empty())
    return nullptr;
  return std::make_unique<WindowCapturerX11>(options.x_display_name);
}

std::unique_ptr<DesktopCapturer> CreateScreenCapturer(
    const DesktopCaptureOptions& options) {
  if (options.x_display_name.empty())
    return nullptr;
  return std::make_unique<ScreenCapturerX11>(options.x_display_name);
}

}  // namespace content

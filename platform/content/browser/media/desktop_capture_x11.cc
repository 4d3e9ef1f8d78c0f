/*
 * Captures windows and monitors of an X11 display as 32-bit bitmaps. The display's name goes into
 * the options, and a capturer made from them opens its own connection by that name at its first
 * call. Both kinds of capturer end in one shared read, which asks the server for a rectangle of a
 * drawable, finds the pixel layout from its depth and visual, and converts the rows. Failures come
 * back as false or a null image. When no monitors were found, screens must be listed before
 * capturing, since listing records the whole-screen rectangle.
 */
#include "content/public/browser/desktop_capture.h"

#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <utility>

#include "ui/base/x/x11_util.h"
#include "ui/base/x/xcb_reply.h"
#include "ui/gfx/geometry/rect.h"

// Xlib last: its macros clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

// The capturers read the server over XCB connections of their own: XCB is
// safe to use from any thread, while Xlib (GDK's connection) is not made
// thread-safe in this process. Only the screens' layout is read on the UI
// thread, through GDK's connection, when a screen capturer is made.
namespace content {

namespace {

// Errors of requests are dropped: a window may go at any time.
using ui::TakeReply;

// Shift and width of one colour channel's mask.
struct Channel {
  // Position of the mask's lowest set bit.
  int shift = 0;
  // Length of the mask's first run of ones; 0 marks an empty mask.
  int bits = 0;
  explicit Channel(uint32_t mask) {
    // The next loop waits for a set bit and would never end on zero.
    if (!mask)
      return;
    // For the 5-6-5 green mask 0x07e0, five zeros are shifted out, so shift is 5; the second loop
    // then counts six ones, so bits is 6.
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    while (mask & 1) {
      mask >>= 1;
      ++bits;
    }
  }
  uint32_t Read(uint32_t pixel) const {
    // Without this the division below would be by (1 << 0) - 1, which is zero.
    if (!bits)
      return 0;
    const uint32_t value = (pixel >> shift) & ((1u << bits) - 1);
    // Wide channels drop their low bits: the 10-bit 1023 becomes 1023 >> 2 = 255. Narrow ones are
    // stretched so that full stays full: in 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
    return bits >= 8 ? value >> (bits - 8) : value * 255 / ((1u << bits) - 1);
  }
};

// The layout of the server's pixels at one depth.
struct PixelFormat {
  // Storage per pixel, which can exceed the depth: 24-bit-deep pixels are commonly held in 32
  // bits.
  int bits_per_pixel = 0;
  // Each row of an image is padded to a multiple of this many bits.
  int scanline_pad = 0;
  uint32_t red = 0;
  uint32_t green = 0;
  uint32_t blue = 0;
  bool lsb_first = true;
};

// Owns one server connection, hence not copyable: the destructor disconnects it. The other methods
// use connection_ and screen_ unchecked, so they may be called only after Connect() returned true.
class XcbConnection {
 public:
  explicit XcbConnection(std::string name) : name_(std::move(name)) {}
  XcbConnection(const XcbConnection&) = delete;
  XcbConnection& operator=(const XcbConnection&) = delete;
  ~XcbConnection() {
    // xcb_connect() returns an object even when it fails, and that one has to be released too.
    if (connection_)
      xcb_disconnect(connection_);
  }

  // Connects on first use; false when the server cannot be reached.
  bool Connect() {
    // A failed attempt leaves screen_ null, so later calls answer false without trying again.
    if (connection_)
      return screen_ != nullptr;
    // XCB would fall back to the DISPLAY variable for an empty name; here no name means no server.
    if (name_.empty())
      return false;
    int screen_number = 0;
    connection_ = xcb_connect(name_.c_str(), &screen_number);
    if (xcb_connection_has_error(connection_))
      return false;
    xcb_screen_iterator_t screens =
        xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // The roots can only be walked in order. If the server has fewer screens than the name asks
    // for, rem reaches 0 and screen_ stays null.
    for (int i = 0; i < screen_number && screens.rem; ++i)
      xcb_screen_next(&screens);
    screen_ = screens.rem ? screens.data : nullptr;
    return screen_ != nullptr;
  }

  xcb_connection_t* get() const { return connection_; }
  const xcb_screen_t* screen() const { return screen_; }

  // The 0 passed as only_if_exists makes the server create an unknown atom, so XCB_ATOM_NONE comes
  // back only when the request fails.
  xcb_atom_t Atom(const char* name) {
    auto reply = TakeReply(
        xcb_intern_atom_reply, connection_,
        xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)),
                        name));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  // The property's bytes when it has `type` (any type for
  // XCB_ATOM_ANY) and `format`.
  bool GetProperty(xcb_window_t window,
                   xcb_atom_t property,
                   xcb_atom_t type,
                   int format,
                   std::string* value,
                   xcb_atom_t* actual_type = nullptr) {
    // The length counts four-byte units, so 1 << 24 allows 64 MiB. The first 0 leaves the property
    // in place after reading.
    auto reply = TakeReply(
        xcb_get_property_reply, connection_,
        xcb_get_property(connection_, 0, window, property, type, 0, 1 << 24));
    // A missing property still gets a reply, but with format 0, so the format check catches it. On
    // a type mismatch the server sends no data, only the real type.
    if (!reply || reply->format != format ||
        (type != XCB_ATOM_ANY && reply->type != type)) {
      return false;
    }
    value->assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                  xcb_get_property_value_length(reply.get()));
    if (actual_type)
      *actual_type = reply->type;
    return true;
  }

  // The pixels of `rect` of `drawable` (whose visual is `visual`); null
  // when the server refuses.
  gfx::ImageSkiaRep Read(xcb_drawable_t drawable,
                         xcb_visualid_t visual,
                         const gfx::Rect& rect) {
    // A window wholly off the screen arrives here as an empty rectangle.
    if (rect.IsEmpty())
      return gfx::ImageSkiaRep();
    // Both callers clip to the screen first, so width and height fit the protocol's 16-bit fields.
    // ~0u asks for all bit planes.
    auto reply = TakeReply(
        xcb_get_image_reply, connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable,
                      static_cast<int16_t>(rect.x()),
                      static_cast<int16_t>(rect.y()),
                      static_cast<uint16_t>(rect.width()),
                      static_cast<uint16_t>(rect.height()), ~0u));
    PixelFormat format;
    if (!reply || !FormatOf(reply->depth, visual, &format))
      return gfx::ImageSkiaRep();
    const size_t row_bits =
        static_cast<size_t>(rect.width()) * format.bits_per_pixel;
    const size_t pad = static_cast<size_t>(format.scanline_pad);
    // Rounds the row up to the pad, then to bytes: 5 pixels of 24 bits are 120 bits, padded to 32
    // they become 128, so the stride is 16.
    const size_t stride = (row_bits + pad - 1) / pad * pad / 8;
    const size_t length = xcb_get_image_data_length(reply.get());
    // Convert() reads stride bytes for each row and trusts this check not to run past the reply.
    if (stride * rect.height() > length)
      return gfx::ImageSkiaRep();
    return Convert(xcb_get_image_data(reply.get()), stride, rect.size(),
                   reply->depth, format);
  }

 private:
  // The depth gives the storage size and padding, the visual gives the channel masks. Whatever is
  // not found stays 0 and is refused by the final test.
  bool FormatOf(uint8_t depth, xcb_visualid_t visual, PixelFormat* format) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    format->lsb_first = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup);
         it.rem; xcb_format_next(&it)) {
      if (it.data->depth == depth) {
        format->bits_per_pixel = it.data->bits_per_pixel;
        format->scanline_pad = it.data->scanline_pad;
      }
    }
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen_);
         d.rem; xcb_depth_next(&d)) {
      for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data);
           v.rem; xcb_visualtype_next(&v)) {
        if (v.data->visual_id == visual) {
          format->red = v.data->red_mask;
          format->green = v.data->green_mask;
          format->blue = v.data->blue_mask;
        }
      }
    }
    const int bpp = format->bits_per_pixel;
    // Only whole-byte pixels with three masks can be converted; palette visuals, whose masks are
    // 0, are refused.
    return (bpp == 16 || bpp == 24 || bpp == 32) && format->scanline_pad > 0 &&
           format->red && format->green && format->blue;
  }

  // An opaque bitmap, or, for a 32-bit-deep drawable (a window with an
  // alpha channel), premultiplied as the server holds it.
  static gfx::ImageSkiaRep Convert(const uint8_t* data,
                                   size_t stride,
                                   const gfx::Size& size,
                                   int depth,
                                   const PixelFormat& format) {
    gfx::ImageSkiaRep rep =
        gfx::ImageSkiaRep::CreateARGB32(size.width(), size.height(), 1.0f);
    if (rep.is_null())
      return rep;
    // When the server's layout equals the bitmap's, rows are copied whole; otherwise each pixel is
    // assembled and its channels picked out by mask.
    const bool native = format.bits_per_pixel == 32 && format.lsb_first &&
                        format.red == 0xff0000 && format.green == 0xff00 &&
                        format.blue == 0xff;
    // At depth 24 the fourth byte carries no meaning, so it is forced to opaque. At depth 32 it is
    // the window's own alpha and must survive.
    const uint32_t alpha = depth == 32 ? 0 : 0xff000000u;
    const Channel red(format.red), green(format.green), blue(format.blue);
    const int bytes = format.bits_per_pixel / 8;
    for (int y = 0; y < size.height(); ++y) {
      const uint8_t* in = data + y * stride;
      // The bitmap's row length may differ from the server's stride, so each side steps by its
      // own.
      uint32_t* row =
          reinterpret_cast<uint32_t*>(rep.pixels() + y * rep.row_bytes());
      if (native) {
        memcpy(row, in, size.width() * 4u);
        if (alpha) {
          for (int x = 0; x < size.width(); ++x)
            row[x] |= alpha;
        }
        continue;
      }
      for (int x = 0; x < size.width(); ++x) {
        uint32_t pixel = 0;
        for (int b = 0; b < bytes; ++b) {
          // The bytes 0x12 0x34 of a 16-bit pixel make 0x3412 when the low byte comes first, and
          // 0x1234 otherwise.
          const uint32_t byte = in[x * bytes + b];
          pixel |= format.lsb_first ? byte << (8 * b)
                                    : byte << (8 * (bytes - 1 - b));
        }
        row[x] = 0xff000000u | red.Read(pixel) << 16 |
                 green.Read(pixel) << 8 | blue.Read(pixel);
      }
    }
    // Cairo must be told that the pixels were written directly, or it may go on using what it had
    // cached.
    cairo_surface_mark_dirty(rep.surface());
    return rep;
  }

  const std::string name_;
  xcb_connection_t* connection_ = nullptr;
  // Points into the connection's setup data, so it is valid only until the disconnect.
  const xcb_screen_t* screen_ = nullptr;
};

// Latin-1 (the type STRING) as UTF-8.
std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Codes from 0x80 to 0xff need two bytes: 0xe9 (e acute) becomes 0xc3 0xa9.
      out.push_back(static_cast<char>(0xc0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
  }
  return out;
}

// Offers the windows that the window manager lists. An id is the X window number itself, so
// capturing needs no earlier listing.
class WindowCapturerX11 : public DesktopCapturer {
 public:
  explicit WindowCapturerX11(std::string display_name)
      : connection_(std::move(display_name)) {}

  bool GetSourceList(std::vector<Source>* sources) override {
    if (!connection_.Connect())
      return false;
    // Cleared only once connected, so a false return leaves the caller's list as it was.
    sources->clear();
    std::string list;
    // Without this property, as when no window manager sets it, the answer is an empty list and
    // still true: the server was reached.
    if (!connection_.GetProperty(connection_.screen()->root,
                                 connection_.Atom("_NET_CLIENT_LIST"),
                                 XCB_ATOM_WINDOW, 32, &list)) {
      return true;
    }
    const xcb_atom_t net_wm_name = connection_.Atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = connection_.Atom("UTF8_STRING");
    // XCB packs 32-bit items in four bytes each, unlike Xlib's longs, so 12 bytes are three
    // windows.
    for (size_t at = 0; at + 4 <= list.size(); at += 4) {
      xcb_window_t window;
      memcpy(&window, list.data() + at, 4);
      std::string title;
      // The UTF-8 title is preferred and the older Latin-1 one is the substitute. A window with
      // neither is still listed, untitled.
      if (!connection_.GetProperty(window, net_wm_name, utf8, 8, &title) &&
          connection_.GetProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                                  8, &title)) {
        title = Latin1ToUtf8(title);
      }
      sources->push_back({static_cast<int64_t>(window), title});
    }
    return true;
  }

  gfx::ImageSkiaRep CaptureSource(int64_t id) override {
    // Without the upper bound the cast below would cut 0x100000001 down to window 1.
    if (!connection_.Connect() || id <= 0 || id > UINT32_MAX)
      return gfx::ImageSkiaRep();
    xcb_connection_t* c = connection_.get();
    const xcb_window_t window = static_cast<xcb_window_t>(id);
    const xcb_window_t root = connection_.screen()->root;
    auto attributes =
        TakeReply(xcb_get_window_attributes_reply, c,
                  xcb_get_window_attributes(c, window));
    auto geometry =
        TakeReply(xcb_get_geometry_reply, c, xcb_get_geometry(c, window));
    // The geometry's own position is relative to the parent, often a window manager's frame;
    // translating (0, 0) to the root gives the place on the screen.
    auto origin = TakeReply(xcb_translate_coordinates_reply, c,
                            xcb_translate_coordinates(c, window, root, 0, 0));
    // The server refuses the image of a window that is not viewable, such as an unmapped one.
    if (!attributes || !geometry || !origin ||
        attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
      return gfx::ImageSkiaRep();
    }
    // The server gives only what lies on the screen: read the window's
    // part of it.
    const gfx::Vector2d offset(origin->dst_x, origin->dst_y);
    // A window of 800x600 at (-100, 50) on a 1920x1080 screen gives (0, 50) 700x600; taking the
    // offset away gives (100, 0) 700x600 in the window's own coordinates.
    const gfx::Rect on_screen = gfx::IntersectRects(
        gfx::Rect(offset.x(), offset.y(), geometry->width, geometry->height),
        gfx::Rect(connection_.screen()->width_in_pixels,
                  connection_.screen()->height_in_pixels));
    return connection_.Read(window, attributes->visual, on_screen - offset);
  }

 private:
  XcbConnection connection_;
};

// Captures parts of the root window. The layout is fixed at construction, so monitors added or
// moved later need a new capturer.
class ScreenCapturerX11 : public DesktopCapturer {
 public:
  ScreenCapturerX11(std::string display_name, std::vector<Source> screens,
                    std::map<int64_t, gfx::Rect> rects)
      : connection_(std::move(display_name)),
        screens_(std::move(screens)),
        rects_(std::move(rects)) {}

  bool GetSourceList(std::vector<Source>* sources) override {
    if (!connection_.Connect())
      return false;
    *sources = screens_;
    if (sources->empty()) {
      // Id 0 gets its rectangle only here, so CaptureSource(0) finds nothing before this listing
      // has run.
      rects_[0] = gfx::Rect(connection_.screen()->width_in_pixels,
                            connection_.screen()->height_in_pixels);
      sources->push_back({0, "Entire Screen"});
    }
    return true;
  }

  gfx::ImageSkiaRep CaptureSource(int64_t id) override {
    auto it = rects_.find(id);
    if (!connection_.Connect() || it == rects_.end())
      return gfx::ImageSkiaRep();
    const xcb_screen_t* screen = connection_.screen();
    // Clipped because the server refuses a request that reaches outside the root window.
    return connection_.Read(
        screen->root, screen->root_visual,
        gfx::IntersectRects(it->second, gfx::Rect(screen->width_in_pixels,
                                                  screen->height_in_pixels)));
  }

 private:
  XcbConnection connection_;
  // Empty when no monitors were found, which makes GetSourceList() offer the whole root window.
  const std::vector<Source> screens_;
  // Each listed screen's part of the root window.
  std::map<int64_t, gfx::Rect> rects_;
};

}  // namespace

// Without an X display the name stays empty, and both the window and the screen factory then
// return null.
DesktopCaptureOptions CreateDesktopCaptureOptions() {
  DesktopCaptureOptions options;
  if (::Display* display = ui::GetXDisplay())
    options.x_display_name = DisplayString(display);
  return options;
}

// No capturer of this kind is offered here; callers have to handle the null.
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
  // The active RandR 1.5 monitors, each named by its name atom; without
  // them (an older server), the whole root window.
  std::vector<DesktopCapturer::Source> screens;
  std::map<int64_t, gfx::Rect> rects;
  ::Display* display = ui::GetXDisplay();
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  // The version is compared as one number: 1.5 gives 105 and passes, 1.4 gives 104 and does not.
  if (display && XRRQueryExtension(display, &event_base, &error_base) &&
      XRRQueryVersion(display, &major, &minor) && major * 100 + minor >= 105) {
    int count = 0;
    // True asks for active monitors only. The returned array belongs to the caller and is freed
    // below, after its values are copied.
    XRRMonitorInfo* monitors =
        XRRGetMonitors(display, ui::GetX11RootWindow(), True, &count);
    for (int i = 0; monitors && i < count; ++i) {
      const XRRMonitorInfo& monitor = monitors[i];
      // The same id keys the rectangle and the listed source, which is how CaptureSource() gets
      // from one to the other.
      const int64_t id = static_cast<int64_t>(monitor.name);
      rects[id] = gfx::Rect(monitor.x, monitor.y, monitor.width,
                            monitor.height);
      // Two monitors become "Screen 1" and "Screen 2", numbered by their place in the list and not
      // by id.
      screens.push_back({id, count == 1 ? std::string("Entire Screen")
                                        : "Screen " + std::to_string(i + 1)});
    }
    if (monitors)
      XRRFreeMonitors(monitors);
  }
  return std::make_unique<ScreenCapturerX11>(
      options.x_display_name, std::move(screens), std::move(rects));
}

}  // namespace content

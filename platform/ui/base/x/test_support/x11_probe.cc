/*
 * Inspects windows and sends input over an X connection of its own. Property getters go through
 * Read() and check the format before casting the data; other methods ask Xlib for geometry, shape,
 * focus or pixels. Requests run under ScopedIgnoreErrors, so a window that has gone gives an empty
 * or false result instead of ending the process. Without a display the methods return such results
 * too, or do nothing.
 */
#include "ui/base/x/test_support/x11_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <cairo.h>

namespace ui::test {

namespace {

// Errors of requests about windows that went are expected here. The
// handler is process-wide (GDK's own is put back after each request, as
// GDK's error traps depend on it).
int IgnoreErrors(Display*, XErrorEvent*) {
  // Xlib ignores the returned value. Its default handler would end the process.
  return 0;
}

// Swaps the error handler for the length of a scope. It is declared before the display is checked,
// so it has to cope with a null display.
class ScopedIgnoreErrors {
 public:
  explicit ScopedIgnoreErrors(Display* display)
      : display_(display), previous_(XSetErrorHandler(IgnoreErrors)) {}
  ~ScopedIgnoreErrors() {
    // X errors arrive asynchronously. The sync waits until the server has handled the requests
    // made so far, so their errors reach the ignoring handler before the previous one is restored.
    if (display_)
      XSync(display_, False);
    XSetErrorHandler(previous_);
  }

 private:
  Display* const display_;
  XErrorHandler previous_;
};

// Owns the buffer that Xlib allocates for a property's value. It must not be copied, as both
// copies would free the same buffer.
struct Property {
  Atom type = 0;
  int format = 0;
  // Counts items of `format` bits, not bytes.
  unsigned long count = 0;
  unsigned char* data = nullptr;
  ~Property() {
    if (data)
      XFree(data);
  }
};

// Returns true when the property exists and has data, whatever its type; callers check type and
// format themselves.
bool Read(Display* display,
          unsigned long window,
          const std::string& name,
          Property* property) {
  unsigned long remaining = 0;
  // The length is given in 32-bit units, so 1 << 20 reads at most 4 MiB.
  const int status = XGetWindowProperty(
      display, window, XInternAtom(display, name.c_str(), False), 0, 1 << 20,
      False, AnyPropertyType, &property->type, &property->format,
      &property->count, &remaining, &property->data);
  // Success is also the status for a property that does not exist; its type is then 0.
  return status == Success && property->data && property->type != 0;
}

}  // namespace

X11Probe::X11Probe() {
  // A null name makes Xlib use the DISPLAY environment variable. The result is null when no
  // connection can be made.
  display_ = XOpenDisplay(nullptr);
}

X11Probe::~X11Probe() {
  if (display_)
    XCloseDisplay(display_);
}

X11Probe::XID X11Probe::root() const {
  return display_ ? DefaultRootWindow(display_) : 0;
}

std::optional<std::vector<std::string>> X11Probe::GetAtoms(
    XID window,
    const std::string& name) {
  ScopedIgnoreErrors ignore_errors(display_);
  Property property;
  if (!display_ || !Read(display_, window, name, &property) ||
      property.type != XA_ATOM || property.format != 32) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  // Xlib hands out 32-bit items as C longs, which take 8 bytes each on 64-bit Linux. Atom is an
  // unsigned long, so this cast fits where uint32_t would not.
  const Atom* atoms = reinterpret_cast<const Atom*>(property.data);
  for (unsigned long i = 0; i < property.count; ++i) {
    char* atom_name = XGetAtomName(display_, atoms[i]);
    // An atom without a name becomes an empty string, so positions in the result still match the
    // property.
    names.push_back(atom_name ? atom_name : "");
    if (atom_name)
      XFree(atom_name);
  }
  return names;
}

std::optional<std::vector<long>> X11Probe::GetCardinals(
    XID window,
    const std::string& name) {
  ScopedIgnoreErrors ignore_errors(display_);
  Property property;
  if (!display_ || !Read(display_, window, name, &property) ||
      property.type != XA_CARDINAL || property.format != 32) {
    return std::nullopt;
  }
  const long* values = reinterpret_cast<const long*>(property.data);
  // Copies the values before `property` frees the buffer.
  return std::vector<long>(values, values + property.count);
}

std::optional<X11Probe::XID> X11Probe::GetWindow(XID window,
                                                 const std::string& name) {
  ScopedIgnoreErrors ignore_errors(display_);
  Property property;
  // The count is checked as well, because the first item is read below.
  if (!display_ || !Read(display_, window, name, &property) ||
      property.type != XA_WINDOW || property.format != 32 ||
      property.count < 1) {
    return std::nullopt;
  }
  return static_cast<XID>(reinterpret_cast<const long*>(property.data)[0]);
}

std::optional<std::string> X11Probe::GetString(XID window,
                                               const std::string& name) {
  ScopedIgnoreErrors ignore_errors(display_);
  Property property;
  // The type is left open, so that both STRING and UTF8_STRING values are accepted.
  if (!display_ || !Read(display_, window, name, &property) ||
      property.format != 8) {
    return std::nullopt;
  }
  // Built with the count because a value may contain null bytes, as WM_CLASS does between its two
  // strings.
  return std::string(reinterpret_cast<const char*>(property.data),
                     property.count);
}

std::optional<std::string> X11Probe::GetTitle(XID window) {
  // Prefers the UTF-8 title and falls back to the older property when that one cannot be read.
  if (auto title = GetString(window, "_NET_WM_NAME"))
    return title;
  return GetString(window, "WM_NAME");
}

X11Probe::SizeHints X11Probe::GetSizeHints(XID window) {
  ScopedIgnoreErrors ignore_errors(display_);
  SizeHints result;
  if (!display_)
    return result;
  XSizeHints hints = {};
  long supplied = 0;
  if (!XGetWMNormalHints(display_, window, &hints, &supplied))
    return result;
  // The flags tell which fields the window has set; a size without its flag stays at the default
  // of the result.
  if (hints.flags & PMinSize)
    result.min_size = gfx::Size(hints.min_width, hints.min_height);
  if (hints.flags & PMaxSize)
    result.max_size = gfx::Size(hints.max_width, hints.max_height);
  return result;
}

std::optional<gfx::Rect> X11Probe::GetBounds(XID window) {
  ScopedIgnoreErrors ignore_errors(display_);
  if (!display_)
    return std::nullopt;
  Window root_return = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display_, window, &root_return, &x, &y, &width, &height,
                    &border, &depth)) {
    return std::nullopt;
  }
  Window child = 0;
  int root_x = 0, root_y = 0;
  // XGetGeometry() gives a position relative to the parent, which is often the window manager's
  // frame. Translating the window's own (0, 0) gives root coordinates: a client at (4, 24) in a
  // borderless frame at (100, 50) is reported at (104, 74).
  if (!XTranslateCoordinates(display_, window, root_return, 0, 0, &root_x,
                             &root_y, &child)) {
    return std::nullopt;
  }
  return gfx::Rect(root_x, root_y, static_cast<int>(width),
                   static_cast<int>(height));
}

bool X11Probe::IsMapped(XID window) {
  ScopedIgnoreErrors ignore_errors(display_);
  XWindowAttributes attributes;
  // IsViewable also requires the ancestors to be mapped, so a mapped window inside an unmapped
  // frame counts as not mapped.
  return display_ && XGetWindowAttributes(display_, window, &attributes) &&
         attributes.map_state == IsViewable;
}

bool X11Probe::Exists(XID window) {
  ScopedIgnoreErrors ignore_errors(display_);
  XWindowAttributes attributes;
  // The failing request is itself the answer; its error is swallowed by the scope above.
  return display_ && XGetWindowAttributes(display_, window, &attributes);
}

// An empty result can mean that the window takes no pointer input, but also that there is no
// display or no such window.
std::vector<gfx::Rect> X11Probe::GetInputShape(XID window) {
  ScopedIgnoreErrors ignore_errors(display_);
  std::vector<gfx::Rect> rects;
  if (!display_)
    return rects;
  int count = 0;
  int ordering = 0;
  XRectangle* shape =
      XShapeGetRectangles(display_, window, ShapeInput, &count, &ordering);
  for (int i = 0; i < count; ++i) {
    rects.emplace_back(shape[i].x, shape[i].y, shape[i].width, shape[i].height);
  }
  if (shape)
    XFree(shape);
  return rects;
}

X11Probe::XID X11Probe::GetFocusWindow() {
  ScopedIgnoreErrors ignore_errors(display_);
  if (!display_)
    return 0;
  Window focus = 0;
  int revert = 0;
  // The result may also be None (0) or PointerRoot (1), which are not ids of real windows.
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

// Relies on a window manager that keeps this property on the root window, in order from bottom to
// top. Without one the result is empty.
std::vector<X11Probe::XID> X11Probe::GetStacking() {
  ScopedIgnoreErrors ignore_errors(display_);
  std::vector<XID> windows;
  Property property;
  if (!display_ ||
      !Read(display_, root(), "_NET_CLIENT_LIST_STACKING", &property) ||
      property.format != 32) {
    return windows;
  }
  const long* ids = reinterpret_cast<const long*>(property.data);
  for (unsigned long i = 0; i < property.count; ++i)
    windows.push_back(static_cast<XID>(ids[i]));
  return windows;
}

void X11Probe::RequestResize(XID window, int width, int height) {
  ScopedIgnoreErrors ignore_errors(display_);
  if (!display_)
    return;
  XResizeWindow(display_, window, width, height);
  // Waits until the server has handled the request. A window manager may still intercept it and
  // choose another size.
  XSync(display_, False);
}

// Asks the window's client to close it, as a window manager does, rather than destroying it. The
// client may refuse.
void X11Probe::SendDeleteWindow(XID window) {
  if (!display_)
    return;
  ScopedIgnoreErrors ignore_errors(display_);
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // The sync at the end of the scope sends it off.
  XSendEvent(display_, window, False, NoEventMask, &event);
}

// The pointer moves first, because a synthetic button event takes effect where the pointer is.
void X11Probe::Click(int x, int y, unsigned button) {
  MovePointer(x, y);
  SetButton(button, true);
  SetButton(button, false);
}

void X11Probe::MovePointer(int x, int y) {
  if (!display_)
    return;
  ScopedIgnoreErrors ignore_errors(display_);
  // Screen -1 means the one the pointer is on; x and y are root coordinates, not relative to a
  // window.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XFlush(display_);
}

// Press and release are separate so that a caller can move the pointer in between, for a drag.
void X11Probe::SetButton(unsigned button, bool down) {
  if (!display_)
    return;
  ScopedIgnoreErrors ignore_errors(display_);
  XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
  XFlush(display_);
}

std::optional<SkColor> X11Probe::GetPixel(XID window, int x, int y) {
  ScopedIgnoreErrors ignore_errors(display_);
  if (!display_)
    return std::nullopt;
  // Coordinates are relative to the window. Null comes back when the window is not viewable or the
  // pixel lies outside what can be read.
  XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image)
    return std::nullopt;
  // Read before the image is destroyed. A pixel of 0x336699 gives red 0x33, green 0x66 and blue
  // 0x99.
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  // 24-bit true colour, as Xvfb's screens are.
  return SkColorSetARGB(0xFF, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF,
                        pixel & 0xFF);
}

// Returns the pixels row by row as 0xRRGGBB, so (x, y) is at y * width + x; SaveScreenshot()
// depends on that order.
std::vector<uint32_t> X11Probe::GetPixels(XID window, const gfx::Rect& rect) {
  ScopedIgnoreErrors ignore_errors(display_);
  std::vector<uint32_t> pixels;
  if (!display_ || rect.IsEmpty())
    return pixels;
  XImage* image = XGetImage(display_, window, rect.x(), rect.y(),
                            rect.width(), rect.height(), AllPlanes, ZPixmap);
  if (!image)
    return pixels;
  pixels.reserve(static_cast<size_t>(rect.width()) * rect.height());
  for (int y = 0; y < rect.height(); ++y) {
    // XGetPixel() deals with the image's byte order and row padding. The mask clears the bits
    // above the 24 of colour.
    for (int x = 0; x < rect.width(); ++x)
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) &
                       0xFFFFFF);
  }
  XDestroyImage(image);
  return pixels;
}

bool X11Probe::SaveScreenshot(XID window, const std::string& png_path) {
  const std::optional<gfx::Rect> bounds = GetBounds(window);
  if (!bounds || bounds->IsEmpty())
    return false;
  // GetBounds() gives root coordinates, while GetPixels() wants window ones, so just the size is
  // passed on, with the origin at (0, 0).
  const std::vector<uint32_t> pixels =
      GetPixels(window, gfx::Rect(bounds->size()));
  if (pixels.empty())
    return false;
  // RGB24 keeps each pixel in a native 32-bit word with the top 8 bits unused, so the values can
  // be stored as they are.
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, bounds->width(), bounds->height());
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < bounds->height(); ++y) {
    // The stride is in bytes and may exceed the width times 4, so the row offset is added before
    // the cast.
    uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < bounds->width(); ++x)
      row[x] = pixels[static_cast<size_t>(y) * bounds->width() + x];
  }
  // Tells cairo that the pixels were changed behind its back, before it reads them for the PNG.
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, png_path.c_str()) ==
                  CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

void X11Probe::TypeText(const std::string& text) {
  if (!display_)
    return;
  ScopedIgnoreErrors ignore_errors(display_);
  for (char c : text) {
    // Latin-1 keysyms equal their character codes. Without the unsigned cast, a byte above 0x7F
    // would be sign-extended where char is signed.
    const KeySym keysym = static_cast<unsigned char>(c);  // Latin-1
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    // A character that the current keyboard layout has no key for is skipped, and typing goes on
    // with the next one.
    if (!code)
      continue;
    // Upper case by its key with Shift, as the user types it.
    const bool shift = XkbKeycodeToKeysym(display_, code, 0, 0) != keysym;
    const KeyCode shift_code = XKeysymToKeycode(display_, XK_Shift_L);
    // Shift goes down before the key and up after it: 'A' is sent as Shift down, the 'a' key down
    // and up, then Shift up, so the next character starts without Shift.
    if (shift)
      XTestFakeKeyEvent(display_, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shift)
      XTestFakeKeyEvent(display_, shift_code, False, CurrentTime);
  }
  XFlush(display_);
}

}  // namespace ui::test

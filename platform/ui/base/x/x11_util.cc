/*
 * Wraps Xlib calls on GDK's default display, so that callers can read and write window properties,
 * send messages and set shapes. The public setters and getters pass through ChangeProperty and
 * ReadProperty, which turn names into atoms with GetAtom and guard the request with a
 * ScopedX11ErrorTrap. Reads wait for the server and can tell failure; writes return as soon as the
 * request is made, so their true says nothing of its outcome. Without an X11 display, GetXDisplay
 * gives null and the callers return false, 0 or an empty value.
 */
#include "ui/base/x/x11_util.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <map>

#include "base/no_destructor.h"

namespace ui {

namespace {

GdkDisplay* GetGdkX11Display() {
  // GDK may run on another backend, such as Wayland, where a default display exists but has no
  // Xlib connection; the type check keeps the X11-only calls away from it.
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display))
    return nullptr;
  return display;
}

// Reads a whole property; null when it is missing or of `format`/`type`
// other than asked (a type of 0 takes any type).
struct PropertyData {
  // Xlib allocates `data` and the destructor frees it with XFree. A copy would free the same
  // buffer twice, so ReadProperty fills the caller's object through a pointer.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;
  ~PropertyData() {
    if (data)
      XFree(data);
  }
};

// False covers a missing window, an X error, a missing property and a mismatch of type or format.
// `out` may still hold data after a false return, which its destructor frees.
bool ReadProperty(XID window,
                  const std::string& name,
                  Atom expected_type,
                  int expected_format,
                  PropertyData* out) {
  Display* display = GetXDisplay();
  if (!display || !window)
    return false;
  ScopedX11ErrorTrap trap;
  unsigned long remaining = 0;
  // The length counts 32-bit units, so 1 << 24 asks for up to 64 MiB. False keeps the property on
  // the server after the read.
  const int status = XGetWindowProperty(
      display, window, GetAtom(name), 0, 1 << 24, False,
      expected_type ? expected_type : AnyPropertyType, &out->type, &out->format,
      &out->count, &remaining, &out->data);
  // Finish comes first so that the trap ends whatever the status is. Xlib allocates a byte even
  // for an empty property, so null data means a missing one, while an empty one passes with a
  // count of 0.
  if (trap.Finish() != 0 || status != Success || !out->data)
    return false;
  // When the type differs from the one asked for, Xlib still reports success, with the actual type
  // and no items; this comparison turns that into a failure.
  return out->format == expected_format &&
         (!expected_type || out->type == expected_type);
}

bool ChangeProperty(XID window,
                    const std::string& name,
                    Atom type,
                    int format,
                    const void* data,
                    int count) {
  Display* display = GetXDisplay();
  if (!display || !window)
    return false;
  // The trap is left to its destructor, which does not wait for the server: a write costs no round
  // trip, and an error from a window that has gone is dropped.
  ScopedX11ErrorTrap trap;
  XChangeProperty(display, window, GetAtom(name), type, format, PropModeReplace,
                  static_cast<const unsigned char*>(data), count);
  return true;
}

}  // namespace

Display* GetXDisplay() {
  GdkDisplay* display = GetGdkX11Display();
  return display ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

bool IsX11() {
  return GetGdkX11Display() != nullptr;
}

XID GetX11RootWindow() {
  Display* display = GetXDisplay();
  return display ? DefaultRootWindow(display) : 0;
}

XID GetXidOfGdkWindow(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window))
    return 0;
  return GDK_WINDOW_XID(window);
}

GdkVisual* GetX11DefaultVisual() {
  GdkScreen* screen = gdk_screen_get_default();
  if (!IsX11() || !screen || !GDK_IS_X11_SCREEN(screen))
    return nullptr;
  Screen* xscreen = gdk_x11_screen_get_xscreen(screen);
  // GDK has its own objects for visuals, so the screen's Xlib visual is matched to GDK's by its
  // id. The result belongs to GDK and is not to be released by the caller.
  return xscreen ? gdk_x11_screen_lookup_visual(
                       screen, XVisualIDFromVisual(DefaultVisualOfScreen(xscreen)))
                 : nullptr;
}

XAtom GetAtom(const std::string& name) {
  Display* display = GetXDisplay();
  if (!display)
    return 0;
  // One display per process: GDK's default one.
  static base::NoDestructor<std::map<std::string, XAtom>> cache;
  auto it = cache->find(name);
  if (it != cache->end())
    return it->second;
  // False makes the server create the atom when it does not exist yet. Only the first lookup of a
  // name costs a round trip, as an atom keeps its value while the server runs.
  const XAtom atom = XInternAtom(display, name.c_str(), False);
  cache->emplace(name, atom);
  return atom;
}

std::string GetAtomName(XAtom atom) {
  Display* display = GetXDisplay();
  if (!display || !atom)
    return std::string();
  // An atom the server does not know raises an X error and yields a null name; the trap absorbs
  // the error and the caller gets an empty string.
  ScopedX11ErrorTrap trap;
  char* name = XGetAtomName(display, atom);
  trap.Finish();
  if (!name)
    return std::string();
  std::string result(name);
  // Xlib allocated the name, so it is copied into `result` before it is freed.
  XFree(name);
  return result;
}

// Pushes onto GDK's stack of traps, so each push needs exactly one pop. `done_` ensures that:
// either Finish or the destructor pops, never both.
ScopedX11ErrorTrap::ScopedX11ErrorTrap() : display_(GetXDisplay()) {
  if (GdkDisplay* display = GetGdkX11Display())
    gdk_x11_display_error_trap_push(display);
}

ScopedX11ErrorTrap::~ScopedX11ErrorTrap() {
  if (done_ || !display_)
    return;
  done_ = true;
  // Popping this way does not sync with the server; GDK goes on ignoring the errors of the
  // requests made under the trap when they arrive later.
  if (GdkDisplay* display = GetGdkX11Display())
    gdk_x11_display_error_trap_pop_ignored(display);
}

int ScopedX11ErrorTrap::Finish() {
  if (done_ || !display_)
    return 0;
  done_ = true;
  GdkDisplay* display = GetGdkX11Display();
  // This pop syncs with the server first, so errors of requests still under way are counted too.
  // That round trip is why the setters do without Finish.
  return display ? gdk_x11_display_error_trap_pop(display) : 0;
}

bool SetAtomArrayProperty(XID window,
                          const std::string& name,
                          const std::string& type,
                          const std::vector<std::string>& atom_names) {
  // Atom is as wide as a long, which is the form Xlib wants for format-32 data, so the vector can
  // be passed as it is. An empty list leaves the property in place with no items.
  std::vector<Atom> atoms;
  for (const std::string& atom_name : atom_names)
    atoms.push_back(GetAtom(atom_name));
  return ChangeProperty(window, name, GetAtom(type), 32, atoms.data(),
                        static_cast<int>(atoms.size()));
}

bool SetAtomProperty(XID window,
                     const std::string& name,
                     const std::string& type,
                     const std::string& atom_name) {
  return SetAtomArrayProperty(window, name, type, {atom_name});
}

bool SetWindowProperty(XID window, const std::string& name, XID value) {
  // Format-32 data goes to Xlib as longs.
  const long data = static_cast<long>(value);
  return ChangeProperty(window, name, XA_WINDOW, 32, &data, 1);
}

bool SetCardinalArrayProperty(XID window,
                              const std::string& name,
                              const std::vector<uint32_t>& values) {
  // Each value is widened to a long, because Xlib steps through format-32 data by longs, 8 bytes
  // each on 64-bit Linux. Passing the uint32_t array itself would make it read past the end.
  std::vector<long> data(values.begin(), values.end());
  return ChangeProperty(window, name, XA_CARDINAL, 32, data.data(),
                        static_cast<int>(data.size()));
}

bool SetStringProperty(XID window,
                       const std::string& name,
                       const std::string& type,
                       const std::string& value) {
  // Format 8 counts bytes, so the length is the string's size: NULs inside are kept and no
  // terminator is added.
  return ChangeProperty(window, name, GetAtom(type), 8, value.data(),
                        static_cast<int>(value.size()));
}

bool DeleteProperty(XID window, const std::string& name) {
  Display* display = GetXDisplay();
  if (!display || !window)
    return false;
  ScopedX11ErrorTrap trap;
  XDeleteProperty(display, window, GetAtom(name));
  return true;
}

std::optional<std::vector<std::string>> GetAtomArrayProperty(
    XID window,
    const std::string& name) {
  PropertyData property;
  if (!ReadProperty(window, name, XA_ATOM, 32, &property))
    return std::nullopt;
  std::vector<std::string> names;
  const Atom* atoms = reinterpret_cast<const Atom*>(property.data);
  // Each name is a round trip of its own to the server. An atom without a name becomes an empty
  // string, so positions still match the property's.
  for (unsigned long i = 0; i < property.count; ++i)
    names.push_back(GetAtomName(atoms[i]));
  return names;
}

std::optional<std::vector<uint32_t>> GetCardinalArrayProperty(
    XID window,
    const std::string& name) {
  PropertyData property;
  if (!ReadProperty(window, name, XA_CARDINAL, 32, &property))
    return std::nullopt;
  const long* values = reinterpret_cast<const long*>(property.data);
  std::vector<uint32_t> result;
  // Items arrive as longs, and the cast keeps the low 32 bits. A value such as 0xff112233 comes
  // back unchanged, whatever fills the upper half of a 64-bit long.
  for (unsigned long i = 0; i < property.count; ++i)
    result.push_back(static_cast<uint32_t>(values[i]));
  return result;
}

std::optional<XID> GetWindowProperty(XID window, const std::string& name) {
  PropertyData property;
  // An empty property of the right type passes ReadProperty with a count of 0, so the count must
  // be checked before the first item is read.
  if (!ReadProperty(window, name, XA_WINDOW, 32, &property) ||
      property.count < 1) {
    return std::nullopt;
  }
  return static_cast<XID>(reinterpret_cast<const long*>(property.data)[0]);
}

std::optional<std::vector<XID>> GetWindowArrayProperty(
    XID window,
    const std::string& name) {
  PropertyData property;
  if (!ReadProperty(window, name, XA_WINDOW, 32, &property))
    return std::nullopt;
  const long* ids = reinterpret_cast<const long*>(property.data);
  std::vector<XID> windows;
  for (unsigned long i = 0; i < property.count; ++i)
    windows.push_back(static_cast<XID>(ids[i]));
  return windows;
}

std::optional<std::string> GetStringProperty(XID window,
                                             const std::string& name) {
  PropertyData property;
  // Type 0 accepts any type, so STRING and UTF8_STRING properties both work; the bytes are
  // returned without conversion.
  if (!ReadProperty(window, name, 0, 8, &property))
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(property.data),
                     property.count);
}

bool SendClientMessageToRoot(XID window,
                             const std::string& message_type,
                             const long (&data)[5],
                             long event_mask) {
  Display* display = GetXDisplay();
  if (!display)
    return false;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  // This names the window the message is about. The event itself is sent to the root window, where
  // `event_mask` selects which clients receive it.
  event.xclient.window = window;
  event.xclient.message_type = GetAtom(message_type);
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i)
    event.xclient.data.l[i] = data[i];
  ScopedX11ErrorTrap trap;
  XSendEvent(display, DefaultRootWindow(display), False, event_mask, &event);
  return true;
}

bool X11WindowExists(XID window) {
  Display* display = GetXDisplay();
  if (!display || !window)
    return false;
  ScopedX11ErrorTrap trap;
  XWindowAttributes attributes;
  // The request needs a reply, so the answer reflects the server's state at that moment; the
  // window may go right afterwards.
  const int status = XGetWindowAttributes(display, window, &attributes);
  return trap.Finish() == 0 && status != 0;
}

bool SetInputShape(XID window,
                   const std::optional<std::vector<gfx::Rect>>& rects) {
  Display* display = GetXDisplay();
  if (!display || !window)
    return false;
  ScopedX11ErrorTrap trap;
  if (!rects) {
    // A mask of None removes the input shape, which gives the window its default region back. An
    // empty list is different: it sets an empty region, and the window then gets no pointer input.
    XShapeCombineMask(display, window, ShapeInput, 0, 0, 0 /* None */,
                      ShapeSet);
  } else {
    std::vector<XRectangle> x_rects;
    for (const gfx::Rect& rect : *rects) {
      x_rects.push_back({static_cast<short>(rect.x()),
                         static_cast<short>(rect.y()),
                         static_cast<unsigned short>(rect.width()),
                         static_cast<unsigned short>(rect.height())});
    }
    // The ordering is a promise to the server, which may raise an error when it is broken. Several
    // rectangles come in the caller's order, hence Unsorted; one or none is trivially YXBanded.
    XShapeCombineRectangles(display, window, ShapeInput, 0, 0, x_rects.data(),
                            static_cast<int>(x_rects.size()), ShapeSet,
                            x_rects.size() > 1 ? Unsorted : YXBanded);
  }
  return true;
}

}  // namespace ui

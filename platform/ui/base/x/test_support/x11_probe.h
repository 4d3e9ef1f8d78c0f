#ifndef UI_BASE_X_TEST_SUPPORT_X11_PROBE_H_
#define UI_BASE_X_TEST_SUPPORT_X11_PROBE_H_

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/gfx/sk_color.h"
#include "ui/gfx/geometry/rect.h"

typedef struct _XDisplay Display;

namespace ui::test {

// Reads what the X server (and so the window manager) knows of windows,
// over a connection of its own: tests check the product's windows with it
// without going through the product's code.
class X11Probe {
 public:
  using XID = unsigned long;

  // Opens $DISPLAY; valid() is false when that fails.
  X11Probe();
  X11Probe(const X11Probe&) = delete;
  X11Probe& operator=(const X11Probe&) = delete;
  ~X11Probe();

  bool valid() const { return display_ != nullptr; }
  XID root() const;

  // Property values; nothing when the property is missing or of another
  // type.
  std::optional<std::vector<std::string>> GetAtoms(XID window,
                                                   const std::string& name);
  std::optional<std::vector<long>> GetCardinals(XID window,
                                                const std::string& name);
  std::optional<XID> GetWindow(XID window, const std::string& name);
  // Any 8-bit property, NULs included.
  std::optional<std::string> GetString(XID window, const std::string& name);
  // The text of WM_NAME or _NET_WM_NAME.
  std::optional<std::string> GetTitle(XID window);

  // The window's size hints: minimum and maximum size when given.
  struct SizeHints {
    std::optional<gfx::Size> min_size;
    std::optional<gfx::Size> max_size;
  };
  SizeHints GetSizeHints(XID window);

  // Where the window's area is on the screen.
  std::optional<gfx::Rect> GetBounds(XID window);
  bool IsMapped(XID window);
  bool Exists(XID window);
  // The input region (XShape), in window coordinates.
  std::vector<gfx::Rect> GetInputShape(XID window);
  // The window that has the focus.
  XID GetFocusWindow();
  // The window manager's stacking order, bottom first
  // (_NET_CLIENT_LIST_STACKING of the root window).
  std::vector<XID> GetStacking();

  // Asks the window manager to resize the window, as another client
  // would (the window manager applies the size hints).
  void RequestResize(XID window, int width, int height);

  // Sends the window the window manager's close request
  // (WM_DELETE_WINDOW), as its close button does.
  void SendDeleteWindow(XID window);
  // Moves the pointer to `x`, `y` on the screen and clicks `button`
  // there, as the user would (XTest).
  void Click(int x, int y, unsigned button);
  // The two halves of a drag, as the user would (XTest): the pointer moves
  // to `x`, `y`; `button` goes down or up.
  void MovePointer(int x, int y);
  void SetButton(unsigned button, bool down);
  // Types printable ASCII `text` on the keyboard (XTest), to whatever
  // window has the focus.
  void TypeText(const std::string& text);

  // The colour of one pixel of the window, read from the server; the alpha
  // is 255.
  std::optional<SkColor> GetPixel(XID window, int x, int y);
  // The pixels (0xRRGGBB) of `rect` of the window, row by row; empty when
  // they cannot be read.
  std::vector<uint32_t> GetPixels(XID window, const gfx::Rect& rect);
  // The window's pixels as a PNG file.
  bool SaveScreenshot(XID window, const std::string& png_path);

 private:
  Display* display_ = nullptr;
};

}  // namespace ui::test

#endif  // UI_BASE_X_TEST_SUPPORT_X11_PROBE_H_

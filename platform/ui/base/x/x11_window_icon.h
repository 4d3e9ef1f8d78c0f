#ifndef UI_BASE_X_X11_WINDOW_ICON_H_
#define UI_BASE_X_X11_WINDOW_ICON_H_

#include <stdint.h>

#include <vector>

#include "ui/gfx/image/image_skia.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace ui {

// The largest icon of a _NET_WM_ICON value (width, height, then width *
// height ARGB pixels, repeated); a null representation when the value
// holds no complete icon. Icons that claim more pixels than the value
// holds end the list.
gfx::ImageSkiaRep LargestIconOfNetWmIcon(const std::vector<uint32_t>& value);

// The largest icon that the X window `window` gives in its _NET_WM_ICON
// property; an empty image when it has none or without X11.
gfx::ImageSkia GetX11WindowIcon(unsigned long window);

}  // namespace ui

#endif  // UI_BASE_X_X11_WINDOW_ICON_H_

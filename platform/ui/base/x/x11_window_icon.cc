/*
 * Turns the _NET_WM_ICON property of an X window into an image. GetX11WindowIcon reads the raw
 * numbers, and LargestIconOfNetWmIcon walks the icons packed in them, then copies the biggest into
 * a premultiplied bitmap.
 */
#include "ui/base/x/x11_window_icon.h"

#include <optional>

#include "ui/base/x/x11_util.h"

namespace ui {

gfx::ImageSkiaRep LargestIconOfNetWmIcon(const std::vector<uint32_t>& value) {
  size_t best = 0;
  uint64_t best_area = 0;
  uint32_t best_width = 0;
  uint32_t best_height = 0;
  for (size_t at = 0; at + 2 <= value.size();) {
    const uint32_t width = value[at];
    const uint32_t height = value[at + 1];
    const uint64_t area = static_cast<uint64_t>(width) * height;
    // Bounded by what the value holds, so no size can overflow below.
    if (area > value.size() - at - 2)
      break;
    // The strict comparison keeps the first of equally large icons and never picks an empty one.
    // An icon with a side over 32768 is passed over, but the walk goes on behind it.
    if (area > best_area && width <= 32768 && height <= 32768) {
      best = at + 2;
      best_area = area;
      best_width = width;
      best_height = height;
    }
    at += 2 + area;
  }
  if (!best_area)
    return gfx::ImageSkiaRep();
  gfx::ImageSkiaRep rep = gfx::ImageSkiaRep::CreateARGB32(
      static_cast<int>(best_width), static_cast<int>(best_height), 1.0f);
  if (rep.is_null())
    return rep;
  // The property's pixels are straight ARGB; the bitmap's premultiplied.
  for (uint32_t y = 0; y < best_height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(rep.pixels() + y * rep.row_bytes());
    for (uint32_t x = 0; x < best_width; ++x) {
      const uint32_t argb = value[best + y * best_width + x];
      const uint32_t a = argb >> 24;
      // Adding 127 rounds to the nearest value: with alpha 0x80, 0x40 gives (64 * 128 + 127) / 255
      // = 32, or 0x20.
      auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
      row[x] = a << 24 | premultiply((argb >> 16) & 0xff) << 16 |
               premultiply((argb >> 8) & 0xff) << 8 | premultiply(argb & 0xff);
    }
  }
  // The pixels were written behind cairo's back, so it must be told to drop anything it has cached
  // of the surface.
  cairo_surface_mark_dirty(rep.surface());
  return rep;
}

gfx::ImageSkia GetX11WindowIcon(unsigned long window) {
  std::optional<std::vector<uint32_t>> value =
      GetCardinalArrayProperty(window, "_NET_WM_ICON");
  if (!value)
    return gfx::ImageSkia();
  gfx::ImageSkiaRep rep = LargestIconOfNetWmIcon(*value);
  return rep.is_null() ? gfx::ImageSkia() : gfx::ImageSkia(rep);
}

}  // namespace ui

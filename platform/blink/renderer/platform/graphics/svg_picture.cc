/*
 * Parses SVG markup with librsvg, reads the root's dimensions once, and draws the document into a
 * cairo context on demand. Parse creates the handle and the constructor fills the size fields,
 * from which NaturalSize works without consulting librsvg again. A picture can also travel with a
 * cairo surface as user data, stored and found under one shared key.
 */
#include "blink/renderer/platform/graphics/svg_picture.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>

namespace blink {

namespace {

// Cairo identifies user data by the key's address, so storing and finding must both use this
// object.
const cairo_user_data_key_t kPictureKey = {};

// A length of the root in CSS pixels, when it does not depend on a
// viewport or a font.
bool AbsolutePixels(const RsvgLength& length, double* px) {
  switch (length.unit) {
    case RSVG_UNIT_PX:
      *px = length.length;
      break;
    case RSVG_UNIT_IN:
      *px = length.length * 96;
      break;
    case RSVG_UNIT_CM:
      *px = length.length * 96 / 2.54;
      break;
    case RSVG_UNIT_MM:
      *px = length.length * 96 / 25.4;
      break;
    case RSVG_UNIT_PT:
      *px = length.length * 96 / 72;
      break;
    case RSVG_UNIT_PC:
      *px = length.length * 16;
      break;
    // Percentages and font-relative units end here, leaving the length unset.
    default:
      return false;
  }
  // The output is already written when a negative or non-finite result is refused, so width_ and
  // height_ mean something only when their flags are true.
  return std::isfinite(*px) && *px >= 0;
}

}  // namespace

// Takes over the caller's reference to the handle, which the destructor drops.
SvgPicture::SvgPicture(RsvgHandle* handle) : handle_(handle) {
  gboolean has_width = false, has_height = false, has_viewbox = false;
  RsvgLength width{}, height{};
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(handle_, &has_width, &width, &has_height,
                                       &height, &has_viewbox, &viewbox);
  has_width_ = has_width && AbsolutePixels(width, &width_);
  has_height_ = has_height && AbsolutePixels(height, &height_);
  // A viewBox with a zero side leaves the ratio at 0, which also avoids dividing by zero.
  if (has_viewbox && viewbox.width > 0 && viewbox.height > 0)
    aspect_ratio_ = viewbox.width / viewbox.height;
}

SvgPicture::~SvgPicture() {
  g_object_unref(handle_);
}

std::unique_ptr<SvgPicture> SvgPicture::Parse(std::string_view markup,
                                              std::string* error) {
  GError* gerror = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(
      reinterpret_cast<const guint8*>(markup.data()), markup.size(), &gerror);
  if (!handle) {
    *error = gerror ? gerror->message : "not an SVG document";
    g_clear_error(&gerror);
    return nullptr;
  }
  return std::unique_ptr<SvgPicture>(new SvgPicture(handle));
}

void SvgPicture::NaturalSize(int* width, int* height) const {
  double w = 300, h = 150;
  if (has_width_ && has_height_) {
    w = width_;
    h = height_;
  } else if (has_width_) {
    w = width_;
    // A width of 400 with a ratio of 2 gives a height of 200.
    h = aspect_ratio_ > 0 ? w / aspect_ratio_ : 150;
  } else if (has_height_) {
    h = height_;
    w = aspect_ratio_ > 0 ? h * aspect_ratio_ : 300;
  } else if (aspect_ratio_ > 0) {
    // Contained in the default object size.
    if (aspect_ratio_ > 2) {
      // A ratio of 4 is wider than the 300x150 box, so the width stays 300 and the height becomes
      // 75.
      h = 300 / aspect_ratio_;
    } else {
      // A ratio of 1 keeps the height at 150 and narrows the width to 150.
      w = 150 * aspect_ratio_;
    }
  }
  *width = static_cast<int>(std::lround(std::min(w, 1e6)));
  *height = static_cast<int>(std::lround(std::min(h, 1e6)));
}

void SvgPicture::Draw(cairo_t* cr,
                      double x,
                      double y,
                      double width,
                      double height) const {
  if (width <= 0 || height <= 0)
    return;
  RsvgRectangle viewport{x, y, width, height};
  cairo_save(cr);
  // A document librsvg refuses halfway (a cycle of references, too many
  // elements) shows what it drew so far, as a browser shows it.
  rsvg_handle_render_document(handle_, cr, &viewport, nullptr);
  cairo_restore(cr);
}

SvgPicture* SvgPicture::FromSurface(cairo_surface_t* surface) {
  if (!surface)
    return nullptr;
  // The surface still owns the result, which is null when nothing was attached under the key.
  return static_cast<SvgPicture*>(
      cairo_surface_get_user_data(surface, &kPictureKey));
}

void SvgPicture::AttachToSurface(cairo_surface_t* surface,
                                 std::unique_ptr<SvgPicture> picture) {
  // After release() the callback is what deletes the picture, also when a later attachment
  // replaces it.
  cairo_surface_set_user_data(
      surface, &kPictureKey, picture.release(),
      [](void* p) { delete static_cast<SvgPicture*>(p); });
}

}  // namespace blink

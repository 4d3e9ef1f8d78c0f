#ifndef BLINK_RENDERER_PLATFORM_GRAPHICS_SVG_PICTURE_H_
#define BLINK_RENDERER_PLATFORM_GRAPHICS_SVG_PICTURE_H_

// An SVG document parsed by librsvg, drawn as vectors at whatever size it
// is shown (an inline <svg>, an SVG image, an SVG background). The
// document is read from memory with no base URL, so librsvg resolves none
// of its references to files or the network (data: URLs still work).

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>

typedef struct _RsvgHandle RsvgHandle;

namespace blink {

class SvgPicture {
 public:
  // Null when `markup` is no SVG document librsvg can read.
  static std::unique_ptr<SvgPicture> Parse(std::string_view markup,
                                           std::string* error);
  SvgPicture(const SvgPicture&) = delete;
  SvgPicture& operator=(const SvgPicture&) = delete;
  ~SvgPicture();

  // The root's width and height when given in absolute units (px, or
  // none), and the viewBox's aspect ratio (width / height, 0 when none).
  bool has_width() const { return has_width_; }
  bool has_height() const { return has_height_; }
  double width() const { return width_; }
  double height() const { return height_; }
  double aspect_ratio() const { return aspect_ratio_; }

  // The size an image of this document has on its own: its width and
  // height, what its aspect ratio gives for the one missing, else
  // 300x150 (as browsers do), the ratio fitted into it when it has one.
  void NaturalSize(int* width, int* height) const;

  // Draws the document fitted into the rectangle (its viewBox mapped as
  // preserveAspectRatio says).
  void Draw(cairo_t* cr, double x, double y, double width, double height) const;

  // The picture attached to a decoded image's surface, if it is an SVG.
  static SvgPicture* FromSurface(cairo_surface_t* surface);
  // Hands `picture` to `surface`, which destroys it with itself.
  static void AttachToSurface(cairo_surface_t* surface,
                              std::unique_ptr<SvgPicture> picture);

 private:
  explicit SvgPicture(RsvgHandle* handle);

  RsvgHandle* handle_;
  bool has_width_ = false;
  bool has_height_ = false;
  double width_ = 0;
  double height_ = 0;
  double aspect_ratio_ = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_PLATFORM_GRAPHICS_SVG_PICTURE_H_

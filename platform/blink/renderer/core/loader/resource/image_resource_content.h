#ifndef BLINK_RENDERER_CORE_LOADER_RESOURCE_IMAGE_RESOURCE_CONTENT_H_
#define BLINK_RENDERER_CORE_LOADER_RESOURCE_IMAGE_RESOURCE_CONTENT_H_

#include <cairo.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/memory/ref_counted.h"
#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/loader/fetch/resource_memory.h"
#include "url/gurl.h"

namespace blink {

// A decoded page image: the first frame as premultiplied ARGB32 pixels in a
// cairo image surface, which layout paints. Decoding uses gdk-pixbuf for
// the formats pages use (PNG, JPEG, GIF, BMP, ICO, WebP), told apart by
// their bytes. SVG (told by its type) is parsed by librsvg: its surface
// holds the pixels at the natural size and carries the SvgPicture that
// painting draws at the size shown. An image whose header claims more
// than kMaxPixels or a side over kMaxSide fails before any pixel memory is
// taken.
class ImageResourceContent : public base::RefCounted<ImageResourceContent> {
 public:
  static constexpr int kMaxSide = 32767;
  static constexpr long long kMaxPixels = 1LL << 26;

  // Null when the bytes are not an image of a known format, are broken, or
  // claim too much; `error` then says why.
  static scoped_refptr<ImageResourceContent> Decode(std::string_view bytes,
                                                    const std::string& mime_type,
                                                    const GURL& url,
                                                    std::string* error);

  int width() const { return width_; }
  int height() const { return height_; }
  const GURL& url() const { return url_; }
  // Owned by this object; valid while it lives.
  cairo_surface_t* surface() const { return surface_; }

 private:
  friend class base::RefCounted<ImageResourceContent>;
  ImageResourceContent(cairo_surface_t* surface, const GURL& url);
  static scoped_refptr<ImageResourceContent> DecodeSvg(std::string_view bytes,
                                                       const GURL& url,
                                                       std::string* error);
  ~ImageResourceContent();
  // The image counted among the renderer's resources while it lives.
  static scoped_refptr<ImageResourceContent> Tracked(
      scoped_refptr<ImageResourceContent> image, size_t encoded_size);

  cairo_surface_t* surface_;
  int width_;
  int height_;
  GURL url_;
  std::optional<TrackedResourceMemory> memory_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LOADER_RESOURCE_IMAGE_RESOURCE_CONTENT_H_

/*
 * Turns the encoded bytes of a page image into pixels on a cairo surface, held by a ref-counted
 * object. Decode picks the format, then either hands the bytes to DecodeSvg or feeds them to a
 * gdk-pixbuf loader, whose size callback reports back through a SizeCheck on Decode's stack.
 * CopyPixels converts the loader's rows to cairo's layout. Images from both paths go through
 * Tracked, which records their memory use; a failure on either path comes out as null.
 */
#include "blink/renderer/core/loader/resource/image_resource_content.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "base/strings/string_util.h"
#include "blink/renderer/platform/graphics/svg_picture.h"

namespace blink {

namespace {

// The gdk-pixbuf module for bytes of a page image, or null. Formats pages
// never use (TIFF, TGA, PNM, XBM...) are not decoded at all.
const char* SniffType(std::string_view bytes, const std::string& mime_type) {
  auto starts = [&](std::string_view magic) {
    // substr clamps to the bytes there are, so input shorter than the magic compares unequal.
    return bytes.substr(0, magic.size()) == magic;
  };
  if (starts("\x89PNG\r\n\x1a\n"))
    return "png";
  if (starts("\xFF\xD8\xFF"))
    return "jpeg";
  if (starts("GIF87a") || starts("GIF89a"))
    return "gif";
  if (starts("RIFF") && bytes.substr(8, 4) == "WEBP")
    return "webp";
  if (starts("BM"))
    return "bmp";
  // The length is explicit because the literal starts with a NUL: taken from the pointer alone,
  // the view would be empty and match any input.
  if (starts(std::string_view("\0\0\1\0", 4)))
    return "ico";
  // SVG goes by its exact type, already in lower case, and only after the magics: PNG bytes
  // labelled image/svg+xml still decode as PNG.
  if (mime_type == "image/svg+xml")
    return "svg";
  return nullptr;
}

// The limits are inclusive: 8192x8192 is exactly 1 << 26 pixels and passes, 8193x8192 fails, and
// 40000x1 fails on its side alone. The product is taken in long long, so it cannot overflow.
bool TooLarge(long long width, long long height) {
  return width <= 0 || height <= 0 || width > ImageResourceContent::kMaxSide ||
         height > ImageResourceContent::kMaxSide ||
         width * height > ImageResourceContent::kMaxPixels;
}

// Carries the claimed size out of the signal handler, so that Decode can name it in the error when
// there are no pixels to measure.
struct SizeCheck {
  bool too_big = false;
  int width = 0;
  int height = 0;
};

void OnSizePrepared(GdkPixbufLoader* loader, int width, int height,
                    gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  check->width = width;
  check->height = height;
  if (TooLarge(width, height)) {
    // A zero size makes the format modules stop before they allocate the
    // pixels (asking for a smaller one does not: some decode in full
    // first).
    check->too_big = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
}

// gdk-pixbuf's RGB(A) rows to cairo's premultiplied native-endian ARGB32.
void CopyPixels(GdkPixbuf* pixbuf, cairo_surface_t* surface) {
  int width = gdk_pixbuf_get_width(pixbuf);
  int height = gdk_pixbuf_get_height(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  int src_stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  int dst_stride = cairo_image_surface_get_stride(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  for (int y = 0; y < height; ++y) {
    // Rows are found by stride, since either side may pad them; the size_t cast keeps the offset
    // out of int arithmetic.
    const guchar* s = src + static_cast<size_t>(y) * src_stride;
    auto* d = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) *
                                                     dst_stride);
    for (int x = 0; x < width; ++x, s += channels) {
      uint32_t a = alpha ? s[3] : 255;
      // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
      d[x] = (a << 24) | (premultiply(s[0]) << 16) | (premultiply(s[1]) << 8) |
             premultiply(s[2]);
    }
  }
  // Cairo has to be told about pixels written behind its back, or it may go on using cached
  // contents.
  cairo_surface_mark_dirty(surface);
}

}  // namespace

scoped_refptr<ImageResourceContent> ImageResourceContent::DecodeSvg(
    std::string_view bytes, const GURL& url, std::string* error) {
  std::unique_ptr<SvgPicture> picture = SvgPicture::Parse(bytes, error);
  if (!picture) return nullptr;
  int width = 0, height = 0;
  picture->NaturalSize(&width, &height);
  if (TooLarge(width, height)) {
    *error = "image too large (" + std::to_string(width) + "x" +
             std::to_string(height) + ")";
    return nullptr;
  }
  // Pixels at the natural size for what needs them; painting draws the
  // picture attached to them at the size shown.
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    *error = "out of memory";
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  picture->Draw(cr, 0, 0, width, height);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // The picture is moved from here, so this has to come after Draw.
  SvgPicture::AttachToSurface(surface, std::move(picture));
  return scoped_refptr<ImageResourceContent>(
      new ImageResourceContent(surface, url));
}

// Takes over the caller's reference to `surface`, which the destructor drops; callers must not
// destroy it themselves.
ImageResourceContent::ImageResourceContent(cairo_surface_t* surface,
                                           const GURL& url)
    : surface_(surface),
      width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface)),
      url_(url) {}

ImageResourceContent::~ImageResourceContent() {
  cairo_surface_destroy(surface_);
}

scoped_refptr<ImageResourceContent> ImageResourceContent::Decode(
    std::string_view bytes, const std::string& mime_type, const GURL& url,
    std::string* error) {
  const char* type = SniffType(bytes, base::ToLowerASCII(mime_type));
  if (!type) {
    *error = "not an image of a known format";
    return nullptr;
  }
  if (!std::strcmp(type, "svg"))
    return Tracked(DecodeSvg(bytes, url, error), bytes.size());
  GError* gerror = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &gerror);
  if (!loader) {
    *error = gerror ? gerror->message : "no decoder";
    g_clear_error(&gerror);
    return nullptr;
  }
  SizeCheck check;
  // The handler writes to `check` during write or close, so `check` has to live until the loader
  // is done.
  g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared),
                   &check);
  bool ok = gdk_pixbuf_loader_write(
      loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
      &gerror);
  g_clear_error(&gerror);
  // A loader must be closed before its last reference goes, even after a failed write, so the call
  // stands to the left of && where it cannot be skipped.
  ok = gdk_pixbuf_loader_close(loader, ok ? &gerror : nullptr) && ok;
  std::string message = gerror ? gerror->message : "broken image data";
  g_clear_error(&gerror);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  scoped_refptr<ImageResourceContent> result;
  // Tested first because the zero size set by the handler can also make the loader fail, and the
  // size is the more useful message.
  if (check.too_big) {
    *error = "image too large (" + std::to_string(check.width) + "x" +
             std::to_string(check.height) + ")";
  } else if (!ok || !pixbuf) {
    *error = message;
  } else {
    int width = gdk_pixbuf_get_width(pixbuf);
    int height = gdk_pixbuf_get_height(pixbuf);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      *error = "out of memory";
    } else {
      cairo_surface_flush(surface);
      CopyPixels(pixbuf, surface);
      result = scoped_refptr<ImageResourceContent>(
          new ImageResourceContent(surface, url));
    }
  }
  // The pixbuf belongs to the loader, so this must wait until CopyPixels has read it.
  g_object_unref(loader);
  return Tracked(std::move(result), bytes.size());
}

// static
scoped_refptr<ImageResourceContent> ImageResourceContent::Tracked(
    scoped_refptr<ImageResourceContent> image, size_t encoded_size) {
  // Null passes straight through, so callers need not check first. A 100x50 image has a stride of
  // 400 and counts as 20000 decoded bytes.
  if (image) {
    image->memory_.emplace(
        ResourceKind::kImage, encoded_size,
        static_cast<size_t>(cairo_image_surface_get_stride(image->surface_)) *
            image->height_);
  }
  return image;
}

}  // namespace blink

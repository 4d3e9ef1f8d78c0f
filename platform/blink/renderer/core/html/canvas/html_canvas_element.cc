/*
 * Holds the pixels behind a canvas element and hands them out for drawing and for PNG export. The
 * size is not stored: it is parsed from the width and height attributes whenever it is needed. The
 * cairo surface is made lazily by Bitmap(), and a change to either attribute drops it, so the next
 * use starts from a blank surface of the new size. The 2D context is created once and outlasts
 * such resets.
 */
#include "blink/renderer/core/html/canvas/html_canvas_element.h"

#include <cstdlib>

#include <glib.h>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/html/canvas/canvas_rendering_context_2d.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

// A non-negative integer attribute as HTML parses one, or `fallback`.
uint32_t DimensionAttribute(const std::string* value, uint32_t fallback) {
  if (!value) return fallback;
  const char* p = value->c_str();
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f') ++p;
  if (*p == '+') ++p;
  // Only leading digits count, so "12px" gives 12, while "-5" and "px" give the fallback.
  if (*p < '0' || *p > '9') return fallback;
  unsigned long long n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + static_cast<unsigned>(*p - '0');
    // Checking after each digit stops n long before it could wrap, however many digits follow.
    if (n > 0x7fffffff) return fallback;
  }
  return static_cast<uint32_t>(n);
}

}  // namespace

HTMLCanvasElement::HTMLCanvasElement(Document& document)
    : HTMLElement(document, "canvas") {}

HTMLCanvasElement::~HTMLCanvasElement() {
  // The context is reference counted and may outlive this element, so it is told before the
  // surface goes away.
  if (context_) context_->CanvasGone();
  if (bitmap_) cairo_surface_destroy(bitmap_);
}

void HTMLCanvasElement::Trace(ScriptWrappableVisitor& visitor) const {
  HTMLElement::Trace(visitor);
  visitor.Trace(context_.get());
}

uint32_t HTMLCanvasElement::width() const {
  return DimensionAttribute(FastGetAttribute("width"), 300);
}

uint32_t HTMLCanvasElement::height() const {
  return DimensionAttribute(FastGetAttribute("height"), 150);
}

void HTMLCanvasElement::setWidth(uint32_t value) {
  // Values past the largest signed integer reset to the default.
  SetAttributeInternal("width", std::to_string(value > 0x7fffffff ? 300 : value));
}

void HTMLCanvasElement::setHeight(uint32_t value) {
  SetAttributeInternal("height", std::to_string(value > 0x7fffffff ? 150 : value));
}

void HTMLCanvasElement::AttributeChanged(
    const std::string& name, const std::string& ns,
    const std::optional<std::string>& old_value,
    const std::optional<std::string>& value) {
  HTMLElement::AttributeChanged(name, ns, old_value, value);
  // Setting either size clears the bitmap, even to the same value.
  if (ns.empty() && (name == "width" || name == "height")) ResetBitmap();
}

// Nothing is allocated here. Clearing bitmap_failed_ lets Bitmap() try again, since the new size
// may be acceptable where the old one was not.
void HTMLCanvasElement::ResetBitmap() {
  if (bitmap_) cairo_surface_destroy(bitmap_);
  bitmap_ = nullptr;
  bitmap_failed_ = false;
  if (context_) context_->BitmapReset();
  DidDraw();
}

cairo_surface_t* HTMLCanvasElement::Bitmap() {
  if (bitmap_ || bitmap_failed_) return bitmap_;
  // With 64-bit operands the product cannot wrap. 8192 x 8192 just fits the area limit; 8192 x
  // 8193 is refused although both sides are within kMaxSide.
  uint64_t w = width(), h = height();
  if (!w || !h || w > kMaxSide || h > kMaxSide || w * h > kMaxArea) {
    // The failure is remembered, so later calls return null at once until ResetBitmap() runs.
    bitmap_failed_ = true;
    return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
  // Cairo reports failure through the status of a non-null surface, so a null check would miss it.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // Out of memory: a canvas without pixels, as a too large one.
    cairo_surface_destroy(surface);
    bitmap_failed_ = true;
    return nullptr;
  }
  bitmap_ = surface;
  return bitmap_;
}

void HTMLCanvasElement::DidDraw() {
  if (DocumentClient* client = GetDocument().client()) client->PaintInvalidated();
}

CanvasRenderingContext2D* HTMLCanvasElement::getContext(
    const std::string& context_id, v8::Local<v8::Value>) {
  if (context_id != "2d") return nullptr;
  if (!context_) context_ = CanvasRenderingContext2D::Create(this);
  return context_.get();
}

std::string HTMLCanvasElement::EncodePng() const {
  std::string png;
  // Being const, this never creates the surface; toDataURL() calls Bitmap() first for that reason.
  if (!bitmap_) return png;
  cairo_surface_flush(bitmap_);
  // Cairo delivers the PNG in pieces, and each call appends one to the string passed as closure.
  cairo_surface_write_to_png_stream(
      bitmap_,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(
            reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  return png;
}

std::string HTMLCanvasElement::toDataURL(const std::optional<std::string>&,
                                         v8::Local<v8::Value>) {
  if (!width() || !height()) return "data:,";
  // A canvas never drawn on is transparent, not missing.
  cairo_surface_t* bitmap = Bitmap();
  if (!bitmap) return "data:,";
  std::string png = EncodePng();
  gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(png.data()),
                                  png.size());
  std::string url = std::string("data:image/png;base64,") + base64;
  // GLib allocated the encoded text, which url has copied by now.
  g_free(base64);
  return url;
}

}  // namespace blink

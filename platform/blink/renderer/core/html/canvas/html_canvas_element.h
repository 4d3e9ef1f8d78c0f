#ifndef BLINK_RENDERER_CORE_HTML_CANVAS_HTML_CANVAS_ELEMENT_H_
#define BLINK_RENDERER_CORE_HTML_CANVAS_HTML_CANVAS_ELEMENT_H_

#include <cairo.h>

#include <optional>
#include <string>

#include "blink/renderer/core/html/html_element.h"
#include "v8.h"

namespace blink {

class CanvasRenderingContext2D;

// <canvas>: a bitmap of width x height pixels (300 x 150 by default) that
// its 2D context draws on, laid out and painted like an image.
class HTMLCanvasElement final : public HTMLElement {
 public:
  explicit HTMLCanvasElement(Document& document);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  // The bitmap's size from the attributes (their defaults when absent or
  // not valid non-negative integers).
  uint32_t width() const;
  uint32_t height() const;
  void setWidth(uint32_t value);
  void setHeight(uint32_t value);

  // "2d" gives the same context on every call; other kinds are not
  // supported here and give null.
  CanvasRenderingContext2D* getContext(const std::string& context_id,
                                       v8::Local<v8::Value> options);
  // The bitmap as a data: URL (PNG whatever the type asks: there is no
  // other encoder). "data:," when the bitmap is empty.
  std::string toDataURL(const std::optional<std::string>& type,
                        v8::Local<v8::Value> quality);
  // The PNG bytes of the bitmap; empty when there is no bitmap.
  std::string EncodePng() const;

  // The bitmap (null while it has no pixels: zero or too large a size).
  // Made on first use; the context draws on it.
  cairo_surface_t* Bitmap();
  cairo_surface_t* ExistingBitmap() const { return bitmap_; }
  // The context drew: the page paints again at its next frame.
  void DidDraw();

  // Bitmaps larger than this (in pixels) are refused: a page cannot
  // make the renderer allocate without bound.
  static constexpr uint64_t kMaxArea = 8192ull * 8192ull;
  static constexpr uint32_t kMaxSide = 32767;

  void AttributeChanged(const std::string& name, const std::string& ns,
                        const std::optional<std::string>& old_value,
                        const std::optional<std::string>& value) override;

 protected:
  ~HTMLCanvasElement() override;

 private:
  void ResetBitmap();

  cairo_surface_t* bitmap_ = nullptr;
  bool bitmap_failed_ = false;
  scoped_refptr<CanvasRenderingContext2D> context_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_CANVAS_HTML_CANVAS_ELEMENT_H_

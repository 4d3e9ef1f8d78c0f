/*
 * Wraps layout rectangles as script objects, singly or as a list. A DOMRect holds a LayoutRect of
 * its own, which the setters change and from which the sides are worked out at each call. A
 * DOMRectList builds its DOMRects once, when it is created, and shows no way to add or remove any
 * later.
 */
#ifndef BLINK_RENDERER_CORE_GEOMETRY_DOM_RECT_H_
#define BLINK_RENDERER_CORE_GEOMETRY_DOM_RECT_H_

#include <algorithm>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

// A rectangle handed to scripts (getBoundingClientRect...). Its sides are
// derived from the origin and size, which may be negative.
class DOMRect final : public ScriptWrappable {
 public:
  static scoped_refptr<DOMRect> Create(const LayoutRect& rect) {
    return scoped_refptr<DOMRect>(new DOMRect(rect));
  }
  // The smallest rectangle around `rects` (empty for none).
  static scoped_refptr<DOMRect> BoundingBox(
      const std::vector<LayoutRect>& rects) {
    if (rects.empty()) return Create(LayoutRect());
    double left = rects[0].x, top = rects[0].y;
    double right = left + rects[0].width, bottom = top + rects[0].height;
    // Rectangles of zero size still stretch the box: {0, 0, 10, 10} and {50, 50, 0, 0} give {0, 0,
    // 50, 50}.
    for (const LayoutRect& r : rects) {
      left = std::min(left, r.x);
      top = std::min(top, r.y);
      right = std::max(right, r.x + r.width);
      bottom = std::max(bottom, r.y + r.height);
    }
    return Create({left, top, right - left, bottom - top});
  }
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  double x() const { return rect_.x; }
  double y() const { return rect_.y; }
  double width() const { return rect_.width; }
  double height() const { return rect_.height; }
  void setX(double v) { rect_.x = v; }
  void setY(double v) { rect_.y = v; }
  void setWidth(double v) { rect_.width = v; }
  void setHeight(double v) { rect_.height = v; }
  // The min and max keep top <= bottom and left <= right for a negative size: y = 10 with height =
  // -4 gives top 6 and bottom 10.
  double top() const { return std::min(rect_.y, rect_.y + rect_.height); }
  double bottom() const { return std::max(rect_.y, rect_.y + rect_.height); }
  double left() const { return std::min(rect_.x, rect_.x + rect_.width); }
  double right() const { return std::max(rect_.x, rect_.x + rect_.width); }

 private:
  explicit DOMRect(const LayoutRect& rect) : rect_(rect) {}
  LayoutRect rect_;
};

// A list of rectangles in the order they were given, holding a reference to each.
class DOMRectList final : public ScriptWrappable {
 public:
  static scoped_refptr<DOMRectList> Create(
      const std::vector<LayoutRect>& rects) {
    return scoped_refptr<DOMRectList>(new DOMRectList(rects));
  }
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  unsigned length() const { return static_cast<unsigned>(rects_.size()); }
  // Null past the end. The pointer is borrowed: the list's own reference is what keeps the
  // rectangle alive.
  DOMRect* item(unsigned index) const {
    return index < rects_.size() ? rects_[index].get() : nullptr;
  }

 private:
  explicit DOMRectList(const std::vector<LayoutRect>& rects) {
    for (const LayoutRect& r : rects) rects_.push_back(DOMRect::Create(r));
  }
  std::vector<scoped_refptr<DOMRect>> rects_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_GEOMETRY_DOM_RECT_H_

/*
 * Reports the rectangles a DOMRectList holds to the visitor, in list order.
 */
#include "blink/renderer/core/geometry/dom_rect.h"

#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

void DOMRectList::Trace(ScriptWrappableVisitor& visitor) const {
  for (const auto& rect : rects_) visitor.Trace(rect.get());
}

}  // namespace blink

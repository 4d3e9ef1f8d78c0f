// The geometry scripts read of elements and documents, from the layout of
// the frame showing them.

#include <cmath>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/geometry/dom_rect.h"
#include "blink/renderer/core/html/html_element.h"

namespace blink {

namespace {

// Scripts may pass NaN and infinities: they scroll to 0.
double Finite(double v) {
  return std::isfinite(v) ? v : 0;
}

// An axis the caller left out stays empty instead of turning into 0, so scrollTo() passes it on as
// absent; a NaN that was given becomes 0.
std::optional<double> Finite(const std::optional<double>& v) {
  if (!v) return std::nullopt;
  return Finite(*v);
}

// Halves round away from zero: 10.5 gives 11 and -10.5 gives -11.
int32_t Round(double v) {
  return static_cast<int32_t>(std::lround(v));
}

}  // namespace

// Asks the document's layout afresh on each call. With no layout the getters below read the fields
// of a default BoxMetrics, so none of them needs its own null check.
BoxMetrics Element::LayoutMetrics() {
  DocumentLayout* layout = GetDocument().Layout();
  return layout ? layout->Metrics(*this) : BoxMetrics();
}

scoped_refptr<DOMRect> Element::getBoundingClientRect() {
  DocumentLayout* layout = GetDocument().Layout();
  std::vector<LayoutRect> rects;
  if (layout) rects = layout->ClientRects(*this);
  return DOMRect::BoundingBox(rects);
}

scoped_refptr<DOMRectList> Element::getClientRects() {
  DocumentLayout* layout = GetDocument().Layout();
  return DOMRectList::Create(layout ? layout->ClientRects(*this)
                                    : std::vector<LayoutRect>());
}

int32_t Element::clientTop() { return Round(LayoutMetrics().client_top); }
int32_t Element::clientLeft() { return Round(LayoutMetrics().client_left); }
int32_t Element::clientWidth() { return Round(LayoutMetrics().client_width); }
int32_t Element::clientHeight() {
  return Round(LayoutMetrics().client_height);
}
int32_t Element::scrollWidth() { return Round(LayoutMetrics().scroll_width); }
int32_t Element::scrollHeight() {
  return Round(LayoutMetrics().scroll_height);
}
// Scroll offsets stay unrounded, unlike the client and scroll sizes: an offset of 10.5 reads as
// 10.5, and scrollBy() adds to that exact value.
double Element::scrollTop() { return LayoutMetrics().scroll_top; }
double Element::scrollLeft() { return LayoutMetrics().scroll_left; }

// Only the vertical axis is filled in; the first member, left, is passed as absent rather than as
// the current offset.
void Element::setScrollTop(double top) {
  scrollTo(ScrollToOptions{std::nullopt, Finite(top)});
}

void Element::setScrollLeft(double left) {
  scrollTo(ScrollToOptions{Finite(left), std::nullopt});
}

void Element::scrollTo(const ScrollToOptions& options) {
  DocumentLayout* layout = GetDocument().Layout();
  if (!layout) return;
  // Captures the options and the local layout pointer by reference, so it may run only while this
  // call is still on the stack.
  auto scroll = [&] { layout->ScrollElementTo(*this, Finite(options.left), Finite(options.top)); };
  // "auto" depends on this element's own scroll behavior. A value other than "smooth" or "auto"
  // scrolls at once.
  if (options.behavior == "smooth" ||
      (options.behavior == "auto" && layout->ScrollBehaviorIsSmooth(this)))
    layout->ScrollSmoothly(scroll);
  else
    scroll();
}

void Element::scrollTo(double x, double y) {
  scrollTo(ScrollToOptions{x, y});
}

// Turns the distance into an absolute target. A missing or non-finite axis adds 0: from left 20,
// top 100, options with only top = 50 scroll to left 20, top 150.
void Element::scrollBy(const ScrollToOptions& options) {
  BoxMetrics m = LayoutMetrics();
  scrollTo(ScrollToOptions{m.scroll_left + Finite(options.left).value_or(0),
                           m.scroll_top + Finite(options.top).value_or(0), options.behavior});
}

void Element::scrollBy(double x, double y) {
  scrollBy(ScrollToOptions{x, y});
}

void Element::ScrollIntoView(ScrollAlignment block, ScrollAlignment inline_axis,
                             const std::string& behavior) {
  DocumentLayout* layout = GetDocument().Layout();
  if (!layout) return;
  auto scroll = [&] { layout->ScrollIntoView(*this, block, inline_axis); };
  // "auto" follows the viewport's scroll-behavior for every box on the way.
  if (behavior == "smooth" || (behavior == "auto" && layout->ScrollBehaviorIsSmooth(nullptr)))
    layout->ScrollSmoothly(scroll);
  else
    scroll();
}

// One alignment serves both axes.
void Element::scrollIntoViewIfNeeded(bool center_if_needed) {
  const ScrollAlignment align = center_if_needed
                                    ? ScrollAlignment::kCenterIfNeeded
                                    : ScrollAlignment::kNearest;
  ScrollIntoView(align, align);
}

Element* HTMLElement::offsetParent() {
  return LayoutMetrics().offset_parent;
}
int32_t HTMLElement::offsetTop() { return Round(LayoutMetrics().offset_top); }
int32_t HTMLElement::offsetLeft() {
  return Round(LayoutMetrics().offset_left);
}
// Position and size are rounded separately, so they need not add up: left 0.5 and width 10.5 read
// as 1 and 11, though the box ends at 11.
int32_t HTMLElement::offsetWidth() {
  return Round(LayoutMetrics().offset_width);
}
int32_t HTMLElement::offsetHeight() {
  return Round(LayoutMetrics().offset_height);
}

Element* Document::elementFromPoint(double x, double y) {
  DocumentLayout* layout = Layout();
  return layout ? layout->ElementFromPoint(x, y) : nullptr;
}

// Quirks mode, which compatMode() reports as "BackCompat", scrolls through the body; otherwise the
// root element stands for the viewport.
Element* Document::scrollingElement() {
  if (compatMode() == "BackCompat") return body();
  return documentElement();
}

}  // namespace blink

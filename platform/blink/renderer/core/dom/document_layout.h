#ifndef BLINK_RENDERER_CORE_DOM_DOCUMENT_LAYOUT_H_
#define BLINK_RENDERER_CORE_DOM_DOCUMENT_LAYOUT_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace blink {

class DocumentAnimations;
class Element;
class Text;
class WebFonts;

// A rectangle in CSS pixels.
struct LayoutRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The geometry of an element's box that scripts read (offset*, client*,
// scroll*), in CSS pixels. Zero for elements that are not laid out.
struct BoxMetrics {
  Element* offset_parent = nullptr;
  double offset_left = 0;
  double offset_top = 0;
  double offset_width = 0;
  double offset_height = 0;
  double client_left = 0;
  double client_top = 0;
  double client_width = 0;
  double client_height = 0;
  double scroll_left = 0;
  double scroll_top = 0;
  double scroll_width = 0;
  double scroll_height = 0;
};

struct ViewportMetrics {
  int width = 0;
  int height = 0;
  double scroll_x = 0;
  double scroll_y = 0;
  double device_pixel_ratio = 1;
  // The window around the viewport.
  int outer_width = 0;
  int outer_height = 0;
};

// scrollTo() and scrollBy() options; absent offsets keep their axis.
struct ScrollToOptions {
  std::optional<double> left;
  std::optional<double> top;
  std::string behavior = "auto";
};

// Where scrollIntoView puts an element along an axis.
// kCenterIfNeeded centers it where it is not wholly in view, else stays.
enum class ScrollAlignment { kStart, kCenter, kEnd, kNearest, kCenterIfNeeded };

// What the document model asks of the layout of the frame that shows it.
// Every query first brings a pending layout up to date, so scripts see the
// geometry of what they just changed.
class DocumentLayout {
 public:
  virtual ~DocumentLayout() = default;

  // The boxes of `element` (its line fragments when it is inline), in
  // viewport coordinates; empty when it is not laid out.
  virtual std::vector<LayoutRect> ClientRects(const Element& element) = 0;
  // The boxes of code units [from, to) of `text`, one per line (viewport
  // coordinates); empty when it is not laid out.
  virtual std::vector<LayoutRect> TextRects(const Text& text, unsigned from,
                                            unsigned to) {
    return {};
  }
  virtual BoxMetrics Metrics(const Element& element) = 0;
  // Scrolls the element's box (the viewport for the document element) to
  // an offset, clamped; a scroll event follows at the next frame when it
  // moved.
  virtual void ScrollElementTo(Element& element, std::optional<double> left,
                               std::optional<double> top) = 0;
  virtual void ScrollIntoView(Element& element, ScrollAlignment block,
                              ScrollAlignment inline_axis) = 0;
  // The topmost element at a viewport point; null outside the viewport.
  virtual Element* ElementFromPoint(double x, double y) = 0;
  // The computed value of a CSS property ("" for unknown ones) and the
  // properties a computed style lists.
  virtual std::string ComputedValue(const Element& element,
                                    const std::string& property) = 0;
  virtual const std::vector<std::string>& ComputedProperties() = 0;

  virtual ViewportMetrics Viewport() = 0;
  virtual void ScrollViewportTo(std::optional<double> x,
                                std::optional<double> y) = 0;
  // Runs `scrolls` (calls of the scrolling methods above) as smooth
  // scrolls: each box moves to where they put it over the next frames.
  virtual void ScrollSmoothly(const std::function<void()>& scrolls) { scrolls(); }
  // Whether `element` (null: the viewport) asks for smooth scrolling
  // (scroll-behavior: smooth).
  virtual bool ScrollBehaviorIsSmooth(const Element* element) { return false; }
  // Whether a media query list matches the viewport and the user's
  // settings now.
  virtual bool MatchMedia(const std::string& query) = 0;
  // The animations of the document on its timeline (null when none run
  // here).
  virtual DocumentAnimations* Animations() { return nullptr; }
  // The page's web fonts (null when it has none here), and a layout of
  // what changed, which asks for the fonts its text uses.
  virtual WebFonts* Fonts() { return nullptr; }
  virtual void LayOutNow() {}
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_DOCUMENT_LAYOUT_H_

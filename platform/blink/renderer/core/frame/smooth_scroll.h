#ifndef BLINK_RENDERER_CORE_FRAME_SMOOTH_SCROLL_H_
#define BLINK_RENDERER_CORE_FRAME_SMOOTH_SCROLL_H_

#include <functional>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/dom/element.h"

namespace blink {

// The smooth scrolls of a frame: each scroll container (null: the
// viewport) moves from where it was to where it was sent over a few
// hundred milliseconds, eased, one step per animation frame.
class SmoothScroll {
 public:
  // Moves `target` (null: the viewport) to (x, y); false when it has no box.
  using Setter = std::function<bool(Element* target, int x, int y)>;

  // Starts (or restarts) the motion of `target`.
  void Start(scoped_refptr<Element> target, int from_x, int from_y, int to_x, int to_y);
  // An instant scroll of `target` ends its motion where it is.
  void Cancel(const Element* target);
  void CancelAll() { motions_.clear(); }
  bool active() const { return !motions_.empty(); }
  // Where each motion is at `now_ms`; the targets whose motion ended (at
  // its end) go into `ended`.
  void Tick(double now_ms, const Setter& set, std::vector<scoped_refptr<Element>>* ended);

  // How long a motion over `distance` CSS pixels lasts.
  static double DurationMs(double distance);
  // The eased share of the way at `t` (0 to 1) of the time.
  static double Ease(double t);

 private:
  struct Motion {
    scoped_refptr<Element> target;
    int from_x, from_y, to_x, to_y;
    double start_ms;  // negative until the first frame
    double duration_ms;
  };
  std::vector<Motion> motions_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_SMOOTH_SCROLL_H_

/*
 * Moves scroll targets to their destinations over several frames. Start queues a motion in place
 * of any earlier one for that target, and Tick places each through the caller's setter, keeping it
 * queued until its time is up or the setter fails.
 */
#include "blink/renderer/core/frame/smooth_scroll.h"

#include <algorithm>
#include <cmath>

namespace blink {

// A distance of 100 gives 120 + 12 * 10 = 240 ms; from about 756 on, the upper bound holds.
double SmoothScroll::DurationMs(double distance) {
  // Longer ways take longer, within what still feels like one gesture.
  return std::clamp(120.0 + 12.0 * std::sqrt(std::abs(distance)), 150.0, 450.0);
}

double SmoothScroll::Ease(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

void SmoothScroll::Start(scoped_refptr<Element> target, int from_x, int from_y, int to_x,
                         int to_y) {
  Cancel(target.get());
  double distance = std::hypot(to_x - from_x, to_y - from_y);
  motions_.push_back(
      Motion{std::move(target), from_x, from_y, to_x, to_y, -1, DurationMs(distance)});
}

void SmoothScroll::Cancel(const Element* target) {
  motions_.erase(std::remove_if(motions_.begin(), motions_.end(),
                                [&](const Motion& m) { return m.target.get() == target; }),
                 motions_.end());
}

void SmoothScroll::Tick(double now_ms, const Setter& set,
                        std::vector<scoped_refptr<Element>>* ended) {
  std::vector<Motion> motions;
  // Emptied first, so that changes to motions_ during `set` cannot invalidate this loop;
  // unfinished motions are pushed back.
  motions.swap(motions_);
  for (Motion& m : motions) {
    // The clock starts at the first tick, which therefore places the target at its starting point.
    if (m.start_ms < 0) m.start_ms = now_ms;
    double share = Ease((now_ms - m.start_ms) / m.duration_ms);
    int x = static_cast<int>(std::lround(m.from_x + (m.to_x - m.from_x) * share));
    int y = static_cast<int>(std::lround(m.from_y + (m.to_y - m.from_y) * share));
    // A target that lost its box ends where it is, without a scrollend.
    if (!set(m.target.get(), x, y)) continue;
    if (now_ms - m.start_ms >= m.duration_ms)
      ended->push_back(m.target);
    else
      motions_.push_back(std::move(m));
  }
}

}  // namespace blink

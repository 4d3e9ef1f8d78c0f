/*
 * Keeps a zoom factor and the offset of the visible part, and holds both in range as limits,
 * pinches and pans arrive. SetLimits, ScaleBy and PanBy change the raw values first and then rely
 * on Clamp to bring them back within bounds.
 */
#include "blink/renderer/core/frame/page_scale.h"

#include <algorithm>
#include <cmath>

namespace blink {

namespace {

bool IsUsable(double limit) { return std::isfinite(limit) && limit > 0; }

}  // namespace

double PageScale::Lowest() const {
  return std::clamp(minimum_, 1.0, kMaximumScale);
}

double PageScale::Highest() const {
  // Using Lowest() as the lower bound keeps the range ordered, which std::clamp requires.
  return std::clamp(maximum_, Lowest(), kMaximumScale);
}

void PageScale::SetLimits(double minimum, double maximum, int viewport_width,
                          int viewport_height) {
  if (IsUsable(minimum)) minimum_ = minimum;
  if (IsUsable(maximum)) maximum_ = maximum;
  if (maximum_ < minimum_) maximum_ = minimum_;
  Clamp(viewport_width, viewport_height);
}

bool PageScale::ScaleBy(double factor, double x, double y, int viewport_width,
                        int viewport_height) {
  if (!IsUsable(factor) || !std::isfinite(x) || !std::isfinite(y))
    return false;
  const double old_scale = scale_, old_x = offset_x_, old_y = offset_y_;
  // The layout-viewport point under (x, y) stays under it.
  const double anchor_x = ToViewportX(x), anchor_y = ToViewportY(y);
  scale_ = std::clamp(scale_ * factor, Lowest(), Highest());
  // Solves ToViewportX(x) == anchor_x for the offset. Going from scale 1 to 2 at x = 200 with no
  // offset, the anchor is 200 and the offset becomes 200 - 200 / 2 = 100.
  offset_x_ = anchor_x - x / scale_;
  offset_y_ = anchor_y - y / scale_;
  // Near an edge this may shift the offset, and then the anchored point moves.
  Clamp(viewport_width, viewport_height);
  return scale_ != old_scale || offset_x_ != old_x || offset_y_ != old_y;
}

bool PageScale::PanBy(double* dx, double* dy, int viewport_width,
                      int viewport_height) {
  const double old_x = offset_x_, old_y = offset_y_;
  offset_x_ += *dx;
  offset_y_ += *dy;
  // Clamping decides how far the pan went. With height 300, scale 2 and offset 95, a dy of 100
  // stops at 150: 55 is used and 45 is left in dy.
  Clamp(viewport_width, viewport_height);
  *dx -= offset_x_ - old_x;
  *dy -= offset_y_ - old_y;
  return offset_x_ != old_x || offset_y_ != old_y;
}

void PageScale::Reset() {
  // This is the page's minimum, so a minimum of 1.5 leaves the page at 1.5 rather than 1.
  scale_ = Lowest();
  offset_x_ = offset_y_ = 0;
}

void PageScale::Clamp(int viewport_width, int viewport_height) {
  // The scale must be settled first, since the offset ranges depend on it. Width 400 at scale 2
  // shows 200 pixels, so the offset may run from 0 to 200; at scale 1 only 0 remains.
  scale_ = std::clamp(scale_, Lowest(), Highest());
  const double max_x = std::max(0.0, viewport_width - viewport_width / scale_);
  const double max_y =
      std::max(0.0, viewport_height - viewport_height / scale_);
  offset_x_ = std::clamp(offset_x_, 0.0, max_x);
  offset_y_ = std::clamp(offset_y_, 0.0, max_y);
}

}  // namespace blink

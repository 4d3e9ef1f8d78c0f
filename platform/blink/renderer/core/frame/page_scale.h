#ifndef BLINK_RENDERER_CORE_FRAME_PAGE_SCALE_H_
#define BLINK_RENDERER_CORE_FRAME_PAGE_SCALE_H_

namespace blink {

// The page's visual zoom (a pinch): the widget shows the part of the
// layout viewport that starts at (offset_x, offset_y), magnified by
// scale(). Layout does not change; only painting and the mapping of input
// points do. The scale stays within the page's limits, and never below 1:
// the visual viewport shows at most the layout viewport.
class PageScale {
 public:
  // The largest scale any limit allows.
  static constexpr double kMaximumScale = 10;

  // Limits that are not positive numbers leave the old ones; a maximum
  // below the minimum is the minimum. The scale is brought within them.
  void SetLimits(double minimum, double maximum, int viewport_width,
                 int viewport_height);
  double minimum() const { return minimum_; }
  double maximum() const { return maximum_; }

  double scale() const { return scale_; }
  double offset_x() const { return offset_x_; }
  double offset_y() const { return offset_y_; }
  bool IsScaled() const { return scale_ != 1; }

  // Scales by `factor` around the point (x, y) of the widget (CSS pixels
  // of the unscaled widget): the content under it stays there. Returns
  // whether the scale or the offset changed.
  bool ScaleBy(double factor, double x, double y, int viewport_width,
               int viewport_height);
  // Moves the visual viewport by (dx, dy) layout-viewport pixels as far
  // as it can; `dx`, `dy` keep what it could not move.
  bool PanBy(double* dx, double* dy, int viewport_width, int viewport_height);
  // A new document starts unscaled.
  void Reset();

  // A widget point (CSS pixels of the unscaled widget) in the layout
  // viewport.
  double ToViewportX(double x) const { return offset_x_ + x / scale_; }
  double ToViewportY(double y) const { return offset_y_ + y / scale_; }

 private:
  void Clamp(int viewport_width, int viewport_height);
  double Lowest() const;
  double Highest() const;

  double minimum_ = 1;
  double maximum_ = 1;
  double scale_ = 1;
  double offset_x_ = 0;
  double offset_y_ = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_PAGE_SCALE_H_

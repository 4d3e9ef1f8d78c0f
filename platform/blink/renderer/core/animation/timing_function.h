#ifndef BLINK_RENDERER_CORE_ANIMATION_TIMING_FUNCTION_H_
#define BLINK_RENDERER_CORE_ANIMATION_TIMING_FUNCTION_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace blink {

// An easing: how an animation's progress through one iteration (0..1)
// maps to the progress of its values. linear, ease and its variants,
// cubic-bezier(), steps() and linear() with stops.
class TimingFunction {
 public:
  // Linear.
  TimingFunction() = default;
  // One easing in CSS syntax, or nullopt when the text is none.
  static std::optional<TimingFunction> Parse(std::string_view text);

  // `before` says the animation is in its before phase (steps that jump
  // at the start then still show their first value at 0).
  double Evaluate(double t, bool before = false) const;
  // The serialized form ("linear", "ease", "cubic-bezier(...)"...).
  const std::string& text() const { return text_; }
  bool IsLinear() const { return kind_ == Kind::kLinear; }

 private:
  enum class Kind { kLinear, kCubic, kSteps, kPoints };
  enum class Jump { kStart, kEnd, kNone, kBoth };

  double SolveCubic(double x) const;

  Kind kind_ = Kind::kLinear;
  std::string text_ = "linear";
  double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
  int steps_ = 1;
  Jump jump_ = Jump::kEnd;
  // linear(): (input, output) stops, inputs non-decreasing.
  std::vector<std::pair<double, double>> points_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_ANIMATION_TIMING_FUNCTION_H_

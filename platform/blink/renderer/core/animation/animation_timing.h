#ifndef BLINK_RENDERER_CORE_ANIMATION_ANIMATION_TIMING_H_
#define BLINK_RENDERER_CORE_ANIMATION_ANIMATION_TIMING_H_

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "blink/renderer/core/animation/interpolation.h"
#include "blink/renderer/core/animation/timing_function.h"

namespace blink {

enum class FillMode { kNone, kForwards, kBackwards, kBoth, kAuto };
enum class PlaybackDirection { kNormal, kReverse, kAlternate, kAlternateReverse };
enum class AnimationPhase { kBefore, kActive, kAfter };

std::optional<FillMode> ParseFillMode(const std::string& text);
std::optional<PlaybackDirection> ParseDirection(const std::string& text);
const char* FillModeName(FillMode fill);
const char* DirectionName(PlaybackDirection direction);

// When an effect plays and how its progress runs, times in milliseconds.
struct Timing {
  double delay = 0;
  double end_delay = 0;
  double iteration_start = 0;
  double iterations = 1;
  double duration = 0;
  PlaybackDirection direction = PlaybackDirection::kNormal;
  FillMode fill = FillMode::kAuto;
  TimingFunction easing;

  double ActiveDuration() const;
  double EndTime() const;
};

struct ComputedTiming {
  AnimationPhase phase = AnimationPhase::kBefore;
  std::optional<double> active_time;
  // The eased progress through the current iteration; null while the
  // effect has no value (outside its active interval without a fill).
  std::optional<double> progress;
  double current_iteration = 0;
};

// Where an effect whose local time is `local_time` (null: not playing)
// stands. `backwards` is playback at a negative rate.
ComputedTiming ComputeTiming(const Timing& timing,
                             std::optional<double> local_time,
                             bool backwards = false);

// One keyframe: the values it sets, where it stands (null until spaced)
// and the easing from it to the next.
struct Keyframe {
  std::optional<double> offset;
  TimingFunction easing;
  std::vector<std::pair<std::string, std::string>> values;
};

// Keyframes without an offset are spread evenly between those with one
// (the first at 0 and the last at 1 when they have none). Returns false
// when the offsets are out of 0..1 or not in order.
bool ComputeKeyframeOffsets(std::vector<Keyframe>* keyframes);

// The value each property of the keyframes has at iteration progress
// `progress`. `underlying` gives the value a property has without the
// effect (for the missing 0% and 100% keyframes).
template <typename Underlying>
void SampleKeyframes(const std::vector<Keyframe>& keyframes, double progress,
                     const Underlying& underlying,
                     const InterpolationContext& context,
                     std::vector<std::pair<std::string, std::string>>* out);

// For one property: its keyframes as (offset, value, easing).
struct PropertyKeyframe {
  double offset;
  std::string value;
  const TimingFunction* easing;
};
std::string SamplePropertyKeyframes(const std::string& property,
                                    const std::vector<PropertyKeyframe>& frames,
                                    double progress,
                                    const InterpolationContext& context);

template <typename Underlying>
void SampleKeyframes(const std::vector<Keyframe>& keyframes, double progress,
                     const Underlying& underlying,
                     const InterpolationContext& context,
                     std::vector<std::pair<std::string, std::string>>* out) {
  static const TimingFunction kLinear;
  std::vector<std::string> properties;
  for (const Keyframe& k : keyframes) {
    for (const auto& [name, value] : k.values) {
      bool known = false;
      for (const std::string& p : properties) known = known || p == name;
      if (!known) properties.push_back(name);
    }
  }
  for (const std::string& property : properties) {
    std::vector<PropertyKeyframe> frames;
    for (const Keyframe& k : keyframes) {
      for (const auto& [name, value] : k.values) {
        if (name == property) frames.push_back({k.offset.value_or(0), value, &k.easing});
      }
    }
    if (frames.empty()) continue;
    if (frames.front().offset != 0)
      frames.insert(frames.begin(), {0, underlying(property), &kLinear});
    if (frames.back().offset != 1)
      frames.push_back({1, underlying(property), &kLinear});
    out->emplace_back(property,
                      SamplePropertyKeyframes(property, frames, progress, context));
  }
}

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_ANIMATION_ANIMATION_TIMING_H_

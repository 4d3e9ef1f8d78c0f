/*
 * Works out where an effect stands at a given time and what value a property has there. A local
 * time is sorted into a phase, becomes an active time, then a position counted in iterations, and
 * at last an eased progress; without an active time the path ends early with no progress. For
 * keyframes the offsets must be filled in first, then progress picks the two neighbours to mix.
 * Nothing is kept between calls.
 */
#include "blink/renderer/core/animation/animation_timing.h"

#include <algorithm>
#include <cmath>

namespace blink {

std::optional<FillMode> ParseFillMode(const std::string& text) {
  if (text == "none") return FillMode::kNone;
  if (text == "forwards") return FillMode::kForwards;
  if (text == "backwards") return FillMode::kBackwards;
  if (text == "both") return FillMode::kBoth;
  if (text == "auto") return FillMode::kAuto;
  return std::nullopt;
}

std::optional<PlaybackDirection> ParseDirection(const std::string& text) {
  if (text == "normal") return PlaybackDirection::kNormal;
  if (text == "reverse") return PlaybackDirection::kReverse;
  if (text == "alternate") return PlaybackDirection::kAlternate;
  if (text == "alternate-reverse") return PlaybackDirection::kAlternateReverse;
  return std::nullopt;
}

const char* FillModeName(FillMode fill) {
  switch (fill) {
    case FillMode::kNone: return "none";
    case FillMode::kForwards: return "forwards";
    case FillMode::kBackwards: return "backwards";
    case FillMode::kBoth: return "both";
    case FillMode::kAuto: return "auto";
  }
  return "auto";
}

const char* DirectionName(PlaybackDirection direction) {
  switch (direction) {
    case PlaybackDirection::kNormal: return "normal";
    case PlaybackDirection::kReverse: return "reverse";
    case PlaybackDirection::kAlternate: return "alternate";
    case PlaybackDirection::kAlternateReverse: return "alternate-reverse";
  }
  return "normal";
}

double Timing::ActiveDuration() const {
  // Zero times infinity is NaN, so a zero duration repeated without end is settled before the
  // product.
  if (duration == 0 || iterations == 0) return 0;
  return duration * iterations;
}

double Timing::EndTime() const {
  return std::max(delay + ActiveDuration() + end_delay, 0.0);
}

ComputedTiming ComputeTiming(const Timing& timing,
                             std::optional<double> local_time, bool backwards) {
  ComputedTiming out;
  if (!local_time) return out;
  const double active = timing.ActiveDuration();
  const double end = timing.EndTime();
  // Both boundaries are held within 0..end, so a negative end delay cuts play short: delay 500,
  // duration 1000 and end delay -800 give end 700, and the after phase begins at 700, not 1500.
  const double before_boundary = std::max(std::min(timing.delay, end), 0.0);
  const double after_boundary =
      std::max(std::min(timing.delay + active, end), 0.0);
  const double t = *local_time;
  // Exactly on a boundary the direction of play decides: at t == delay forward play is already
  // active, while backward play has just left the active interval.
  if (t < before_boundary || (backwards && t == before_boundary)) {
    out.phase = AnimationPhase::kBefore;
  } else if (t > after_boundary || (!backwards && t == after_boundary)) {
    out.phase = AnimationPhase::kAfter;
  } else {
    out.phase = AnimationPhase::kActive;
  }
  // What an auto fill means for effects of their own.
  FillMode fill = timing.fill == FillMode::kAuto ? FillMode::kNone : timing.fill;
  switch (out.phase) {
    case AnimationPhase::kBefore:
      if (fill == FillMode::kBackwards || fill == FillMode::kBoth)
        out.active_time = std::max(t - timing.delay, 0.0);
      break;
    case AnimationPhase::kActive:
      out.active_time = t - timing.delay;
      break;
    case AnimationPhase::kAfter:
      if (fill == FillMode::kForwards || fill == FillMode::kBoth)
        out.active_time = std::max(std::min(t - timing.delay, active), 0.0);
      break;
  }
  if (!out.active_time) return out;
  double overall;
  // A zero duration cannot be divided by, so the phase picks the first or the last position
  // instead.
  if (timing.duration == 0) {
    overall = out.phase == AnimationPhase::kBefore
                  ? timing.iteration_start
                  : timing.iteration_start + timing.iterations;
  } else {
    overall = timing.iteration_start + *out.active_time / timing.duration;
  }
  // fmod of infinity is NaN, so an endless position falls back to the fraction of the iteration
  // start.
  double simple = std::isinf(overall) ? std::fmod(timing.iteration_start, 1.0)
                                      : std::fmod(overall, 1.0);
  // The end of an iteration shows its last value, not the next one's first.
  if (simple == 0 && out.phase != AnimationPhase::kBefore &&
      *out.active_time == active && timing.iterations != 0 && overall != 0)
    simple = 1;
  if (out.phase == AnimationPhase::kAfter && std::isinf(timing.iterations)) {
    out.current_iteration = std::numeric_limits<double>::infinity();
  } else if (simple == 1) {
    // After two full iterations overall is 2 and simple was raised to 1: this is the end of
    // iteration 1, not the start of iteration 2.
    out.current_iteration = std::floor(overall) - 1;
  } else {
    out.current_iteration = std::floor(overall);
  }
  bool forwards = true;
  switch (timing.direction) {
    case PlaybackDirection::kNormal: forwards = true; break;
    case PlaybackDirection::kReverse: forwards = false; break;
    case PlaybackDirection::kAlternate:
    case PlaybackDirection::kAlternateReverse: {
      double d = out.current_iteration;
      bool even = std::isinf(d) || std::fmod(d, 2.0) == 0;
      forwards = (timing.direction == PlaybackDirection::kAlternate) == even;
      break;
    }
  }
  double directed = forwards ? simple : 1 - simple;
  // On the very edge of a step the number alone does not tell the side; the flag says the jump has
  // not been taken yet.
  const bool before_flag =
      (out.phase == AnimationPhase::kBefore && forwards) ||
      (out.phase == AnimationPhase::kAfter && !forwards);
  out.progress = timing.easing.Evaluate(directed, before_flag);
  return out;
}

bool ComputeKeyframeOffsets(std::vector<Keyframe>* keyframes) {
  auto& k = *keyframes;
  if (k.empty()) return true;
  double last = 0;
  for (const Keyframe& frame : k) {
    if (!frame.offset) continue;
    if (*frame.offset < 0 || *frame.offset > 1 || *frame.offset < last)
      return false;
    last = *frame.offset;
  }
  if (k.size() == 1) {
    if (!k[0].offset) k[0].offset = 1;
    return true;
  }
  if (!k.front().offset) k.front().offset = 0;
  if (!k.back().offset) k.back().offset = 1;
  for (size_t i = 1; i < k.size();) {
    if (k[i].offset) {
      ++i;
      continue;
    }
    // Keyframes i to j - 1 lack offsets, and j is found because the last keyframe has one by now.
    // Offsets 0, null, 0.8 give the middle one 0 + 0.8 * 1 / 2 = 0.4.
    size_t j = i;
    while (!k[j].offset) ++j;
    double from = *k[i - 1].offset, to = *k[j].offset;
    for (size_t m = i; m < j; ++m)
      k[m].offset = from + (to - from) * double(m - i + 1) / double(j - i + 1);
    i = j;
  }
  return true;
}

std::string SamplePropertyKeyframes(const std::string& property,
                                    const std::vector<PropertyKeyframe>& frames,
                                    double progress,
                                    const InterpolationContext& context) {
  // Needs at least one frame. Past this line there are two or more, which frames[1] and frames[n -
  // 2] rely on.
  if (frames.size() == 1) return frames[0].value;
  size_t n = frames.size();
  // Several keyframes at an end: before 0 the first holds, after 1 the last.
  if (progress < 0 && frames[1].offset == 0) return frames[0].value;
  if (progress >= 1 && frames[n - 2].offset == 1) return frames[n - 1].value;
  // The segment runs from i to i + 1. Among equal offsets the search goes on to the last, and i +
  // 2 < n keeps b in range. Progress below 0 stays in the first segment.
  size_t i = 0;
  if (progress >= 1) {
    i = n - 2;
  } else if (progress >= 0) {
    while (i + 2 < n && frames[i + 1].offset <= progress) ++i;
  }
  const PropertyKeyframe& a = frames[i];
  const PropertyKeyframe& b = frames[i + 1];
  double span = b.offset - a.offset;
  // Outside the first and last offsets local leaves 0..1, so the value overshoots. A segment of no
  // length gives 0 rather than a division by zero.
  double local = span == 0 ? 0 : (progress - a.offset) / span;
  local = a.easing->Evaluate(local);
  return InterpolateCssValue(property, a.value, b.value, local, context);
}

}  // namespace blink

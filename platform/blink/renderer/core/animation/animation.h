#ifndef BLINK_RENDERER_CORE_ANIMATION_ANIMATION_H_
#define BLINK_RENDERER_CORE_ANIMATION_ANIMATION_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/animation/animation_timing.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/events/event_target.h"
#include "v8.h"

namespace blink {

class DocumentAnimations;
class Element;
class ExceptionState;
class ScriptState;

// One animation on the document's timeline: a keyframe effect on an
// element, played, paused, sought, reversed and finished as scripts and
// style ask. CSS animations and transitions are such animations too.
// Times are in milliseconds. Pending plays and pauses take hold at the
// next animation frame, which resolves `ready`.
class Animation final : public EventTarget {
 public:
  enum class Kind { kTransition, kCssAnimation, kScript };
  enum class PlayState { kIdle, kRunning, kPaused, kFinished };

  static scoped_refptr<Animation> Create(DocumentAnimations* owner, Kind kind,
                                         Element* target,
                                         std::vector<Keyframe> keyframes,
                                         const Timing& timing);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  Kind kind() const { return kind_; }
  Element* target() const { return target_.get(); }
  const Timing& timing() const { return timing_; }
  void set_timing(const Timing& timing) { timing_ = timing; }
  const std::vector<Keyframe>& keyframes() const { return keyframes_; }
  void set_keyframes(std::vector<Keyframe> keyframes) {
    keyframes_ = std::move(keyframes);
  }
  // The animation's name, or the property a transition moves.
  const std::string& css_name() const { return css_name_; }
  void set_css_name(std::string name) { css_name_ = std::move(name); }
  // When the owner goes: the animation stays a script object, idle.
  void Detach();

  // Script interface.
  const std::string& id() const { return id_; }
  void setId(const std::string& id) { id_ = id; }
  std::optional<double> currentTime() const;
  void setCurrentTime(std::optional<double> time, ExceptionState& es);
  std::optional<double> startTime() const { return start_time_; }
  void setStartTime(std::optional<double> time);
  double playbackRate() const { return rate_; }
  void setPlaybackRate(double rate);
  PlayState GetPlayState() const;
  std::string playState() const;
  bool pending() const { return pending_ != Pending::kNone; }
  void play(ExceptionState& es);
  void pause(ExceptionState& es);
  void cancel();
  void finish(ExceptionState& es);
  void reverse(ExceptionState& es);
  // The promises of `state`'s world (one each per world).
  v8::Local<v8::Promise> ReadyPromise(ScriptState* state);
  v8::Local<v8::Promise> FinishedPromise(ScriptState* state);

  // The frame: pending plays and pauses take hold, the finished state is
  // brought up to date (the finish event and promise follow).
  void Tick();
  // Where the effect stands now.
  ComputedTiming Compute() const;
  // Whether the effect gives its target values now (idle and unfilled
  // animations do not).
  bool HasValue() const;
  // Whether it needs frames to go on.
  bool NeedsFrames() const;
  // Done: idle, or finished with nothing to fill and its finish told.
  bool Settled() const;
  // The CSS events the animation or transition owes since the last call.
  struct CssEvent {
    std::string type;
    double elapsed_seconds;
    double time;  // when it happened, on the timeline, to order them
  };
  void CollectCssEvents(std::vector<CssEvent>* out);

 private:
  enum class Pending { kNone, kPlay, kPause };
  struct PromiseSlot {
    enum class State { kPending, kResolved, kRejected } state = State::kPending;
    std::map<ScriptState*, v8::Global<v8::Promise::Resolver>> resolvers;
  };

  Animation(DocumentAnimations* owner, Kind kind, Element* target,
            std::vector<Keyframe> keyframes, const Timing& timing);
  ~Animation() override;

  std::optional<double> TimelineTime() const;
  double EffectEnd() const { return timing_.EndTime(); }
  void UpdateFinishedState(bool did_seek);
  void SilentlySetCurrentTime(double time);
  void ScheduleFrame();
  v8::Local<v8::Promise> PromiseFor(PromiseSlot& slot, ScriptState* state);
  void Resolve(PromiseSlot& slot);
  void Reject(PromiseSlot& slot);
  using Resolvers = std::map<ScriptState*, v8::Global<v8::Promise::Resolver>>;
  void SettleNow(Resolvers& resolvers, bool resolve);
  void SettleRejected(Resolvers& resolvers);
  void Renew(PromiseSlot& slot);
  void DispatchPlaybackEvent(const char* type);

  DocumentAnimations* owner_;
  const Kind kind_;
  scoped_refptr<Element> target_;
  std::vector<Keyframe> keyframes_;
  Timing timing_;
  std::string css_name_;
  std::string id_;
  std::optional<double> start_time_;
  std::optional<double> hold_time_;
  std::optional<double> previous_current_time_;
  double rate_ = 1;
  Pending pending_ = Pending::kNone;
  bool finished_notified_ = false;
  PromiseSlot ready_;
  PromiseSlot finished_;
  // Where the CSS events left it: no phase yet (-1) or a phase.
  int event_phase_ = -1;
  double event_iteration_ = 0;
  // Where the effect was when it was cancelled (its cancel event's time).
  double cancel_active_time_ = 0;
  double cancel_time_ = 0;
};

// animationstart, animationiteration, animationend, animationcancel.
struct AnimationEventInit : EventInit {
  std::string animation_name;
  double elapsed_time = 0;
  std::string pseudo_element;
};

class AnimationEvent final : public Event {
 public:
  static scoped_refptr<AnimationEvent> Create(const std::string& type,
                                              const AnimationEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  const std::string& animationName() const { return name_; }
  double elapsedTime() const { return elapsed_; }
  const std::string& pseudoElement() const { return pseudo_; }

 private:
  AnimationEvent(const std::string& type, const AnimationEventInit& init);
  std::string name_;
  double elapsed_;
  std::string pseudo_;
};

// transitionrun, transitionstart, transitionend, transitioncancel.
struct TransitionEventInit : EventInit {
  std::string property_name;
  double elapsed_time = 0;
  std::string pseudo_element;
};

class TransitionEvent final : public Event {
 public:
  static scoped_refptr<TransitionEvent> Create(const std::string& type,
                                               const TransitionEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  const std::string& propertyName() const { return name_; }
  double elapsedTime() const { return elapsed_; }
  const std::string& pseudoElement() const { return pseudo_; }

 private:
  TransitionEvent(const std::string& type, const TransitionEventInit& init);
  std::string name_;
  double elapsed_;
  std::string pseudo_;
};

// An animation's finish and cancel events; NaN stands for a null time.
struct AnimationPlaybackEventInit : EventInit {
  double current_time = std::numeric_limits<double>::quiet_NaN();
  double timeline_time = std::numeric_limits<double>::quiet_NaN();
};

class AnimationPlaybackEvent final : public Event {
 public:
  static scoped_refptr<AnimationPlaybackEvent> Create(
      const std::string& type, const AnimationPlaybackEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  double current_time() const { return current_time_; }
  double timeline_time() const { return timeline_time_; }

 private:
  AnimationPlaybackEvent(const std::string& type,
                         const AnimationPlaybackEventInit& init);
  double current_time_;
  double timeline_time_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_ANIMATION_ANIMATION_H_

/*
 * Keeps the playback state of an animation and tells script about its changes. The current time
 * comes from a fixed hold time or, without one, from the owner's timeline, a start time and a
 * playback rate. Playing and pausing leave a pending state that Tick completes against the
 * timeline, while seeks, finish and a new start time can complete it earlier. UpdateFinishedState
 * then stops the time at the effect's limits and renews the finished promise when the animation
 * leaves its end. While an owner is attached, promises and playback events go through its Defer,
 * so script does not run in the middle of styling. CollectCssEvents works apart from this,
 * comparing the phase it last saw with the present one.
 */
#include "blink/renderer/core/animation/animation.h"

#include <algorithm>
#include <cmath>

#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/animation/document_animations.h"
#include "blink/renderer/core/dom/dom_exception.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/script/run_in_context.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

// Value of event_phase_ while the animation is idle. It shares that int with the AnimationPhase
// values, so it has to differ from them.
constexpr int kNoPhase = -1;

}  // namespace

scoped_refptr<Animation> Animation::Create(DocumentAnimations* owner, Kind kind,
                                           Element* target,
                                           std::vector<Keyframe> keyframes,
                                           const Timing& timing) {
  return scoped_refptr<Animation>(
      new Animation(owner, kind, target, std::move(keyframes), timing));
}

Animation::Animation(DocumentAnimations* owner, Kind kind, Element* target,
                     std::vector<Keyframe> keyframes, const Timing& timing)
    : owner_(owner),
      kind_(kind),
      target_(target),
      keyframes_(std::move(keyframes)),
      timing_(timing) {}

Animation::~Animation() = default;

// Reporting the target lets the tracer reach its whole tree, so a script that holds just the
// animation can still get to the element with its wrappers intact. A null target is fine, as the
// tracer skips it.
void Animation::Trace(ScriptWrappableVisitor& visitor) const {
  EventTarget::Trace(visitor);
  visitor.Trace(target_.get());
}

// With both times empty and nothing pending, GetPlayState gives kIdle. From here TimelineTime is
// unresolved, ScheduleFrame does nothing, and events and promise settlements run at once, there
// being no owner to defer them.
void Animation::Detach() {
  owner_ = nullptr;
  start_time_.reset();
  hold_time_.reset();
  pending_ = Pending::kNone;
}

std::optional<double> Animation::TimelineTime() const {
  if (!owner_) return std::nullopt;
  return owner_->CurrentTime();
}

// A hold time wins over the start time, which is how a paused or finished animation stands still
// while both may be set. Otherwise the time is scaled from the timeline: at 1500 with start 1000
// and rate 2 it is 1000. Unresolved when neither way is possible.
std::optional<double> Animation::currentTime() const {
  if (hold_time_) return hold_time_;
  std::optional<double> timeline = TimelineTime();
  if (!start_time_ || !timeline) return std::nullopt;
  return (*timeline - *start_time_) * rate_;
}

// Moves the time without updating the finished state or asking for a frame; callers do both
// afterwards.
void Animation::SilentlySetCurrentTime(double time) {
  std::optional<double> timeline = TimelineTime();
  if (hold_time_ || !start_time_ || !timeline || rate_ == 0 ||
      pending_ == Pending::kPause) {
    // The hold time takes the value whenever a start time can't be computed (no start or timeline,
    // or a zero rate to divide by) or when the time is held or about to be.
    hold_time_ = time;
  } else {
    // Solves currentTime's formula for the start: timeline 1500, rate 2 and a wanted time of 1000
    // give 1500 - 500 = 1000.
    start_time_ = *timeline - time / rate_;
  }
  // The time before a seek must not count as progress, or UpdateFinishedState could hold the
  // animation at that old value.
  previous_current_time_.reset();
}

void Animation::setCurrentTime(std::optional<double> time,
                               ExceptionState& es) {
  // Clearing the time throws when there is one to lose; on an unresolved animation it does
  // nothing.
  if (!time) {
    if (currentTime())
      es.ThrowTypeError("currentTime may not be changed from resolved to unresolved");
    return;
  }
  SilentlySetCurrentTime(*time);
  // A pending pause was waiting for a time to hold. The seek supplies it, so the pause completes
  // here instead of in Tick.
  if (pending_ == Pending::kPause) {
    hold_time_ = *time;
    start_time_.reset();
    pending_ = Pending::kNone;
    Resolve(ready_);
  }
  UpdateFinishedState(true);
  ScheduleFrame();
}

// The old current time is read first because it may depend on the start time being replaced. With
// a null start it becomes the hold time, which leaves a resolved animation paused at that point.
void Animation::setStartTime(std::optional<double> time) {
  std::optional<double> previous = currentTime();
  start_time_ = time;
  if (time) {
    // Dropping the hold time lets the animation follow the timeline from the new start. At rate 0
    // it stays, since the formula would give 0 whatever the start.
    if (rate_ != 0) hold_time_.reset();
  } else {
    hold_time_ = previous;
  }
  if (pending_ != Pending::kNone) {
    pending_ = Pending::kNone;
    Resolve(ready_);
  }
  UpdateFinishedState(true);
  ScheduleFrame();
}

// The current time is read at the old rate and set again at the new one, so the animation does not
// jump. At timeline 3000 with start 1000 and rate 1 the time is 2000; at rate 2 the start moves to
// 2000 and the time is still 2000. NaN and infinite rates are ignored.
void Animation::setPlaybackRate(double rate) {
  if (!std::isfinite(rate)) return;
  std::optional<double> previous = currentTime();
  rate_ = rate;
  if (previous) SilentlySetCurrentTime(*previous);
  UpdateFinishedState(false);
  ScheduleFrame();
}

Animation::PlayState Animation::GetPlayState() const {
  std::optional<double> current = currentTime();
  if (!current && !start_time_ && pending_ == Pending::kNone)
    return PlayState::kIdle;
  // A requested pause counts as paused before Tick completes it. A missing start time also means
  // paused, unless a play is pending, in which case it is about to be set.
  if (pending_ == Pending::kPause ||
      (!start_time_ && pending_ != Pending::kPlay))
    return PlayState::kPaused;
  // The end that counts depends on direction: the effect end going forward, 0 going backward. At
  // rate 0 the animation does not finish.
  if (current && ((rate_ > 0 && *current >= EffectEnd()) ||
                  (rate_ < 0 && *current <= 0)))
    return PlayState::kFinished;
  return PlayState::kRunning;
}

std::string Animation::playState() const {
  switch (GetPlayState()) {
    case PlayState::kIdle: return "idle";
    case PlayState::kRunning: return "running";
    case PlayState::kPaused: return "paused";
    case PlayState::kFinished: return "finished";
  }
  return "idle";
}

void Animation::play(ExceptionState& es) {
  std::optional<double> current = currentTime();
  const double end = EffectEnd();
  // Rewinds when the time lies outside the range still to be played: to 0 going forward, to the
  // end going backward. A time inside the range is kept, so a paused animation resumes where it
  // stopped.
  if (rate_ > 0 && (!current || *current < 0 || *current >= end)) {
    hold_time_ = 0;
  } else if (rate_ < 0 && (!current || *current <= 0 || *current > end)) {
    // There is no end to start from. The check comes before any state changes, which reverse()
    // relies on when it undoes its own change.
    if (std::isinf(end)) {
      es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                           "Cannot play reversed Animation with infinite target effect end.");
      return;
    }
    hold_time_ = end;
  } else if (rate_ == 0 && !current) {
    hold_time_ = 0;
  }
  if (!hold_time_ && pending_ != Pending::kPause) {
    // Playing already (a pending play, or running).
    return;
  }
  // With a hold time, Tick works out a new start from it. Without one, this play overrides a pause
  // that Tick had not completed; the old start time stays and the animation goes on without a
  // jump.
  if (hold_time_) start_time_.reset();
  // A ready promise still waiting for an earlier play or pause serves this one too.
  if (pending_ == Pending::kNone) Renew(ready_);
  pending_ = Pending::kPlay;
  UpdateFinishedState(false);
  ScheduleFrame();
}

// Only requests the pause: a running animation keeps its start time until Tick turns it into a
// hold time. One with no current time is given the point it would start from, 0 or, in reverse,
// the effect end.
void Animation::pause(ExceptionState& es) {
  if (pending_ == Pending::kPause) return;
  if (GetPlayState() == PlayState::kPaused) return;
  if (!currentTime()) {
    if (rate_ >= 0) {
      hold_time_ = 0;
    } else {
      if (std::isinf(EffectEnd())) {
        es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                             "Cannot pause, Animation has infinite target effect end.");
        return;
      }
      hold_time_ = EffectEnd();
    }
  }
  if (pending_ == Pending::kNone) Renew(ready_);
  pending_ = Pending::kPause;
  UpdateFinishedState(false);
  ScheduleFrame();
}

void Animation::cancel() {
  if (GetPlayState() == PlayState::kIdle) return;
  // Saved before the times are cleared, because CollectCssEvents reports the cancel event later,
  // when they can no longer be computed.
  cancel_active_time_ = Compute().active_time.value_or(0);
  cancel_time_ = TimelineTime().value_or(0);
  // The ready promise is rejected only if something was pending; otherwise it has nothing left to
  // wait for.
  if (pending_ != Pending::kNone) {
    pending_ = Pending::kNone;
    Reject(ready_);
    Renew(ready_);
  }
  Reject(finished_);
  Renew(finished_);
  finished_notified_ = false;
  start_time_.reset();
  hold_time_.reset();
  previous_current_time_.reset();
  // Comes after the times are cleared, so the event carries no current time.
  DispatchPlaybackEvent("cancel");
  ScheduleFrame();
}

// Seeks to the limit in the direction of play. The finished promise and the finish event follow
// from Tick, not from here.
void Animation::finish(ExceptionState& es) {
  const double end = EffectEnd();
  if (rate_ == 0) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "Cannot finish Animation with a playbackRate of 0.");
    return;
  }
  if (rate_ > 0 && std::isinf(end)) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "Cannot finish Animation with an infinite target effect end.");
    return;
  }
  const double limit = rate_ > 0 ? end : 0;
  SilentlySetCurrentTime(limit);
  std::optional<double> timeline = TimelineTime();
  // A held animation has no start time, so one is made that puts it at the limit now: with end
  // 1000, rate 2 and timeline 5000 it is 4500, and (5000 - 4500) * 2 is 1000.
  if (!start_time_ && timeline) start_time_ = *timeline - limit / rate_;
  if (pending_ != Pending::kNone && start_time_) {
    hold_time_.reset();
    pending_ = Pending::kNone;
    Resolve(ready_);
  }
  UpdateFinishedState(true);
  ScheduleFrame();
}

// Flips the rate at the same current time, then plays. If play() throws, as it can for an endless
// effect, both the rate and the time computed from it are put back.
void Animation::reverse(ExceptionState& es) {
  if (!owner_) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "Cannot reverse an animation with no active timeline");
    return;
  }
  const double saved = rate_;
  std::optional<double> previous = currentTime();
  rate_ = -rate_;
  if (previous) SilentlySetCurrentTime(*previous);
  play(es);
  if (es.HadException()) {
    rate_ = saved;
    if (previous) SilentlySetCurrentTime(*previous);
  }
}

// Stops the time at the limit, or sets it moving again once it is back inside. Nothing is clamped
// while a play or pause is pending, since Tick has yet to settle the times. `did_seek` tells a
// jump made by a caller from time that simply passed.
void Animation::UpdateFinishedState(bool did_seek) {
  std::optional<double> current = currentTime();
  std::optional<double> timeline = TimelineTime();
  if (current && start_time_ && pending_ == Pending::kNone) {
    const double end = EffectEnd();
    if (rate_ > 0 && *current >= end) {
      // Passing time is cut to the end, while a seek beyond it is kept. With end 1000, a tick that
      // finds 1016 after 990 holds 1000; a seek to 1500 holds 1500, and later ticks keep it
      // because the previous time is then 1500.
      hold_time_ = did_seek ? *current
                            : std::max(previous_current_time_.value_or(end), end);
    } else if (rate_ < 0 && *current <= 0) {
      hold_time_ = did_seek ? *current : 0;
    } else if (did_seek && hold_time_ && rate_ != 0 && timeline) {
      // A seek from the finished state back inside the effect changed the hold time. The start is
      // recomputed from it so that the animation runs on from there.
      start_time_ = *timeline - *hold_time_ / rate_;
      hold_time_.reset();
    } else if (!did_seek && hold_time_ && rate_ != 0 && timeline) {
      // Back inside the effect (its rate or effect changed).
      start_time_ = *timeline - *hold_time_ / rate_;
      hold_time_.reset();
    }
  }
  // Taken after the clamp, so the next call compares with the time actually shown.
  previous_current_time_ = currentTime();
  const bool finished = GetPlayState() == PlayState::kFinished;
  // Leaving the finished state arms the notification again, so a later finish gets a new promise
  // and event.
  if (!finished && finished_notified_) {
    finished_notified_ = false;
    Renew(finished_);
  }
}

// Completes a pending play or pause with the present timeline time, then announces a finish.
// Without a timeline everything stays pending.
void Animation::Tick() {
  std::optional<double> timeline = TimelineTime();
  if (!timeline) return;
  if (pending_ == Pending::kPlay) {
    if (hold_time_) {
      if (rate_ != 0) {
        // The start is placed so the held time continues: timeline 2000, hold 500 and rate 2 give
        // 1750, and (2000 - 1750) * 2 is 500. Rate 0 can't be divided by, so there the hold time
        // stays.
        start_time_ = *timeline - *hold_time_ / rate_;
        hold_time_.reset();
      } else {
        start_time_ = *timeline;
      }
    } else if (!start_time_) {
      start_time_ = *timeline;
    }
    pending_ = Pending::kNone;
    Resolve(ready_);
  } else if (pending_ == Pending::kPause) {
    // The time held is that of this tick, so what elapsed since pause() was called still counts.
    if (start_time_) hold_time_ = (*timeline - *start_time_) * rate_;
    start_time_.reset();
    pending_ = Pending::kNone;
    Resolve(ready_);
  }
  UpdateFinishedState(false);
  if (GetPlayState() == PlayState::kFinished && !finished_notified_) {
    // Set before script hears of it: without an owner, listeners run inside the dispatch and may
    // play or seek, which needs the flag up to date.
    finished_notified_ = true;
    Resolve(finished_);
    DispatchPlaybackEvent("finish");
  }
}

ComputedTiming Animation::Compute() const {
  return ComputeTiming(timing_, currentTime(), rate_ < 0);
}

bool Animation::HasValue() const {
  if (GetPlayState() == PlayState::kIdle) return false;
  return Compute().progress.has_value();
}

// A finished animation needs frames until Tick has announced the finish. Idle and paused ones need
// none once nothing is pending.
bool Animation::NeedsFrames() const {
  if (pending_ != Pending::kNone) return true;
  PlayState state = GetPlayState();
  return state == PlayState::kRunning ||
         (state == PlayState::kFinished && !finished_notified_);
}

// True when nothing is left to do: no pending change, no value still applied after the end, and no
// CSS event owed. An idle animation still owes one until CollectCssEvents has recorded kNoPhase;
// kScript animations skip the phase check when finished.
bool Animation::Settled() const {
  if (pending_ != Pending::kNone) return false;
  PlayState state = GetPlayState();
  if (state == PlayState::kIdle) return event_phase_ == kNoPhase;
  return state == PlayState::kFinished && finished_notified_ && !HasValue() &&
         (kind_ == Kind::kScript || event_phase_ == static_cast<int>(AnimationPhase::kAfter));
}

// Appends the events between the phase recorded by the last call and the present one, then records
// the latter. A phase jumped over between two calls still gives its events, so going from before
// to after yields both start and end.
void Animation::CollectCssEvents(std::vector<CssEvent>* out) {
  ComputedTiming t = Compute();
  const bool idle = GetPlayState() == PlayState::kIdle;
  const int phase = idle ? kNoPhase : static_cast<int>(t.phase);
  const int before = static_cast<int>(AnimationPhase::kBefore);
  const int active_phase = static_cast<int>(AnimationPhase::kActive);
  const int after = static_cast<int>(AnimationPhase::kAfter);
  const double active = timing_.ActiveDuration();
  // A negative delay starts the effect partway in: delay -300 with an active duration of 1000
  // gives 300, while delay 200 gives 0.
  const double interval_start =
      std::max(std::min(-timing_.delay, active), 0.0);
  // The end measured from the end of the delay and kept within the active duration: end time 1200
  // with delay 200 gives 1000.
  const double interval_end =
      std::max(std::min(timing_.EndTime() - timing_.delay, active), 0.0);
  const double base = start_time_.value_or(TimelineTime().value_or(0));
  auto add = [&](const char* suffix, double elapsed_ms,
                 std::optional<double> at = std::nullopt) {
    // Elapsed time goes out in seconds, the event's time in timeline milliseconds: start 5000,
    // delay 200 and elapsed 1000 give 1 and 6200. A cancel passes its own time instead.
    std::string prefix = kind_ == Kind::kTransition ? "transition" : "animation";
    out->push_back({prefix + suffix, elapsed_ms / 1000,
                    at.value_or(base + timing_.delay + elapsed_ms)});
  };
  const int prev = event_phase_;
  // The phase now says nothing about where the animation stopped, so the values saved by cancel()
  // are used. After the end phase no cancel is due, the end having been reported.
  if (idle) {
    // Cancelled (or never played) while it was pending or running.
    if (prev == before || prev == active_phase)
      add("cancel", cancel_active_time_, cancel_time_);
    event_phase_ = kNoPhase;
    return;
  }
  if (kind_ == Kind::kTransition) {
    // Sent when the transition is first seen out of idle, even during its delay; start waits for
    // the active phase.
    if (prev == kNoPhase) add("run", interval_start);
    if ((prev == kNoPhase || prev == before || prev == after) &&
        phase == active_phase)
      add("start", interval_start);
    if ((prev == kNoPhase || prev == before) && phase == after) {
      add("start", interval_start);
      add("end", interval_end);
    }
    if (prev == active_phase && (phase == after || phase == before))
      add("end", interval_end);
    if (prev == after && phase == before) {
      add("start", interval_start);
      add("end", interval_end);
    }
  } else {
    if ((prev == kNoPhase || prev == before || prev == after) &&
        phase == active_phase)
      add("start", interval_start);
    if ((prev == kNoPhase || prev == before) && phase == after) {
      add("start", interval_start);
      add("end", interval_end);
    }
    // One event per call, however many iterations passed. With duration 500 and iteration start 0,
    // reaching iteration 2 reports 1000 ms.
    if (prev == active_phase && phase == active_phase &&
        t.current_iteration != event_iteration_) {
      add("iteration",
          (t.current_iteration - timing_.iteration_start) * timing_.duration);
    }
    if (prev == active_phase && (phase == after || phase == before))
      add("end", interval_end);
    if (prev == after && phase == before) {
      add("start", interval_start);
      add("end", interval_end);
    }
  }
  event_phase_ = phase;
  event_iteration_ = t.current_iteration;
}

void Animation::ScheduleFrame() {
  if (owner_) owner_->AnimationChanged(this);
}

void Animation::DispatchPlaybackEvent(const char* type) {
  if (owner_) {
    // Not now: styling may be what cancelled it.
    std::string name = type;
    // The deferred task holds a reference, so the animation outlives the wait. The times are read
    // now, so the event describes this moment and not the one when the task runs.
    scoped_refptr<Animation> self(this);
    AnimationPlaybackEventInit init;
    if (std::optional<double> current = currentTime()) init.current_time = *current;
    if (std::optional<double> timeline = TimelineTime())
      init.timeline_time = *timeline;
    owner_->Defer([self, name, init] {
      v8::HandleScope scope(v8::Isolate::GetCurrent());
      scoped_refptr<AnimationPlaybackEvent> event =
          AnimationPlaybackEvent::Create(name, init);
      event->SetTrusted(true);
      self->DispatchEvent(*event);
    });
    return;
  }
  // With no owner the listeners run inside this call, and the timeline time stays unset because
  // TimelineTime needs the owner.
  AnimationPlaybackEventInit init;
  if (std::optional<double> current = currentTime()) init.current_time = *current;
  if (std::optional<double> timeline = TimelineTime())
    init.timeline_time = *timeline;
  scoped_refptr<AnimationPlaybackEvent> event =
      AnimationPlaybackEvent::Create(type, init);
  event->SetTrusted(true);
  // Listeners may drop the last reference.
  scoped_refptr<Animation> protect(this);
  DispatchEvent(*event);
}

// --- promises ------------------------------------------------------------------

v8::Local<v8::Promise> Animation::ReadyPromise(ScriptState* state) {
  return PromiseFor(ready_, state);
}

v8::Local<v8::Promise> Animation::FinishedPromise(ScriptState* state) {
  return PromiseFor(finished_, state);
}

// Keeps one resolver per ScriptState, so script there gets the same promise until Renew empties
// the slot. A new resolver is settled on the spot if the slot already is, as Resolve and Reject
// reach just the resolvers that exist when they run.
v8::Local<v8::Promise> Animation::PromiseFor(PromiseSlot& slot,
                                             ScriptState* state) {
  v8::Isolate* isolate = state->isolate();
  v8::Local<v8::Context> context = state->context();
  auto found = slot.resolvers.find(state);
  if (found != slot.resolvers.end())
    return found->second.Get(isolate)->GetPromise();
  v8::Local<v8::Promise::Resolver> resolver =
      v8::Promise::Resolver::New(context).ToLocalChecked();
  // Ready is resolved whenever nothing is pending.
  bool ready_now = &slot == &ready_ && pending_ == Pending::kNone &&
                   slot.state == PromiseSlot::State::kPending;
  // The ready slot of an animation that was not yet played still says kPending, though there is
  // nothing to wait for; ready_now covers that case.
  if (slot.state == PromiseSlot::State::kResolved || ready_now) {
    resolver->Resolve(context, bindings::ToV8(isolate, static_cast<ScriptWrappable*>(this)))
        .Check();
  } else if (slot.state == PromiseSlot::State::kRejected) {
    resolver
        ->Reject(context, bindings::CreateDOMException(
                              isolate, DOMExceptionCode::kAbortError,
                              "The user aborted a request."))
        .Check();
  }
  slot.resolvers.emplace(state, v8::Global<v8::Promise::Resolver>(isolate, resolver));
  return resolver->GetPromise();
}

void Animation::Resolve(PromiseSlot& slot) {
  // A slot settles once; after that it takes Renew to make it pending again.
  if (slot.state != PromiseSlot::State::kPending) return;
  slot.state = PromiseSlot::State::kResolved;
  if (slot.resolvers.empty()) return;
  if (owner_) {
    // Settled now; script hears of it outside styling and layout.
    auto resolvers = std::make_shared<
        std::map<ScriptState*, v8::Global<v8::Promise::Resolver>>>();
    // The task gets handles of its own, because Renew may empty the slot before it runs.
    // v8::Global can't be copied, so the map is shared and the lambda stays copyable.
    for (auto& [state, global] : slot.resolvers) {
      v8::HandleScope scope(state->isolate());
      resolvers->emplace(state, v8::Global<v8::Promise::Resolver>(
                                    state->isolate(), global.Get(state->isolate())));
    }
    scoped_refptr<Animation> self(this);
    owner_->Defer([self, resolvers] { self->SettleNow(*resolvers, true); });
    return;
  }
  SettleNow(slot.resolvers, true);
}

void Animation::SettleNow(
    std::map<ScriptState*, v8::Global<v8::Promise::Resolver>>& resolvers,
    bool resolve) {
  if (!resolve) {
    SettleRejected(resolvers);
    return;
  }
  for (auto& [state, global] : resolvers) {
    // The context may have gone away between the request and the deferred run; its promise is then
    // left unsettled.
    if (!state->ContextIsValid()) continue;
    v8::Isolate* isolate = state->isolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = state->context();
    RunInContext(context, [&] {
      global.Get(isolate)
          ->Resolve(context, bindings::ToV8(isolate, static_cast<ScriptWrappable*>(this)))
          .Check();
    });
  }
}

// The state changes at once and script is told later, as in Resolve. cancel() depends on the
// copied handles: it calls Renew straight after this, which empties the slot.
void Animation::Reject(PromiseSlot& slot) {
  if (slot.state != PromiseSlot::State::kPending) return;
  slot.state = PromiseSlot::State::kRejected;
  if (slot.resolvers.empty()) return;
  if (owner_) {
    auto resolvers = std::make_shared<
        std::map<ScriptState*, v8::Global<v8::Promise::Resolver>>>();
    for (auto& [state, global] : slot.resolvers) {
      v8::HandleScope scope(state->isolate());
      resolvers->emplace(state, v8::Global<v8::Promise::Resolver>(
                                    state->isolate(), global.Get(state->isolate())));
    }
    scoped_refptr<Animation> self(this);
    owner_->Defer([self, resolvers] { self->SettleNow(*resolvers, false); });
    return;
  }
  SettleRejected(slot.resolvers);
}

void Animation::SettleRejected(
    std::map<ScriptState*, v8::Global<v8::Promise::Resolver>>& resolvers) {
  for (auto& [state, global] : resolvers) {
    if (!state->ContextIsValid()) continue;
    v8::Isolate* isolate = state->isolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = state->context();
    RunInContext(context, [&] {
      // The promise is marked before it is rejected, since V8 reports an unhandled rejection while
      // Reject runs.
      v8::Local<v8::Promise::Resolver> resolver = global.Get(isolate);
      // Nobody has to handle the abort of a promise they never awaited.
      resolver->GetPromise()->MarkAsHandled();
      resolver
          ->Reject(context, bindings::CreateDOMException(
                                isolate, DOMExceptionCode::kAbortError,
                                "The user aborted a request."))
          .Check();
    });
  }
}

// Makes the next PromiseFor create a new promise. A finished promise that script holds and that is
// still pending is kept, so whoever awaits it hears of the eventual finish. A ready slot gets no
// such exception: PromiseFor may have handed out resolved promises while its state still says
// kPending, and these must be replaced.
void Animation::Renew(PromiseSlot& slot) {
  if (slot.state == PromiseSlot::State::kPending && !slot.resolvers.empty() &&
      &slot == &finished_)
    return;
  slot.state = PromiseSlot::State::kPending;
  slot.resolvers.clear();
}

// --- events ----------------------------------------------------------------------

AnimationEvent::AnimationEvent(const std::string& type,
                               const AnimationEventInit& init)
    : Event(type, init),
      name_(init.animation_name),
      elapsed_(init.elapsed_time),
      pseudo_(init.pseudo_element) {}

scoped_refptr<AnimationEvent> AnimationEvent::Create(
    const std::string& type, const AnimationEventInit& init) {
  return scoped_refptr<AnimationEvent>(new AnimationEvent(type, init));
}

TransitionEvent::TransitionEvent(const std::string& type,
                                 const TransitionEventInit& init)
    : Event(type, init),
      name_(init.property_name),
      elapsed_(init.elapsed_time),
      pseudo_(init.pseudo_element) {}

scoped_refptr<TransitionEvent> TransitionEvent::Create(
    const std::string& type, const TransitionEventInit& init) {
  return scoped_refptr<TransitionEvent>(new TransitionEvent(type, init));
}

AnimationPlaybackEvent::AnimationPlaybackEvent(
    const std::string& type, const AnimationPlaybackEventInit& init)
    : Event(type, init),
      current_time_(init.current_time),
      timeline_time_(init.timeline_time) {}

// For playback events the times are those DispatchPlaybackEvent read when it was called; an
// unresolved one keeps the init's default.
scoped_refptr<AnimationPlaybackEvent> AnimationPlaybackEvent::Create(
    const std::string& type, const AnimationPlaybackEventInit& init) {
  return scoped_refptr<AnimationPlaybackEvent>(
      new AnimationPlaybackEvent(type, init));
}

}  // namespace blink

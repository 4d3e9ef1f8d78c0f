// Bindings of animations: element.animate() with its keyframes and
// options, getAnimations(), the timeline and the Animation members whose
// values may be null or promises.

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/animation/animation.h"
#include "blink/renderer/core/animation/document_animations.h"
#include "blink/renderer/core/animation/document_timeline.h"
#include "blink/renderer/core/css/css_style_declaration.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"

namespace blink {

using bindings::ArgContext;
using bindings::ExceptionContext;

namespace {

// An empty optional becomes script null, which is how an unresolved time reads; callers holding
// NaN for "no time" must convert it first.
void SetNullableTime(const v8::FunctionCallbackInfo<v8::Value>& info,
                     std::optional<double> time) {
  if (time)
    info.GetReturnValue().Set(v8::Number::New(info.GetIsolate(), *time));
  else
    info.GetReturnValue().SetNull();
}

// A nullable double from script; false (with an exception) when it is not
// a finite number.
bool ToNullableTime(v8::Isolate* isolate, const ExceptionContext& ctx,
                    v8::Local<v8::Value> value, std::optional<double>* out) {
  // Undefined is treated like null and clears the time, so it does not reach the number
  // conversion, where it would become NaN.
  if (value->IsNull() || value->IsUndefined()) {
    out->reset();
    return true;
  }
  double v;
  ArgContext ac{isolate, &ctx, 0};
  // On failure the output is left untouched, and the setters return without changing the
  // animation.
  if (!bindings::ToDouble(ac, value, &v)) return false;
  *out = v;
  return true;
}

// ToString may run page script. When that throws, this returns false with the exception still
// pending, so callers must return at once and not throw another.
bool ValueToString(v8::Isolate* isolate, v8::Local<v8::Value> value,
                   std::string* out) {
  v8::Local<v8::String> text;
  if (!value->ToString(isolate->GetCurrentContext()).ToLocal(&text))
    return false;
  *out = bindings::ToStdString(isolate, text);
  return true;
}

// Only raises the exception; the caller still has to return false itself. The prefix is fixed, so
// it suits nothing but animate().
void ThrowType(v8::Isolate* isolate, const std::string& message) {
  bindings::ThrowTypeError(
      isolate, "Failed to execute 'animate' on 'Element': " + message);
}

// Writes the result only on success, so a failed parse leaves the caller's easing as it was.
bool ParseEasing(v8::Isolate* isolate, const std::string& text,
                 TimingFunction* out) {
  std::optional<TimingFunction> easing = TimingFunction::Parse(text);
  if (!easing) {
    ThrowType(isolate, "'" + text + "' is not a valid value for easing");
    return false;
  }
  *out = *easing;
  return true;
}

// A keyframe member's CSS property name ("" when it names none).
std::string PropertyOf(const std::string& member) {
  // These members steer the keyframe and are not styles. The empty result makes ReadKeyframes skip
  // them, which is also what happens to unknown names.
  if (member == "offset" || member == "easing" || member == "composite")
    return std::string();
  // A custom property is returned exactly as written, before the name lookup, because its name is
  // case-sensitive and page-defined.
  if (member.rfind("--", 0) == 0) return member;
  std::optional<std::string> name = CSSStyleDeclaration::CSSPropertyName(member);
  return name ? *name : std::string();
}

// The keyframes argument, as a list of keyframes or as an object of
// value lists. False when it threw.
bool ReadKeyframes(v8::Isolate* isolate, v8::Local<v8::Value> arg,
                   std::vector<Keyframe>* out) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Null and undefined are valid and mean no keyframes; the list stays empty and the offset
  // computation is not run.
  if (arg->IsNullOrUndefined()) return true;
  if (!arg->IsObject()) {
    ThrowType(isolate, "cannot convert to dictionary.");
    return false;
  }
  // Collects an object's own enumerable members with their values, in property order. Reading a
  // value may run a getter that throws, in which case this returns false with the exception
  // pending. All values are read before any is interpreted.
  auto members = [&](v8::Local<v8::Object> object,
                     std::vector<std::pair<std::string, v8::Local<v8::Value>>>* list) {
    v8::Local<v8::Array> names;
    if (!object->GetOwnPropertyNames(context).ToLocal(&names)) return false;
    for (uint32_t i = 0; i < names->Length(); ++i) {
      v8::Local<v8::Value> key, value;
      if (!names->Get(context, i).ToLocal(&key) ||
          !object->Get(context, key).ToLocal(&value))
        return false;
      list->emplace_back(bindings::ToStdString(isolate, key), value);
    }
    return true;
  };
  if (arg->IsArray()) {
    v8::Local<v8::Array> array = arg.As<v8::Array>();
    for (uint32_t i = 0; i < array->Length(); ++i) {
      v8::Local<v8::Value> item;
      if (!array->Get(context, i).ToLocal(&item)) return false;
      // Every item must be an object, so [null] or ["red"] throws, although null for the whole
      // argument is accepted.
      if (!item->IsObject()) {
        ThrowType(isolate, "Keyframes must be objects.");
        return false;
      }
      std::vector<std::pair<std::string, v8::Local<v8::Value>>> list;
      if (!members(item.As<v8::Object>(), &list)) return false;
      Keyframe frame;
      for (const auto& [member, value] : list) {
        if (member == "offset") {
          // A null offset counts as not given: the keyframe's offset is not set here, and
          // ComputeKeyframeOffsets later works over the complete list.
          if (value->IsNullOrUndefined()) continue;
          double offset;
          if (!value->NumberValue(context).To(&offset)) return false;
          // Both ends are allowed. 0, 0.5 and "1" pass after conversion to a number, while 1.2,
          // -0.1, NaN and Infinity throw. The isfinite test is needed for NaN, which passes both
          // comparisons.
          if (!std::isfinite(offset) || offset < 0 || offset > 1) {
            ThrowType(isolate, "Offsets must be null or in the range [0,1].");
            return false;
          }
          frame.offset = offset;
        } else if (member == "easing") {
          std::string text;
          if (!ValueToString(isolate, value, &text) ||
              !ParseEasing(isolate, text, &frame.easing))
            return false;
        } else if (std::string property = PropertyOf(member); !property.empty()) {
          std::string text;
          if (!ValueToString(isolate, value, &text)) return false;
          frame.values.emplace_back(property, text);
        }
      }
      out->push_back(std::move(frame));
    }
  } else {
    std::vector<std::pair<std::string, v8::Local<v8::Value>>> list;
    if (!members(arg.As<v8::Object>(), &list)) return false;
    TimingFunction easing;
    std::vector<std::optional<double>> offsets;
    // Offsets from the spacing of each property's values, merged.
    std::map<double, Keyframe> at;
    // For { opacity: [0, 1], left: ["0px", "5px", "9px"] }, opacity lands on offsets 0 and 1 and
    // left on 0, 0.5 and 1. The map merges them into three keyframes: 0 with both properties, 0.5
    // with left alone, and 1 with both.
    for (const auto& [member, value] : list) {
      // Only remembered here and applied to every keyframe after the loop, so it does not matter
      // where in the object the easing member stands.
      if (member == "easing") {
        std::string text;
        if (!ValueToString(isolate, value, &text) ||
            !ParseEasing(isolate, text, &easing))
          return false;
        continue;
      }
      if (member == "offset") continue;
      std::string property = PropertyOf(member);
      if (property.empty()) continue;
      std::vector<std::string> values;
      // A value that is not an array is treated as a list of one. An empty array adds no
      // keyframes.
      if (value->IsArray()) {
        v8::Local<v8::Array> items = value.As<v8::Array>();
        for (uint32_t i = 0; i < items->Length(); ++i) {
          v8::Local<v8::Value> item;
          std::string text;
          if (!items->Get(context, i).ToLocal(&item) ||
              !ValueToString(isolate, item, &text))
            return false;
          values.push_back(text);
        }
      } else {
        std::string text;
        if (!ValueToString(isolate, value, &text)) return false;
        values.push_back(text);
      }
      for (size_t i = 0; i < values.size(); ++i) {
        // Values are spread evenly: three of them get 0, 0.5 and 1. A single value goes to the end
        // at 1; the special case also avoids 0/0, whose NaN would break the ordering of the map's
        // keys.
        double offset = values.size() == 1 ? 1 : double(i) / double(values.size() - 1);
        Keyframe& frame = at[offset];
        frame.offset = offset;
        frame.values.emplace_back(property, values[i]);
      }
    }
    // The map iterates in ascending order of offset, so the keyframes come out already sorted.
    // They are moved out, and the map is not used afterwards.
    for (auto& [offset, frame] : at) {
      frame.easing = easing;
      out->push_back(std::move(frame));
    }
  }
  // Runs for both forms once all keyframes are known, since the order of offsets can be judged
  // only over the whole list. Offsets of 0.8 followed by 0.2 are refused here.
  if (!ComputeKeyframeOffsets(out)) {
    ThrowType(isolate, "Offsets must be monotonically non-decreasing.");
    return false;
  }
  return true;
}

// The options argument: a duration, or an object of timing members.
bool ReadTiming(v8::Isolate* isolate, v8::Local<v8::Value> arg, Timing* timing,
                std::string* id) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Set before the early return, so it also holds when no options were passed. Other members that
  // script leaves out keep the values Timing starts with.
  timing->fill = FillMode::kAuto;
  // Element_animate_Method passes an empty handle when there is no second argument. It has to be
  // tested first, because calling a method on an empty handle is invalid.
  if (arg.IsEmpty() || arg->IsUndefined()) return true;
  // Used for both a bare duration and the duration member. "auto" becomes 0, other strings are
  // converted to numbers, so "200" gives 200 while "fast" gives NaN and throws. Infinity is
  // accepted; negative values are not.
  auto duration = [&](v8::Local<v8::Value> value) {
    if (value->IsString() && bindings::ToStdString(isolate, value) == "auto") {
      timing->duration = 0;
      return true;
    }
    double d;
    if (!value->NumberValue(context).To(&d)) return false;
    if (std::isnan(d) || d < 0) {
      bindings::ThrowTypeError(
          isolate, "Failed to execute 'animate' on 'Element': duration must be non-negative or auto.");
      return false;
    }
    timing->duration = d;
    return true;
  };
  // Anything but an object is read as the duration, so animate(frames, 300) equals passing {
  // duration: 300 }. Null takes this path too and converts to 0.
  if (!arg->IsObject()) return duration(arg);
  v8::Local<v8::Object> options = arg.As<v8::Object>();
  // False means that the property's getter threw; a missing property succeeds with undefined.
  auto get = [&](const char* name, v8::Local<v8::Value>* value) {
    return options->Get(context, bindings::V8AtomicString(isolate, name)).ToLocal(value);
  };
  // An undefined member leaves *out alone, which keeps the default. NaN is refused whatever the
  // flag says; finite set to false lets Infinity through.
  auto number = [&](const char* name, double* out, bool finite) {
    v8::Local<v8::Value> value;
    if (!get(name, &value)) return false;
    if (value->IsUndefined()) return true;
    double v;
    if (!value->NumberValue(context).To(&v)) return false;
    if (std::isnan(v) || (finite && !std::isfinite(v))) {
      bindings::ThrowTypeError(isolate, std::string("Failed to execute 'animate' on 'Element': ") +
                                            name + " must be a finite number.");
      return false;
    }
    *out = v;
    return true;
  };
  v8::Local<v8::Value> value;
  if (!get("duration", &value)) return false;
  if (!value->IsUndefined() && !duration(value)) return false;
  // The chain stops at the first failure, so no further getter runs while an exception is pending.
  // Only iterations may be infinite, for an animation that repeats without end.
  if (!number("delay", &timing->delay, true) ||
      !number("endDelay", &timing->end_delay, true) ||
      !number("iterationStart", &timing->iteration_start, true) ||
      !number("iterations", &timing->iterations, false))
    return false;
  // Checked after all the numbers are read. Delays are not part of the test, so a negative delay
  // is accepted.
  if (timing->iterations < 0 || timing->iteration_start < 0) {
    bindings::ThrowTypeError(
        isolate, "Failed to execute 'animate' on 'Element': iterations and iterationStart must be non-negative.");
    return false;
  }
  // Leaves the string empty when the member is undefined. The checks below take empty as not given
  // and keep the default, so an explicit "" has the same effect.
  auto keyword = [&](const char* name, std::string* out) {
    v8::Local<v8::Value> v;
    if (!get(name, &v)) return false;
    if (v->IsUndefined()) return true;
    return ValueToString(isolate, v, out);
  };
  std::string easing, fill, direction;
  // All four strings are read before any is parsed, so a throwing getter for id is reported ahead
  // of an invalid easing.
  if (!keyword("easing", &easing) || !keyword("fill", &fill) ||
      !keyword("direction", &direction) || !keyword("id", id))
    return false;
  if (!easing.empty() && !ParseEasing(isolate, easing, &timing->easing)) return false;
  if (!fill.empty()) {
    // An unknown keyword throws and does not fall back to a default; direction below follows the
    // same rule.
    std::optional<FillMode> mode = ParseFillMode(fill);
    if (!mode) {
      bindings::ThrowTypeError(isolate, "Failed to execute 'animate' on 'Element': The provided value '" +
                                            fill + "' is not a valid enum value of type FillMode.");
      return false;
    }
    timing->fill = *mode;
  }
  if (!direction.empty()) {
    std::optional<PlaybackDirection> d = ParseDirection(direction);
    if (!d) {
      bindings::ThrowTypeError(isolate, "Failed to execute 'animate' on 'Element': The provided value '" +
                                            direction + "' is not a valid enum value of type PlaybackDirection.");
      return false;
    }
    timing->direction = *d;
  }
  return true;
}

// Returns null when the document has no layout. Callers must handle that: animate() creates an
// idle animation, and the getAnimations() methods return an empty array.
DocumentAnimations* AnimationsOf(Document& document) {
  DocumentLayout* layout = document.Layout();
  return layout ? layout->Animations() : nullptr;
}

// Builds a new array on each call, in the order of the list, so script may change the result
// without affecting the document's animations.
void ReturnAnimations(const v8::FunctionCallbackInfo<v8::Value>& info,
                      const std::vector<scoped_refptr<Animation>>& list) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> array = v8::Array::New(isolate, static_cast<int>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) {
    // The cast hands ToV8 the common base type, as the other wrapper conversions here do.
    array->Set(context, static_cast<uint32_t>(i),
               bindings::ToV8(isolate, static_cast<const ScriptWrappable*>(list[i].get())))
        .Check();
  }
  info.GetReturnValue().Set(array);
}

// Resolves the receiver to its C++ object. On null the illegal invocation exception has already
// been thrown, so callers just return. This covers a method borrowed for a foreign object, as in
// animate.call({}).
template <typename T>
T* Holder(const v8::FunctionCallbackInfo<v8::Value>& info) {
  T* impl = bindings::ToImpl<T>(info.Holder());
  if (!impl) bindings::ThrowIllegalInvocation(info.GetIsolate());
  return impl;
}

}  // namespace

namespace custom {

void Element_animate_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Element", "animate"};
  v8::Isolate* isolate = info.GetIsolate();
  Element* element = Holder<Element>(info);
  if (!element) return;
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::vector<Keyframe> keyframes;
  // Both arguments are converted completely before any animation is created, so a bad keyframe or
  // option throws and leaves nothing half started.
  if (!ReadKeyframes(isolate, info[0], &keyframes)) return;
  Timing timing;
  std::string id;
  if (!ReadTiming(isolate, info.Length() > 1 ? info[1] : v8::Local<v8::Value>(),
                  &timing, &id))
    return;
  // Looked up only after the conversions, because these can run page getters; the result then
  // reflects the document as those getters left it.
  DocumentAnimations* animations = AnimationsOf(element->GetDocument());
  scoped_refptr<Animation> animation;
  if (animations) {
    animation = animations->Animate(*element, std::move(keyframes), timing, id);
  } else {
    // A document nobody shows has no running timeline: the animation
    // stays idle.
    animation = Animation::Create(nullptr, Animation::Kind::kScript, element,
                                  std::move(keyframes), timing);
    // Create takes no id, unlike Animate above, so it is set separately; otherwise the id option
    // would be lost on this path.
    animation->setId(id);
  }
  info.GetReturnValue().Set(
      bindings::ToV8(isolate, static_cast<const ScriptWrappable*>(animation.get())));
}

void Element_getAnimations_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  Element* element = Holder<Element>(info);
  if (!element) return;
  bool subtree = false;
  // Options that are not an object are ignored, and subtree stays false. Its value is converted by
  // truthiness, so { subtree: 1 } includes descendants.
  if (info.Length() > 0 && info[0]->IsObject()) {
    v8::Local<v8::Value> v;
    if (!info[0].As<v8::Object>()
             ->Get(isolate->GetCurrentContext(),
                   bindings::V8AtomicString(isolate, "subtree"))
             .ToLocal(&v))
      return;
    subtree = v->BooleanValue(isolate);
  }
  DocumentAnimations* animations = AnimationsOf(element->GetDocument());
  ReturnAnimations(info, animations ? animations->GetAnimations(element, subtree)
                                    : std::vector<scoped_refptr<Animation>>());
}

void Document_getAnimations_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = Holder<Document>(info);
  if (!document) return;
  DocumentAnimations* animations = AnimationsOf(*document);
  // The null element and the true subtree flag ask for the animations of the whole document, not
  // those under one element.
  ReturnAnimations(info, animations ? animations->GetAnimations(nullptr, true)
                                    : std::vector<scoped_refptr<Animation>>());
}

void Document_timeline_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  Document* document = Holder<Document>(info);
  if (!document) return;
  // One timeline object per document wrapper.
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // The timeline's wrapper is stored on the document's wrapper under a private key that page
  // script can't see. Without it each read would create another timeline, and document.timeline
  // === document.timeline would be false.
  v8::Local<v8::Private> key =
      v8::Private::ForApi(isolate, bindings::V8AtomicString(isolate, "kestrune:timeline"));
  v8::Local<v8::Value> cached;
  if (info.Holder()->GetPrivate(context, key).ToLocal(&cached) && cached->IsObject()) {
    info.GetReturnValue().Set(cached);
    return;
  }
  scoped_refptr<DocumentTimeline> timeline = DocumentTimeline::Create(*document);
  v8::Local<v8::Value> wrapper =
      bindings::ToV8(isolate, static_cast<const ScriptWrappable*>(timeline.get()));
  // Stored before returning, so the next read through this wrapper takes the early return above.
  info.Holder()->SetPrivate(context, key, wrapper).Check();
  info.GetReturnValue().Set(wrapper);
}

void DocumentTimeline_currentTime_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  DocumentTimeline* timeline = Holder<DocumentTimeline>(info);
  if (!timeline) return;
  // Script sees null while the timeline has no time.
  SetNullableTime(info, timeline->currentTime());
}

void Animation_startTime_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Animation* animation = Holder<Animation>(info);
  if (!animation) return;
  SetNullableTime(info, animation->startTime());
}

void Animation_startTime_Setter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kSetter,
                                    "Animation", "startTime"};
  Animation* animation = Holder<Animation>(info);
  if (!animation) return;
  std::optional<double> time;
  // Assigning null or undefined clears the start time; a value that fails conversion throws and
  // leaves the old one in place.
  if (!ToNullableTime(info.GetIsolate(), ctx, info[0], &time)) return;
  animation->setStartTime(time);
}

void Animation_currentTime_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Animation* animation = Holder<Animation>(info);
  if (!animation) return;
  SetNullableTime(info, animation->currentTime());
}

void Animation_currentTime_Setter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kSetter,
                                    "Animation", "currentTime"};
  v8::Isolate* isolate = info.GetIsolate();
  Animation* animation = Holder<Animation>(info);
  if (!animation) return;
  std::optional<double> time;
  if (!ToNullableTime(isolate, ctx, info[0], &time)) return;
  // setCurrentTime can refuse a value that converted correctly. It records the error in es, and
  // ReportException then passes it on to script under this setter's context. Conversion errors
  // have already been thrown and return earlier.
  ExceptionState es;
  animation->setCurrentTime(time, es);
  bindings::ReportException(isolate, ctx, es);
}

void Animation_playbackRate_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Animation* animation = Holder<Animation>(info);
  if (!animation) return;
  // Unlike the times, the rate is a plain number and has no null state.
  info.GetReturnValue().Set(v8::Number::New(info.GetIsolate(), animation->playbackRate()));
}

void Animation_playbackRate_Setter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kSetter,
                                    "Animation", "playbackRate"};
  Animation* animation = Holder<Animation>(info);
  if (!animation) return;
  double rate;
  ArgContext ac{info.GetIsolate(), &ctx, 0};
  // Does not go through ToNullableTime, since null has no special meaning for a rate. On failure
  // rate is uninitialised, so the return must stay ahead of its use.
  if (!bindings::ToDouble(ac, info[0], &rate)) return;
  animation->setPlaybackRate(rate);
}

void Animation_ready_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Animation* animation = Holder<Animation>(info);
  if (!animation) return;
  // The promise is made for the calling script's state. Without one, the getter returns undefined.
  ScriptState* state = ScriptState::Current(info.GetIsolate());
  if (!state) return;
  info.GetReturnValue().Set(animation->ReadyPromise(state));
}

void Animation_finished_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Animation* animation = Holder<Animation>(info);
  if (!animation) return;
  // Same condition as for ready: no current script state, no promise.
  ScriptState* state = ScriptState::Current(info.GetIsolate());
  if (!state) return;
  info.GetReturnValue().Set(animation->FinishedPromise(state));
}

void Animation_animationName_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Animation* animation = Holder<Animation>(info);
  if (!animation) return;
  // css_name() serves both CSS animations and transitions, so the kind decides which getter may
  // expose it. For other kinds the return value is left unset and script reads undefined.
  if (animation->kind() != Animation::Kind::kCssAnimation) return;
  info.GetReturnValue().Set(bindings::V8String(info.GetIsolate(), animation->css_name()));
}

void Animation_transitionProperty_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Animation* animation = Holder<Animation>(info);
  if (!animation) return;
  // The counterpart of animationName: here css_name() is exposed as the property, and only for
  // transitions.
  if (animation->kind() != Animation::Kind::kTransition) return;
  info.GetReturnValue().Set(bindings::V8String(info.GetIsolate(), animation->css_name()));
}

void AnimationPlaybackEvent_currentTime_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  AnimationPlaybackEvent* event = Holder<AnimationPlaybackEvent>(info);
  if (!event) return;
  double t = event->current_time();
  // The event stores a missing time as NaN, while script expects null, so NaN is turned into an
  // empty optional first. A time of 0 is a real time and stays 0.
  SetNullableTime(info, std::isnan(t) ? std::nullopt : std::optional<double>(t));
}

void AnimationPlaybackEvent_timelineTime_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  AnimationPlaybackEvent* event = Holder<AnimationPlaybackEvent>(info);
  if (!event) return;
  double t = event->timeline_time();
  // The same mapping as for currentTime: NaN becomes null.
  SetNullableTime(info, std::isnan(t) ? std::nullopt : std::optional<double>(t));
}

}  // namespace custom
}  // namespace blink

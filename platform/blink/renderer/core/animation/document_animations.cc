/*
 * Runs CSS animations, CSS transitions and script-made animations over boxes laid out with
 * litehtml. Style changes enter through StyleUpdated, which reads each element's declarations and
 * starts, adjusts or cancels animations to match; frames enter through Tick, which moves the
 * clock, fires events and runs deferred work. Both paths end up in ApplyValues, where the running
 * animations are sampled, merged per element and handed to the boxes. The shared state is one list
 * of live animations plus a record per element of its CSS animations, transitions and last
 * cascaded values. Keyframes are copied into an animation when its element's style is updated, so
 * the sheets have to be set before that.
 */
#include "blink/renderer/core/animation/document_animations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include <litehtml/litehtml.h>

#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/layout/css_values.h"
#include "blink/renderer/core/layout/layout_tag.h"

namespace blink {

namespace {

// Where NoteAnimationStyle puts boxes; null outside a StyleScope, and notes are then dropped.
// Being per thread, a scope collects only what its own thread notes.
thread_local std::vector<LayoutBox*>* g_collected = nullptr;

// Blank input gives an empty string, since b runs up to e and the second loop then has nothing to
// do. The casts matter: isspace is undefined for negative char values.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

// Takes off one matching pair of quotes. The size test keeps a lone quote character from counting
// as both its opening and closing mark.
std::string Unquote(std::string s) {
  if (s.size() >= 2 && (s[0] == '"' || s[0] == '\'') && s.back() == s[0])
    return s.substr(1, s.size() - 2);
  return s;
}

// A time ("2s", "150ms") in milliseconds.
std::optional<double> ParseTime(std::string_view text) {
  std::string s = Lower(Trim(text));
  double scale;
  // "ms" has to be tried before "s", as "150ms" ends in both. A number without a unit is refused,
  // even "0", and so a bare number in the animation shorthand goes on to be read as an iteration
  // count.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, "ms") == 0) {
    scale = 1;
    s.resize(s.size() - 2);
  } else if (s.size() > 1 && s.back() == 's') {
    scale = 1000;
    s.pop_back();
  } else {
    return std::nullopt;
  }
  char* end = nullptr;
  double v = strtod(s.c_str(), &end);
  // The number must fill the rest of the text: "1.5s" gives 1500, while "1.5xs" fails because
  // strtod stops at the x. Negative times pass, as delays may be negative; callers clamp durations
  // themselves.
  if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v))
    return std::nullopt;
  return v * scale;
}

// Fractions such as "2.5" are accepted and negatives refused. Infinity comes only from the
// keyword, as strtod's own "inf" fails the isfinite test.
std::optional<double> ParseIterationCount(std::string_view text) {
  std::string s = Lower(Trim(text));
  if (s == "infinite") return std::numeric_limits<double>::infinity();
  char* end = nullptr;
  double v = strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v) || v < 0)
    return std::nullopt;
  return v;
}

bool IsEasing(const std::string& token) {
  return TimingFunction::Parse(token).has_value();
}

// A null value gives an empty list, which At answers with its fallback, so callers need not tell a
// missing property apart.
std::vector<std::string> ListOf(const char* value) {
  std::vector<std::string> out;
  if (!value) return out;
  for (std::string_view item : SplitCssTopLevel(value, ','))
    out.push_back(Trim(item));
  return out;
}

// Short lists repeat: with durations "1s, 2s" the third animation (i = 2) gets "1s". The result
// may refer to the fallback argument, often a temporary, so use it within the same full expression
// or copy it.
const std::string& At(const std::vector<std::string>& list, size_t i,
                      const std::string& fallback) {
  return list.empty() ? fallback : list[i % list.size()];
}

// The longhand lists of `animation` or `transition`, from the shorthand
// where the longhand is not given.
struct AnimationLists {
  std::vector<std::string> name, duration, easing, delay, iterations,
      direction, fill, play_state;
};

AnimationLists ReadAnimationLists(const litehtml::element& el) {
  AnimationLists l;
  if (const char* shorthand = el.get_style_property("animation", false, nullptr)) {
    for (const std::string& item : ListOf(shorthand)) {
      // Defaults start afresh for each item, so "fade 1s, spin" leaves spin with a duration of
      // "0s" and not fade's.
      std::string name = "none", duration = "0s", easing = "ease", delay = "0s",
                  iterations = "1", direction = "normal", fill = "none",
                  play = "running";
      int times = 0;
      bool named = false;
      for (std::string_view piece : SplitCssTopLevel(item, ' ')) {
        // Both spellings are kept: keywords compare in lower case, but a keyframes name is
        // case-sensitive and must come from the untouched token.
        std::string token = Trim(piece), lower = Lower(token);
        // The first time is the duration and the next the delay: "fade 2s 500ms" runs for 2s after
        // 500ms.
        if (ParseTime(lower)) {
          (times++ == 0 ? duration : delay) = lower;
        } else if (IsEasing(lower)) {
          easing = lower;
        } else if (ParseIterationCount(lower)) {
          iterations = lower;
        } else if (ParseDirection(lower)) {
          direction = lower;
        } else if (lower == "forwards" || lower == "backwards" ||
                   lower == "both" || (lower == "none" && named)) {
          // "none" is both a fill mode and a name. Before a name has been seen it falls through to
          // the name branch, so "none" alone yields an animation called "none", which
          // UpdateCssAnimations skips.
          fill = lower;
        } else if (lower == "paused" || lower == "running") {
          play = lower;
        } else if (!named) {
          // Only the first word that fits nothing else is the name; later unknown words are
          // ignored.
          name = Unquote(token);
          named = true;
        }
      }
      // One entry goes into each of the eight lists per item, so that index i means the same
      // animation in all of them.
      l.name.push_back(name);
      l.duration.push_back(duration);
      l.easing.push_back(easing);
      l.delay.push_back(delay);
      l.iterations.push_back(iterations);
      l.direction.push_back(direction);
      l.fill.push_back(fill);
      l.play_state.push_back(play);
    }
  }
  // A longhand that is present replaces the whole list, not single entries. The lists can then
  // differ in length, which At evens out by repeating.
  auto longhand = [&](const char* name, std::vector<std::string>* out) {
    if (const char* v = el.get_style_property(name, false, nullptr)) *out = ListOf(v);
  };
  longhand("animation-name", &l.name);
  longhand("animation-duration", &l.duration);
  longhand("animation-timing-function", &l.easing);
  longhand("animation-delay", &l.delay);
  longhand("animation-iteration-count", &l.iterations);
  longhand("animation-direction", &l.direction);
  longhand("animation-fill-mode", &l.fill);
  longhand("animation-play-state", &l.play_state);
  // Names from the longhand may still be quoted. The keyframes rules are stored under unquoted
  // names, so the lookup would miss without this.
  for (std::string& name : l.name) name = Unquote(name);
  return l;
}

struct TransitionLists {
  std::vector<std::string> property, duration, easing, delay;
};

TransitionLists ReadTransitionLists(const litehtml::element& el) {
  TransitionLists l;
  if (const char* shorthand = el.get_style_property("transition", false, nullptr)) {
    for (const std::string& item : ListOf(shorthand)) {
      std::string property = "all", duration = "0s", easing = "ease", delay = "0s";
      int times = 0;
      for (std::string_view piece : SplitCssTopLevel(item, ' ')) {
        std::string token = Lower(Trim(piece));
        if (ParseTime(token)) {
          (times++ == 0 ? duration : delay) = token;
        } else if (IsEasing(token)) {
          easing = token;
        } else {
          // Here a word that is neither time nor easing is the property, and the last such word
          // wins. "none" and "all" are stored as they are and resolved in UpdateTransitions.
          property = token;
        }
      }
      l.property.push_back(property);
      l.duration.push_back(duration);
      l.easing.push_back(easing);
      l.delay.push_back(delay);
    }
  }
  auto longhand = [&](const char* name, std::vector<std::string>* out) {
    if (const char* v = el.get_style_property(name, false, nullptr)) *out = ListOf(v);
  };
  longhand("transition-property", &l.property);
  longhand("transition-duration", &l.duration);
  longhand("transition-timing-function", &l.easing);
  longhand("transition-delay", &l.delay);
  // The shorthand lowers its tokens but the longhand does not; property names have to match the
  // lower-case keys used for running transitions and last values.
  for (std::string& p : l.property) p = Lower(p);
  return l;
}

// What `transition: all` watches.
constexpr const char* kAllProperties[] = {
    "opacity", "transform", "color", "background-color", "width", "height",
    "left", "top", "right", "bottom", "margin-top", "margin-right",
    "margin-bottom", "margin-left", "padding-top", "padding-right",
    "padding-bottom", "padding-left", "border-top-color", "border-right-color",
    "border-bottom-color", "border-left-color", "border-top-width",
    "border-right-width", "border-bottom-width", "border-left-width",
    "font-size", "letter-spacing", "line-height", "visibility", "box-shadow",
    "max-height", "max-width", "min-height", "min-width", "outline-color",
    "z-index", "flex-grow", "flex-basis", "gap", "border-radius"};

// Values of properties no rule sets, where transitions need a start.
const char* InitialValue(const std::string& p) {
  if (p == "opacity") return "1";
  if (p == "transform") return "none";
  if (p == "visibility") return "visible";
  if (p == "background-color") return "transparent";
  if (p == "left" || p == "top" || p == "right" || p == "bottom" ||
      p == "width" || p == "height")
    return "auto";
  // rfind with position 0 is a prefix test, so this covers the four sides of both.
  if (p.rfind("margin-", 0) == 0 || p.rfind("padding-", 0) == 0) return "0px";
  if (p == "letter-spacing") return "normal";
  // An empty string means no start value is known, and UpdateTransitions starts nothing from or to
  // an empty value.
  return "";
}

// Looks at the box's own cascaded value first, then for color at the inherited one, then at the
// initial value. UpdateTransitions compares these from one style update to the next; ApplyValues
// uses them for keyframes that leave a property out.
std::string CascadedValueOf(LayoutBox& box, const std::string& property) {
  std::string v = box.CascadedValue(property);
  if (v.empty() && property == "color") {
    const char* inherited =
        box.AsElement()->get_style_property("color", true, nullptr);
    if (inherited) v = inherited;
  }
  return v.empty() ? InitialValue(property) : v;
}

// The @keyframes rules of a sheet's text (comments gone), by name.
void ParseKeyframesRules(
    const std::string& text,
    std::map<std::string, std::vector<std::pair<std::optional<std::string>, Keyframe>>>* out) {
  // Comments go first, so that a brace or @ inside one cannot mislead the scan below. An unclosed
  // comment drops the rest of the sheet.
  std::string s;
  s.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) break;
      i = end + 1;
      continue;
    }
    s.push_back(text[i]);
  }
  size_t at = 0;
  while ((at = s.find('@', at)) != std::string::npos) {
    size_t name_end = at + 1;
    while (name_end < s.size() &&
           (isalnum(static_cast<unsigned char>(s[name_end])) || s[name_end] == '-'))
      ++name_end;
    std::string keyword = Lower(std::string_view(s).substr(at + 1, name_end - at - 1));
    // Moving on before the keyword test guarantees progress, even for a bare @. Other at-rules are
    // passed by their keyword alone, not their block, so keyframes nested inside one are found as
    // well.
    at = name_end;
    if (keyword != "keyframes" && keyword != "-webkit-keyframes") continue;
    size_t open = s.find('{', at);
    if (open == std::string::npos) return;
    std::string name = Unquote(Trim(std::string_view(s).substr(at, open - at)));
    // The rule's blocks, up to its closing brace.
    std::vector<std::pair<std::optional<std::string>, Keyframe>> frames;
    size_t i = open + 1;
    while (i < s.size()) {
      while (i < s.size() && isspace(static_cast<unsigned char>(s[i]))) ++i;
      if (i >= s.size() || s[i] == '}') break;
      size_t block = s.find('{', i);
      size_t block_end = block == std::string::npos ? block : s.find('}', block);
      // An unclosed block ends the parse and drops this rule; rules already stored in out stay.
      if (block_end == std::string::npos) return;
      std::string selectors = Lower(std::string_view(s).substr(i, block - i));
      std::string declarations =
          RewriteDeclarationValues(s.substr(block + 1, block_end - block - 1));
      i = block_end + 1;
      Keyframe frame;
      // Left empty when the block sets no easing. The default is the element's own
      // animation-timing-function, unknown here, so UpdateCssAnimations fills it in.
      std::optional<std::string> easing;
      for (std::string_view decl : SplitCssTopLevel(declarations, ';')) {
        // The first colon splits the declaration, so values may hold colons of their own.
        size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        std::string property = Lower(Trim(decl.substr(0, colon)));
        std::string value = Trim(decl.substr(colon + 1));
        // !important is ignored in keyframes: the declaration is.
        if (Lower(value).find("!important") != std::string::npos) continue;
        if (property.empty() || value.empty()) continue;
        if (property == "animation-timing-function") {
          easing = value;
          continue;
        }
        // Timing properties of the animation itself cannot be animated; the easing was taken out
        // above, before this prefix test would discard it.
        if (property.rfind("animation", 0) == 0) continue;
        frame.values.emplace_back(property, value);
      }
      // Each valid selector gets its own copy of the block: "0%, 50%" makes two frames with equal
      // values, at 0 and 0.5.
      for (std::string_view sel : SplitCssTopLevel(selectors, ',')) {
        std::string offset_text = Trim(sel);
        double offset;
        if (offset_text == "from") {
          offset = 0;
        } else if (offset_text == "to") {
          offset = 1;
        } else if (!offset_text.empty() && offset_text.back() == '%') {
          char* end = nullptr;
          offset = strtod(offset_text.c_str(), &end) / 100;
          // The number has to end exactly at the percent sign. "50%" gives 0.5, while "120%" and
          // "5x%" are skipped without losing the block's other selectors.
          if (end != offset_text.c_str() + offset_text.size() - 1 || offset < 0 ||
              offset > 1)
            continue;
        } else {
          continue;
        }
        Keyframe k = frame;
        k.offset = offset;
        frames.emplace_back(easing, std::move(k));
      }
    }
    at = i;
    // Each stored frame has an offset, so the dereference holds. Stable sorting keeps source order
    // among equal offsets. The assignment after it replaces an earlier rule of the same name
    // entirely; frames of the two are not merged.
    std::stable_sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) {
      return *a.second.offset < *b.second.offset;
    });
    (*out)[name] = std::move(frames);
  }
}

}  // namespace

// What has to survive between style updates of one element. Holding a reference keeps the element
// alive, and with it the raw pointer that elements_ uses as key, until Tick sees it disconnected.
struct DocumentAnimations::ElementState {
  scoped_refptr<Element> element;
  struct Named {
    std::string name;
    scoped_refptr<Animation> animation;
    // Set when animation-play-state did the pausing. It keeps a style update from resuming an
    // animation that a script paused.
    bool paused_by_style = false;
  };
  std::vector<Named> css_animations;
  // By property, so at most one transition per property is tracked.
  std::map<std::string, scoped_refptr<Animation>> transitions;
  // The cascaded values transitions start from at the next change.
  std::map<std::string, std::string> last_values;
};

DocumentAnimations::DocumentAnimations(Host* host, double origin_ms)
    : host_(host), origin_ms_(origin_ms) {}

// Animations are reference-counted and may outlive this object, to which they were given a pointer
// at creation, so those still listed are detached first.
DocumentAnimations::~DocumentAnimations() {
  for (const auto& animation : animations_) animation->Detach();
}

// Scopes nest: the previous list is saved and the destructor puts it back, so they must end in
// reverse order on the thread that opened them.
DocumentAnimations::StyleScope::StyleScope(std::vector<LayoutBox*>* collected)
    : saved_(g_collected) {
  g_collected = collected;
}

DocumentAnimations::StyleScope::~StyleScope() { g_collected = saved_; }

// Stores a bare pointer, so the collected list is good only as long as its boxes live. The same
// box can be noted more than once.
void DocumentAnimations::NoteAnimationStyle(LayoutBox& box) {
  if (g_collected) g_collected->push_back(&box);
}

// Rebuilds the rules from nothing; in sheet order, a later rule of the same name wins. Running
// animations hold copies of their keyframes and change only at their element's next style update.
void DocumentAnimations::SetStyleSheets(const std::vector<std::string>& sheets) {
  auto* raw = &keyframes_rules_;
  raw->clear();
  for (const std::string& sheet : sheets) {
    if (sheet.find("keyframes") == std::string::npos) continue;
    ParseKeyframesRules(sheet, raw);
  }
}

// The order of steps matters: time moves before animations tick, values are applied before
// listeners run so that these see the current frame, and the check for another frame comes last
// because listeners and deferred work may start animations. With an origin of 1000, a tick at 1500
// sets the time to 500.
void DocumentAnimations::Tick(double now_ms) {
  current_time_ = now_ms - origin_ms_;
  // Elements gone from the document lose their CSS animations.
  for (auto it = elements_.begin(); it != elements_.end();) {
    if (!it->second->element->isConnected()) {
      // Must come before the erase, which frees the record through which the animations are
      // reached.
      CancelCss(*it->second);
      it = elements_.erase(it);
    } else {
      ++it;
    }
  }
  // Listeners of finish events may make or drop animations.
  std::vector<scoped_refptr<Animation>> animations = animations_;
  for (const auto& animation : animations) animation->Tick();
  ApplyValues();
  DispatchEvents();
  // What is run may defer more: that waits for the next frame.
  std::vector<std::function<void()>> deferred;
  deferred.swap(deferred_);
  for (auto& work : deferred) work();
  Prune();
  if (HasActiveAnimations()) host_->ScheduleAnimationFrame();
}

// Gathers the owed events first and dispatches after, since a listener may change animations_ in
// the middle of the loop. Each pending entry holds a reference, so its animation outlasts removal
// from the list.
void DocumentAnimations::DispatchEvents() {
  struct Pending {
    scoped_refptr<Animation> animation;
    Animation::CssEvent event;
  };
  std::vector<Pending> events;
  for (const auto& animation : animations_) {
    if (animation->kind() == Animation::Kind::kScript) continue;
    std::vector<Animation::CssEvent> owed;
    animation->CollectCssEvents(&owed);
    for (auto& e : owed) events.push_back({animation, std::move(e)});
  }
  // Orders events of different animations by when they were due; equal times keep list order.
  std::stable_sort(events.begin(), events.end(),
                   [](const Pending& a, const Pending& b) {
                     return a.event.time < b.event.time;
                   });
  for (const Pending& p : events) {
    Element* target = p.animation->target();
    // Checked right before each dispatch, as an earlier listener may have taken the element out of
    // the document.
    if (!target || !target->isConnected()) continue;
    scoped_refptr<Event> event;
    if (p.animation->kind() == Animation::Kind::kTransition) {
      TransitionEventInit init;
      init.bubbles = true;
      init.cancelable = p.event.type != "transitioncancel";
      init.property_name = p.animation->css_name();
      init.elapsed_time = p.event.elapsed_seconds;
      event = TransitionEvent::Create(p.event.type, init);
    } else {
      AnimationEventInit init;
      init.bubbles = true;
      init.animation_name = p.animation->css_name();
      init.elapsed_time = p.event.elapsed_seconds;
      event = AnimationEvent::Create(p.event.type, init);
    }
    event->SetTrusted(true);
    // Keeps the element alive through the dispatch, whose listeners may drop other references to
    // it.
    scoped_refptr<Element> protect(target);
    target->DispatchEvent(*event);
  }
}

void DocumentAnimations::Prune() {
  // Done animations are let go once they owe no events (a script that
  // holds one and plays it again brings it back).
  animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                   [](const scoped_refptr<Animation>& a) {
                                     return a->Settled();
                                   }),
                    animations_.end());
  // Settled transitions go from the element's record too. CSS animations stay there on purpose: as
  // long as the name is listed, UpdateCssAnimations must find the finished one, or it would start
  // it over.
  for (auto& [element, state] : elements_) {
    for (auto it = state->transitions.begin(); it != state->transitions.end();) {
      if (it->second->Settled()) it = state->transitions.erase(it);
      else ++it;
    }
  }
}

// Empties the element's record but leaves animations_ alone; the cancelled ones remain there until
// Prune finds them settled.
void DocumentAnimations::CancelCss(ElementState& state) {
  for (auto& named : state.css_animations) named.animation->cancel();
  state.css_animations.clear();
  for (auto& [property, transition] : state.transitions) transition->cancel();
  state.transitions.clear();
}

// Puts an animation back on the list if Prune had dropped it, without listing it twice; null just
// marks values as stale. While ApplyValues is sampling the host is not called, as that method
// reports once at its end.
void DocumentAnimations::AnimationChanged(Animation* animation) {
  if (animation && std::find(animations_.begin(), animations_.end(),
                             animation) == animations_.end())
    animations_.emplace_back(animation);
  dirty_ = true;
  if (!sampling_) host_->AnimatedValuesChanged(true);
}

// Queued work runs in Tick, after events. Asking for a frame here makes sure it runs even when
// nothing is animating.
void DocumentAnimations::Defer(std::function<void()> work) {
  deferred_.push_back(std::move(work));
  host_->ScheduleAnimationFrame();
}

bool DocumentAnimations::HasActiveAnimations() const {
  if (!deferred_.empty()) return true;
  for (const auto& animation : animations_)
    if (animation->NeedsFrames()) return true;
  return false;
}

// The animation is listed before it is played, so a report through AnimationChanged finds it there
// and adds no second entry. Errors from play are swallowed; the caller gets the animation either
// way.
scoped_refptr<Animation> DocumentAnimations::Animate(
    Element& target, std::vector<Keyframe> keyframes, const Timing& timing,
    const std::string& id) {
  scoped_refptr<Animation> animation = Animation::Create(
      this, Animation::Kind::kScript, &target, std::move(keyframes), timing);
  animation->setId(id);
  animations_.push_back(animation);
  IgnoreException es;
  animation->play(es);
  return animation;
}

std::vector<scoped_refptr<Animation>> DocumentAnimations::GetAnimations(
    const Element* element, bool subtree) {
  // Comes before the loops because a style update can start or cancel animations, changing the
  // list they walk.
  host_->UpdateStyle();
  std::vector<scoped_refptr<Animation>> out;
  // Walks the numeric values of Kind, so the order of its enumerators is the order of the result,
  // with list order within a kind. ApplyValues uses the same ranks; a further kind would need both
  // loops widened.
  for (int rank = 0; rank < 3; ++rank) {
    for (const auto& animation : animations_) {
      if (static_cast<int>(animation->kind()) != rank) continue;
      Animation::PlayState state = animation->GetPlayState();
      if (state == Animation::PlayState::kIdle) continue;
      // A finished animation counts only while it still supplies a value, as one that fills
      // forwards does.
      if (state == Animation::PlayState::kFinished && !animation->HasValue())
        continue;
      Element* target = animation->target();
      if (!target || !target->isConnected()) continue;
      if (element) {
        // Without subtree the loop stops at once and only the element itself matches; with it, the
        // target's ancestors are searched. A null element skips this filter and takes the whole
        // document.
        bool inside = target == element;
        for (Node* n = target->parentNode(); subtree && !inside && n;
             n = n->parentNode())
          inside = n == element;
        if (!inside) continue;
      }
      out.push_back(animation);
    }
  }
  return out;
}

// Elements that are disconnected or have no box are passed over, leaving their record as it was.
// Applying at the end gives new animations their first values without waiting for a tick; dirty_
// covers changes made when the element list is empty.
void DocumentAnimations::StyleUpdated(const std::vector<Element*>& elements) {
  for (Element* element : elements) {
    if (!element || !element->isConnected()) continue;
    LayoutBox* box = host_->AnimatedBoxOf(*element);
    if (!box) continue;
    auto found = elements_.find(element);
    if (found == elements_.end()) {
      found = elements_
                  .emplace(element, std::make_unique<ElementState>())
                  .first;
      found->second->element = element;
    }
    UpdateCssAnimations(*element, *found->second, *box);
    UpdateTransitions(*element, *found->second, *box);
  }
  if (!elements.empty() || dirty_) ApplyValues();
}

// Matches the listed names against the animations the element already has: known ones are adjusted
// in place and keep running, new ones are created and played, and those left over are cancelled.
void DocumentAnimations::UpdateCssAnimations(Element& element,
                                             ElementState& state,
                                             LayoutBox& box) {
  AnimationLists l = ReadAnimationLists(*box.AsElement());
  std::vector<ElementState::Named> kept;
  const std::string none = "none";
  auto* raw = &keyframes_rules_;
  for (size_t i = 0; i < l.name.size(); ++i) {
    const std::string& name = l.name[i];
    if (name.empty() || name == "none") continue;
    Timing timing;
    // Unreadable values fall back to the defaults. "-1s" as a duration becomes 0, while a negative
    // delay is kept and starts the animation part-way through.
    timing.duration = std::max(0.0, ParseTime(At(l.duration, i, "0s")).value_or(0));
    timing.delay = ParseTime(At(l.delay, i, "0s")).value_or(0);
    timing.iterations = ParseIterationCount(At(l.iterations, i, "1")).value_or(1);
    timing.direction =
        ParseDirection(Lower(At(l.direction, i, "normal"))).value_or(PlaybackDirection::kNormal);
    timing.fill = ParseFillMode(Lower(At(l.fill, i, none))).value_or(FillMode::kNone);
    if (timing.fill == FillMode::kAuto) timing.fill = FillMode::kNone;
    // The animation's easing applies between keyframes, not to the whole.
    TimingFunction easing =
        TimingFunction::Parse(At(l.easing, i, "ease")).value_or(*TimingFunction::Parse("ease"));
    std::vector<Keyframe> keyframes;
    auto rule = raw->find(name);
    // A name without a rule still gets an animation, with no keyframes: it takes part in timing
    // and events, but ApplyValues passes it by.
    if (rule != raw->end()) {
      for (const auto& [own_easing, frame] : rule->second) {
        Keyframe k = frame;
        k.easing = own_easing ? TimingFunction::Parse(*own_easing).value_or(easing)
                              : easing;
        keyframes.push_back(std::move(k));
      }
    }
    const bool paused = Lower(At(l.play_state, i, "running")) == "paused";
    scoped_refptr<Animation> animation;
    // A match moves from the old list to kept, so "fade, fade" pairs with two separate animations
    // instead of one twice. The break has to follow the erase, which invalidates the iterator.
    for (auto it = state.css_animations.begin(); it != state.css_animations.end(); ++it) {
      if (it->name != name) continue;
      kept.push_back(std::move(*it));
      state.css_animations.erase(it);
      animation = kept.back().animation;
      break;
    }
    IgnoreException es;
    if (!animation) {
      animation = Animation::Create(this, Animation::Kind::kCssAnimation,
                                    &element, std::move(keyframes), timing);
      animation->set_css_name(name);
      animations_.push_back(animation);
      animation->play(es);
      kept.push_back({name, animation, false});
    } else {
      animation->set_timing(timing);
      animation->set_keyframes(std::move(keyframes));
      // Relists the animation if it had been pruned and marks values as stale, since new timing or
      // keyframes can change what it yields.
      AnimationChanged(animation.get());
    }
    ElementState::Named& entry = kept.back();
    // Acts only when the style's play state changes. A script's pause under a steady "running" is
    // left alone, as both flags are false. A new animation that is paused by style has been played
    // first, then paused here.
    if (paused && !entry.paused_by_style) {
      animation->pause(es);
      entry.paused_by_style = true;
    } else if (!paused && entry.paused_by_style) {
      animation->play(es);
      entry.paused_by_style = false;
    }
  }
  // Names no longer listed: those animations end here.
  for (auto& gone : state.css_animations) gone.animation->cancel();
  // kept follows the order of animation-name, which becomes the order of the record.
  state.css_animations = std::move(kept);
}

// Compares the watched properties with their values at the last style update and starts a
// transition for those that changed. A property seen for the first time has nothing to start from,
// so it is only recorded.
void DocumentAnimations::UpdateTransitions(Element& element,
                                           ElementState& state,
                                           LayoutBox& box) {
  TransitionLists l = ReadTransitionLists(*box.AsElement());
  struct Watched {
    std::string property;
    size_t index;
  };
  std::vector<Watched> watched;
  for (size_t i = 0; i < l.property.size(); ++i) {
    const std::string& p = l.property[i];
    if (p == "none" || p.empty()) continue;
    if (p == "all") {
      for (const char* name : kAllProperties) watched.push_back({name, i});
    } else {
      watched.push_back({p, i});
    }
  }
  // A later entry for the same property wins.
  std::map<std::string, size_t> index_of;
  // For "all 1s, opacity 2s" opacity is first given index 0 and then 1, so it runs for 2s while
  // the rest take 1s.
  for (const Watched& w : watched) index_of[w.property] = w.index;
  for (auto it = state.transitions.begin(); it != state.transitions.end();) {
    if (!index_of.count(it->first)) {
      it->second->cancel();
      it = state.transitions.erase(it);
    } else {
      ++it;
    }
  }
  std::map<std::string, std::string> now_values;
  InterpolationContext context;
  context.font_size = box.AsElement()->get_font_size();
  for (const auto& [property, i] : index_of) {
    std::string now = CascadedValueOf(box, property);
    now_values[property] = now;
    auto last = state.last_values.find(property);
    // last_values holds cascaded values, never the in-between ones shown on screen, so an update
    // that leaves the target alone lets a running transition go on.
    if (last == state.last_values.end() || last->second == now) continue;
    const double duration =
        std::max(0.0, ParseTime(At(l.duration, i, "0s")).value_or(0));
    const double delay = ParseTime(At(l.delay, i, "0s")).value_or(0);
    auto running = state.transitions.find(property);
    std::string from = last->second;
    if (running != state.transitions.end()) {
      // From where the running one got to.
      ComputedTiming t = running->second->Compute();
      if (t.progress) {
        std::vector<std::pair<std::string, std::string>> values;
        SampleKeyframes(running->second->keyframes(), *t.progress,
                        [&](const std::string&) { return from; }, context,
                        &values);
        if (!values.empty()) from = values[0].second;
      }
      // The old transition ends even if no new one follows, as when the duration is now 0; the
      // property then jumps to its new value.
      running->second->cancel();
      state.transitions.erase(running);
    }
    // The sum decides: 1s with a delay of -1s comes to 0 and is skipped, while -500ms leaves half
    // a second to run.
    if (duration + delay <= 0 || now.empty() || from.empty()) continue;
    // Values that cannot move smoothly do not transition.
    if (property != "visibility" &&
        InterpolateCssValue(property, from, now, 0.25, context) == from &&
        InterpolateCssValue(property, from, now, 0.75, context) == now)
      continue;
    // What gets here changes gradually: a value that merely flips at the middle still equals its
    // start at a quarter and its end at three quarters. Visibility is let through regardless.
    Timing timing;
    timing.duration = duration;
    timing.delay = delay;
    // Holds the start value during the delay. Nothing is needed after the end, because the cascade
    // already has the new value.
    timing.fill = FillMode::kBackwards;
    // The easing covers the whole run, unlike in CSS animations, where it applies between
    // keyframes.
    timing.easing = TimingFunction::Parse(At(l.easing, i, "ease"))
                        .value_or(*TimingFunction::Parse("ease"));
    std::vector<Keyframe> keyframes(2);
    keyframes[0].offset = 0;
    keyframes[0].values.emplace_back(property, from);
    keyframes[1].offset = 1;
    keyframes[1].values.emplace_back(property, now);
    scoped_refptr<Animation> transition = Animation::Create(
        this, Animation::Kind::kTransition, &element, std::move(keyframes), timing);
    transition->set_css_name(property);
    animations_.push_back(transition);
    IgnoreException es;
    transition->play(es);
    state.transitions[property] = transition;
  }
  // Replaced whole, so a property no longer watched loses its start value and is only recorded
  // when it is watched again.
  state.last_values = std::move(now_values);
}

// Samples the animations into one list of values per element, then passes on only the lists that
// differ from what the box has. The flags go first: dirty_ is cleared so that a change made
// meanwhile is kept, and sampling_ silences AnimationChanged until the end.
void DocumentAnimations::ApplyValues() {
  dirty_ = false;
  sampling_ = true;
  std::unordered_map<const Element*, std::vector<std::pair<std::string, std::string>>>
      values;
  // Later ranks, and later animations within a rank, overwrite earlier ones on the same property,
  // so this order settles which one shows.
  for (int rank = 0; rank < 3; ++rank) {
    for (const auto& animation : animations_) {
      if (static_cast<int>(animation->kind()) != rank) continue;
      Element* target = animation->target();
      if (!target || !target->isConnected() || animation->keyframes().empty())
        continue;
      if (animation->GetPlayState() == Animation::PlayState::kIdle) continue;
      ComputedTiming t = animation->Compute();
      // No progress means the animation has no effect at this time, for instance after its end
      // without a forwards fill.
      if (!t.progress) continue;
      LayoutBox* box = host_->AnimatedBoxOf(*target);
      if (!box) continue;
      InterpolationContext context;
      context.font_size = box->AsElement()->get_font_size();
      std::vector<std::pair<std::string, std::string>> sampled;
      SampleKeyframes(animation->keyframes(), *t.progress,
                      [&](const std::string& p) { return CascadedValueOf(*box, p); },
                      context, &sampled);
      auto& merged = values[target];
      for (auto& [property, value] : sampled) {
        // A vector rather than a map keeps the order of properties steady, which the comparison
        // with the box's current list below depends on.
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const auto& v) { return v.first == property; });
        if (same != merged.end()) same->second = std::move(value);
        else merged.emplace_back(property, std::move(value));
      }
    }
  }
  bool layout = false;
  bool changed = false;
  auto give = [&](const Element& element,
                  std::vector<std::pair<std::string, std::string>> next) {
    LayoutBox* box = host_->AnimatedBoxOf(element);
    // An unchanged list costs no restyle or layout, which matters because this runs on each tick.
    if (!box || box->animated_style() == next) return;
    changed = true;
    for (const auto& [p, v] : next)
      if (!IsPaintOnlyProperty(p)) layout = true;
    // The old list counts too: dropping an animated width changes layout just as setting one does.
    // It has to be read before SetAnimatedStyle replaces it.
    for (const auto& [p, v] : box->animated_style())
      if (!IsPaintOnlyProperty(p)) layout = true;
    if (box->SetAnimatedStyle(std::move(next)))
      host_->RestyleForAnimation(element);
    else
      box->ReapplyAnimatedStyle();
  };
  for (auto& [element, list] : values) give(*element, std::move(list));
  // Those no animation gives values any more go back to their cascade.
  for (auto it = applied_.begin(); it != applied_.end(); ++it) {
    // The empty list removes whatever animated values the box still has.
    if (!values.count(it->first)) give(*it->second, {});
  }
  // Rebuilt from this pass, so the next one knows whose values to take back.
  applied_.clear();
  for (auto& [element, list] : values)
    applied_[element] = const_cast<Element*>(element);
  sampling_ = false;
  // One report after the boxes are updated, asking for layout only if a property that is not
  // paint-only was involved. sampling_ is already off, so changes the host makes in response are
  // reported as usual.
  if (changed) host_->AnimatedValuesChanged(layout);
}

}  // namespace blink

#ifndef BLINK_RENDERER_CORE_ANIMATION_DOCUMENT_ANIMATIONS_H_
#define BLINK_RENDERER_CORE_ANIMATION_DOCUMENT_ANIMATIONS_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/animation/animation.h"

namespace litehtml {
class element;
}

namespace blink {

class Element;
class LayoutBox;

// The animations of one document on its timeline: CSS animations from
// `animation-*` and @keyframes, CSS transitions from `transition-*`, and
// those scripts make with element.animate(). The frame clock ticks it;
// it works out every animated element's values and hands them to the
// element's box, which applies them over its cascaded style.
class DocumentAnimations {
 public:
  // What it needs of the view showing the document.
  class Host {
   public:
    virtual ~Host() = default;
    // The box of a connected, laid out element, or null.
    virtual LayoutBox* AnimatedBoxOf(const Element& element) = 0;
    // The element's styles must be worked out afresh (the set of its
    // animated properties changed).
    virtual void RestyleForAnimation(const Element& element) = 0;
    // Values changed; `layout` when some of them move or size boxes.
    virtual void AnimatedValuesChanged(bool layout) = 0;
    virtual void ScheduleAnimationFrame() = 0;
    // Brings styling up to date (CSS animations start with it).
    virtual void UpdateStyle() = 0;
  };

  // `origin_ms` is the time (on the frame clock) the timeline starts at.
  DocumentAnimations(Host* host, double origin_ms);
  DocumentAnimations(const DocumentAnimations&) = delete;
  DocumentAnimations& operator=(const DocumentAnimations&) = delete;
  ~DocumentAnimations();

  // The timeline's time: since its origin, as of the last frame.
  double CurrentTime() const { return current_time_; }
  double origin_ms() const { return origin_ms_; }

  // A frame at `now_ms` on the frame clock: animations move on, values
  // go to the boxes and the events they owe are dispatched.
  void Tick(double now_ms);
  // The page's style sheets (for their @keyframes rules).
  void SetStyleSheets(const std::vector<std::string>& sheets);
  // After styling: elements whose style has or had animation or
  // transition properties. Starts, updates and cancels their CSS
  // animations and transitions, then applies every value.
  void StyleUpdated(const std::vector<Element*>& elements);
  // Brings the boxes up to date with the animations' values now.
  void ApplyValues();

  // element.animate().
  scoped_refptr<Animation> Animate(Element& target,
                                   std::vector<Keyframe> keyframes,
                                   const Timing& timing,
                                   const std::string& id);
  // The animations that play or fill, of `element` (with its
  // descendants when `subtree`), or of every element when null, in the
  // order they apply.
  std::vector<scoped_refptr<Animation>> GetAnimations(const Element* element,
                                                      bool subtree);
  // An animation changed how it plays: the next frame samples it.
  void AnimationChanged(Animation* animation = nullptr);
  bool HasActiveAnimations() const;

  // Runs `work` (settling promises, firing playback events) at the next
  // frame, outside styling and layout, which script must not enter.
  void Defer(std::function<void()> work);

  // Called by LayoutBox styling (through the hook below).
  static void NoteAnimationStyle(LayoutBox& box);

  // While alive, the boxes styled with animation or transition
  // properties are collected.
  class StyleScope {
   public:
    explicit StyleScope(std::vector<LayoutBox*>* collected);
    ~StyleScope();

   private:
    std::vector<LayoutBox*>* saved_;
  };

 private:
  struct ElementState;
  void Sample();
  void DispatchEvents();
  void UpdateCssAnimations(Element& element, ElementState& state,
                           LayoutBox& box);
  void UpdateTransitions(Element& element, ElementState& state,
                         LayoutBox& box);
  void CancelCss(ElementState& state);
  void Prune();

  Host* host_;
  double origin_ms_;
  double current_time_ = 0;
  bool dirty_ = false;
  bool sampling_ = false;
  // The keyframes of each rule, with their own easings where they have
  // one (the others take their animation's animation-timing-function).
  std::map<std::string,
           std::vector<std::pair<std::optional<std::string>, Keyframe>>>
      keyframes_rules_;
  // Every animation that may still play, in the order they were made.
  std::vector<scoped_refptr<Animation>> animations_;
  std::unordered_map<const Element*, std::unique_ptr<ElementState>> elements_;
  // Elements whose boxes were given values, with what was given.
  std::unordered_map<const Element*, scoped_refptr<Element>> applied_;
  std::vector<std::function<void()>> deferred_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_ANIMATION_DOCUMENT_ANIMATIONS_H_

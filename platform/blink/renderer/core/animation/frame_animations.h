#ifndef BLINK_RENDERER_CORE_ANIMATION_FRAME_ANIMATIONS_H_
#define BLINK_RENDERER_CORE_ANIMATION_FRAME_ANIMATIONS_H_

#include <memory>
#include <string>
#include <vector>

#include "blink/renderer/core/animation/document_animations.h"

namespace blink {

class LocalFrameView;

// A frame view's animations: the document's timeline, fed by the view's
// styling and ticked by the frame clock, with the view as its host.
class FrameAnimations final : public DocumentAnimations::Host {
 public:
  explicit FrameAnimations(LocalFrameView& view);
  ~FrameAnimations() override;

  // Null until the view shows a document.
  DocumentAnimations* animations() { return animations_.get(); }
  // A new document (or none): a new timeline from now.
  void DocumentChanged(bool has_document);
  void Tick(double now_ms);

  // Around the view's styling: what it styled goes to the animations.
  std::vector<LayoutBox*>* collected() { return &collected_; }
  void StyleUpdated();
  void SetStyleSheets(const std::vector<std::string>& sheets);

  // DocumentAnimations::Host
  LayoutBox* AnimatedBoxOf(const Element& element) override;
  void RestyleForAnimation(const Element& element) override;
  void AnimatedValuesChanged(bool layout) override;
  void ScheduleAnimationFrame() override;
  void UpdateStyle() override;

 private:
  LocalFrameView& view_;
  std::unique_ptr<DocumentAnimations> animations_;
  std::vector<LayoutBox*> collected_;
  std::vector<std::string> sheets_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_ANIMATION_FRAME_ANIMATIONS_H_

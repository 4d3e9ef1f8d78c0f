/*
 * Ties a document's animations to the view that shows it. Styling fills a list of boxes,
 * StyleUpdated turns them into elements for the animations, and the animations call back through
 * the Host methods to find boxes, restyle, repaint and ask for frames. While there is no document,
 * ticks do nothing and collected boxes are dropped.
 */
#include "blink/renderer/core/animation/frame_animations.h"

#include "base/time/time.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/layout/layout_tag.h"

namespace blink {

FrameAnimations::FrameAnimations(LocalFrameView& view) : view_(view) {}

FrameAnimations::~FrameAnimations() = default;

void FrameAnimations::DocumentChanged(bool has_document) {
  // The boxes are raw pointers gathered before the change, so they are dropped along with the old
  // timeline.
  animations_.reset();
  collected_.clear();
  if (!has_document) return;
  animations_ = std::make_unique<DocumentAnimations>(
      this, base::TimeTicks::Now().since_origin().InMillisecondsF());
  // Sheets may be set before there is a document, so a new timeline is given the kept copy.
  animations_->SetStyleSheets(sheets_);
}

void FrameAnimations::Tick(double now_ms) {
  if (animations_) animations_->Tick(now_ms);
}

void FrameAnimations::StyleUpdated() {
  if (!animations_) {
    collected_.clear();
    return;
  }
  std::vector<Element*> elements;
  elements.reserve(collected_.size());
  for (LayoutBox* box : collected_) {
    Element* element = box->dom_element();
    // Only the last element is compared, so just neighbouring repeats are dropped: boxes of A, A,
    // B, A give A, B, A.
    if (element && (elements.empty() || elements.back() != element))
      elements.push_back(element);
  }
  // Emptied before the call, so that boxes collected while it runs are not wiped.
  collected_.clear();
  animations_->StyleUpdated(elements);
}

void FrameAnimations::SetStyleSheets(const std::vector<std::string>& sheets) {
  sheets_ = sheets;
  if (animations_) animations_->SetStyleSheets(sheets_);
}

LayoutBox* FrameAnimations::AnimatedBoxOf(const Element& element) {
  litehtml::element::ptr box = view_.mirror().BoxOf(element);
  return box ? LayoutBox::From(box.get()) : nullptr;
}

void FrameAnimations::RestyleForAnimation(const Element& element) {
  litehtml::element::ptr box = view_.mirror().BoxOf(element);
  if (!box) return;
  view_.layout().Restyle(box);
  // Its display may have changed, which its parent's setup depends on.
  view_.layout().InitAfterChange(box->parent() ? box->parent() : box);
}

void FrameAnimations::AnimatedValuesChanged(bool layout) {
  if (layout) view_.SetNeedsLayout();
  else view_.SetNeedsPaint();
  ScheduleAnimationFrame();
}

void FrameAnimations::UpdateStyle() { view_.UpdateLayout(); }

void FrameAnimations::ScheduleAnimationFrame() {
  LocalFrame& frame = view_.frame();
  if (FrameClient* client = frame.client()) client->ScheduleAnimationFrame();
  // A child frame is painted in its parent's frames.
  for (LocalFrame* parent = frame.Parent(); parent; parent = parent->Parent()) {
    if (FrameClient* client = parent->client()) client->ScheduleAnimationFrame();
  }
}

}  // namespace blink

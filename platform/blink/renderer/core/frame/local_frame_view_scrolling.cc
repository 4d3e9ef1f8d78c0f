// Programmatic scrolling of a frame: smooth scrolls and scrollend.
#include <algorithm>
#include <string>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/layout/layout_tag.h"

namespace blink {

// Scrolls smoothly: `scrolls` move their boxes at once (so that each
// later step reads where the earlier ones put things); then each box goes
// back to where it started and moves to where it ended over the frames.
void LocalFrameView::ScrollSmoothly(const std::function<void()>& scrolls) {
  smooth_starts_.emplace();
  scrolls();
  std::vector<ScrollStart> starts = std::move(*smooth_starts_);
  smooth_starts_.reset();
  for (const ScrollStart& start : starts) {
    int x, y;
    bool moved;
    if (!ScrollOf(start.target.get(), &x, &y) || (x == start.x && y == start.y)) continue;
    SetScrollOf(start.target.get(), start.x, start.y, &moved);
    smooth_scroll_.Start(start.target, start.x, start.y, x, y);
  }
  if (smooth_scroll_.active()) ScheduleFrame();
}

bool LocalFrameView::ScrollBehaviorIsSmooth(const Element* element) {
  Document* doc = document();
  if (!element) element = doc ? doc->documentElement() : nullptr;
  if (!element) return false;
  UpdateLayout();
  litehtml::element::ptr box = mirror_.BoxOf(*element);
  const char* value = box ? box->get_style_property("scroll-behavior", false, "") : nullptr;
  return value && std::string(value) == "smooth";
}

void LocalFrameView::WillScroll(Element* target, int x, int y) {
  if (target && target == mirror_.document()->documentElement()) target = nullptr;
  if (!smooth_starts_) {
    smooth_scroll_.Cancel(target);
    return;
  }
  for (const ScrollStart& start : *smooth_starts_)
    if (start.target.get() == target) return;
  smooth_starts_->push_back(ScrollStart{scoped_refptr<Element>(target), x, y});
}

void LocalFrameView::ScrollEnded(Element* target) {
  if (!target) {
    viewport_scroll_ended_ = true;
  } else if (std::find(scroll_ends_.begin(), scroll_ends_.end(), target) == scroll_ends_.end()) {
    scroll_ends_.push_back(scoped_refptr<Element>(target));
  }
  ScheduleFrame();
}

// A box's scroll offset (null: the viewport's); false when it has none.
bool LocalFrameView::ScrollOf(Element* target, int* x, int* y) {
  if (!target) {
    *x = layout_.scroll_x();
    *y = layout_.scroll_y();
    return true;
  }
  LayoutBox* box = LayoutBox::From(RenderedBox(*target).get());
  if (!box) return false;
  *x = box->scroll_left();
  *y = box->scroll_top();
  return true;
}

bool LocalFrameView::SetScrollOf(Element* target, int x, int y, bool* moved) {
  if (!target) {
    *moved = layout_.SetScroll(x, y);
    return true;
  }
  LayoutBox* box = LayoutBox::From(RenderedBox(*target).get());
  if (!box) return false;
  *moved = box->SetScroll(x, y);
  return true;
}

// scrollend after the scroll events: at each element that stopped (not
// bubbling), and at the document for the viewport (on to the window).
void LocalFrameView::DispatchScrollEnds(Document& document) {
  std::vector<scoped_refptr<Element>> ended;
  ended.swap(scroll_ends_);
  for (const auto& element : ended) {
    if (!element->isConnected()) continue;
    scoped_refptr<Event> event = Event::Create("scrollend", false, false);
    event->SetTrusted(true);
    element->DispatchEvent(*event);
  }
  if (viewport_scroll_ended_) {
    viewport_scroll_ended_ = false;
    scoped_refptr<Event> event = Event::Create("scrollend", true, false);
    event->SetTrusted(true);
    document.DispatchEvent(*event);
  }
}

}  // namespace blink

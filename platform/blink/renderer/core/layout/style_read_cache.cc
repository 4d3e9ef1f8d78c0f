#include "blink/renderer/core/layout/style_read_cache.h"

#include <memory>

#include "blink/renderer/core/layout/layout_tag.h"

namespace blink {

StyleReadCache::Slot* StyleReadCache::MakeSlots() {
  // Made on first use: processes that never lay out a page pay nothing.
  struct Holder {
    std::unique_ptr<Slot[]> slots{new Slot[size_t{1} << kSlotBits]()};
    // Reads while the thread's other objects go after this one find none.
    ~Holder() { slots_ = nullptr; }
  };
  thread_local Holder holder;
  slots_ = holder.slots.get();
  return slots_;
}

StyleReadCache::Scope::Scope() {
  // Whatever changed since the last scope was not told.
  if (depth_++ == 0) Invalidate();
}

StyleReadCache::Scope::~Scope() {
  if (--depth_ == 0) Invalidate();
}

StyleReadCache::Pause::Pause() : saved_(depth_) {
  depth_ = 0;
  Invalidate();
}

StyleReadCache::Pause::~Pause() {
  Invalidate();
  depth_ = saved_;
}

void LayoutBox::ForgetStyleReads() {
  // Outside a scope nothing is remembered beyond the next one's start.
  if (!StyleReadCache::active()) {
    StyleReadCache::Invalidate();
    return;
  }
  // A new serial leaves the old answers unreachable; what the subtree
  // inherited may have come from this element.
  // (Boxes of other kinds in between pass it on too.)
  std::vector<litehtml::element*> stack{AsElement()};
  while (!stack.empty()) {
    litehtml::element* el = stack.back();
    stack.pop_back();
    if (LayoutBox* box = LayoutBox::From(el))
      box->read_serial_ = StyleReadCache::NewElementSerial();
    for (size_t i = el->get_children_count(); i-- > 0;)
      stack.push_back(el->get_child(static_cast<int>(i)).get());
  }
}

}  // namespace blink

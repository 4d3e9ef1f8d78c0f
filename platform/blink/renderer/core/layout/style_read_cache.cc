#include "blink/renderer/core/layout/style_read_cache.h"

#include <memory>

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

}  // namespace blink

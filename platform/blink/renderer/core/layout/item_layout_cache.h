#ifndef BLINK_RENDERER_CORE_LAYOUT_ITEM_LAYOUT_CACHE_H_
#define BLINK_RENDERER_CORE_LAYOUT_ITEM_LAYOUT_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include <litehtml/litehtml.h>

#include "blink/renderer/core/layout/layout_tag.h"

namespace blink {

// What a flex or grid container asks of an item when it lays it out: the
// same question within one layout pass has the same answer. Flex and
// grid lay each item out several times (to measure it, then at its
// size), and every layout of a container lays its items out again, so
// nested containers cost time exponential in their depth unless repeated
// questions are answered from here.
struct ItemLayoutKey {
  int width = 0;
  int available = 0;
  int forced_height = 0;
  // Percentages of the item resolve against its parent's width, which a
  // grid sets to the item's area while it lays the item out.
  float parent_width = 0;
  int parent_width_units = 0;
  bool parent_width_auto = false;
  uint64_t pass = 0;

  bool operator==(const ItemLayoutKey& o) const {
    return width == o.width && available == o.available &&
           forced_height == o.forced_height && parent_width == o.parent_width &&
           parent_width_units == o.parent_width_units &&
           parent_width_auto == o.parent_width_auto && pass == o.pass;
  }
};

// The box's own geometry after a layout: what its container reads of it.
struct ItemLayoutResult {
  ItemLayoutKey key;
  int wanted = 0;
  litehtml::position pos;
  litehtml::margins margins;
  litehtml::margins padding;
  litehtml::margins borders;
  CollapsedMargin collapsed_top;
  CollapsedMargin collapsed_bottom;
  bool collapses_through = false;
  int own_margin_top = 0;
  int own_margin_bottom = 0;
  int scroll_width = 0;
  int scroll_height = 0;
};

// The answers of one pass. An item is asked a few questions per width
// its container is tried at, and a container nested k deep is tried at
// about k widths: the answers grow with the nesting, up to a bound.
class ItemLayoutCache {
 public:
  const ItemLayoutResult* Find(const ItemLayoutKey& key) const {
    for (const ItemLayoutResult& entry : entries_) {
      if (entry.key == key) return &entry;
    }
    return nullptr;
  }
  void Store(const ItemLayoutResult& result) {
    // Answers of an earlier pass answer nothing now.
    if (!entries_.empty() && entries_.front().key.pass != result.key.pass)
      entries_.clear();
    if (entries_.size() < kMaxEntries) {
      entries_.push_back(result);
    } else {
      entries_[next_] = result;
      next_ = (next_ + 1) % kMaxEntries;
    }
  }

 private:
  static constexpr size_t kMaxEntries = 96;
  std::vector<ItemLayoutResult> entries_;
  size_t next_ = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_ITEM_LAYOUT_CACHE_H_

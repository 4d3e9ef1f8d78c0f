#ifndef BLINK_RENDERER_CORE_LAYOUT_OWN_DECLARATIONS_H_
#define BLINK_RENDERER_CORE_LAYOUT_OWN_DECLARATIONS_H_

#include <cstdint>
#include <utility>
#include <vector>

#include <litehtml/litehtml.h>

#include "blink/renderer/core/layout/style_read_cache.h"

namespace blink {

// An element's declared values by property number (InternPropertyName),
// read from its style in one pass, so that each read of a property costs
// a search among numbers instead of the style's lookup by name (a string
// made and compared along a tree for every read, most of them of
// properties the element does not declare). Answers while styles stay as
// they are: the same contract as StyleReadCache, whose epoch and the
// element's read serial it is built under.
class OwnDeclarations {
 public:
  // The value `style` declares for the property numbered `id` (not 0),
  // or null. `serial` is the element's read serial.
  const char* Find(const litehtml::style& style, uint64_t serial, uint32_t id) {
    if (epoch_ != StyleReadCache::epoch() || serial_ != serial)
      Build(style, serial);
    // Most reads are of properties the element does not declare.
    if (!(filter_[(id >> 6) & 3] & (uint64_t{1} << (id & 63)))) return nullptr;
    size_t lo = 0, hi = values_.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (values_[mid].first < id)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo < values_.size() && values_[lo].first == id ? values_[lo].second
                                                           : nullptr;
  }

 private:
  void Build(const litehtml::style& style, uint64_t serial);

  std::vector<std::pair<uint32_t, const char*>> values_;
  // A bit for each number declared, by its low bits.
  uint64_t filter_[4] = {};
  uint64_t epoch_ = 0;
  uint64_t serial_ = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_OWN_DECLARATIONS_H_

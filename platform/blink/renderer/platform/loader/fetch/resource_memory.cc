/*
 * Keeps running totals per resource kind for the whole process. A tracker adds its sizes when
 * constructed and takes the same sizes away when destroyed or assigned over, with moves passing
 * that duty on. One lock guards all the totals.
 */
#include "blink/renderer/platform/loader/fetch/resource_memory.h"

#include <mutex>
#include <utility>

namespace blink {

namespace {

// Workers decode images too.
std::mutex& TotalsLock() {
  static std::mutex lock;
  return lock;
}

ResourceMemoryTotals& TotalsOf(ResourceKind kind) {
  static ResourceMemoryTotals totals[kResourceKindCount];
  return totals[static_cast<int>(kind)];
}

}  // namespace

TrackedResourceMemory::TrackedResourceMemory(ResourceKind kind, size_t size,
                                             size_t decoded_size)
    : kind_(kind), size_(size), decoded_size_(decoded_size) {
  Add(1);
}

// The totals stay as they are: the source becomes untracked, so only the new object subtracts the
// sizes later.
TrackedResourceMemory::TrackedResourceMemory(TrackedResourceMemory&& other)
    : kind_(other.kind_),
      size_(other.size_),
      decoded_size_(other.decoded_size_),
      live_(other.live_),
      tracked_(std::exchange(other.tracked_, false)) {}

TrackedResourceMemory& TrackedResourceMemory::operator=(
    TrackedResourceMemory&& other) {
  if (this == &other) return *this;
  // Must come before the fields are overwritten, since Add subtracts whatever they hold at that
  // moment.
  if (tracked_) Add(-1);
  kind_ = other.kind_;
  size_ = other.size_;
  decoded_size_ = other.decoded_size_;
  live_ = other.live_;
  tracked_ = std::exchange(other.tracked_, false);
  return *this;
}

TrackedResourceMemory::~TrackedResourceMemory() {
  if (tracked_) Add(-1);
}

void TrackedResourceMemory::SetLive(bool live) {
  // A repeated call must not count the size twice, and a moved-from object no longer has a share
  // in the totals.
  if (live == live_ || !tracked_) return;
  std::lock_guard<std::mutex> hold(TotalsLock());
  TotalsOf(kind_).live_size += live ? size_ : -size_;
  live_ = live;
}

void TrackedResourceMemory::Add(int sign) const {
  std::lock_guard<std::mutex> hold(TotalsLock());
  ResourceMemoryTotals& totals = TotalsOf(kind_);
  if (sign > 0) {
    totals.count++;
    totals.size += size_;
    totals.decoded_size += decoded_size_;
    if (live_) totals.live_size += size_;
  } else {
    totals.count--;
    totals.size -= size_;
    totals.decoded_size -= decoded_size_;
    // Mirrors the adding branch: a resource set not live has already left live_size through
    // SetLive.
    if (live_) totals.live_size -= size_;
  }
}

// static
ResourceMemoryTotals TrackedResourceMemory::Totals(ResourceKind kind) {
  // The copy is made under the lock, so its four numbers belong together.
  std::lock_guard<std::mutex> hold(TotalsLock());
  return TotalsOf(kind);
}

}  // namespace blink

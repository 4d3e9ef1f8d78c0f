// Built without RTTI: it subclasses a V8 interface, and the platform's V8
// is built without it.
#include "gin/public/limited_array_buffer_allocator.h"

#include <algorithm>

#include "uv.h"

namespace gin {

namespace {

// Reached at 16 GiB of memory, a quarter of which is 4 GiB.
constexpr uint64_t kMaxLimit = uint64_t{4} << 30;

}  // namespace

LimitedArrayBufferAllocator::LimitedArrayBufferAllocator(
    v8::ArrayBuffer::Allocator* backing,
    size_t limit)
    : backing_(backing), limit_(limit) {}

LimitedArrayBufferAllocator::~LimitedArrayBufferAllocator() = default;

// static
size_t LimitedArrayBufferAllocator::LimitForMemory(uint64_t memory) {
  return static_cast<size_t>(std::min(memory / 4, kMaxLimit));
}

// static
uint64_t LimitedArrayBufferAllocator::AvailableMemory() {
  const uint64_t total = uv_get_total_memory();
  const uint64_t constrained = uv_get_constrained_memory();
  // A constrained value of 0 means that no limit is known, and one at or above the total restricts
  // nothing, so both fall back to the total.
  return constrained > 0 && constrained < total ? constrained : total;
}

void* LimitedArrayBufferAllocator::Allocate(size_t length) {
  return Take(length, /*zeroed=*/true);
}

void* LimitedArrayBufferAllocator::AllocateUninitialized(size_t length) {
  return Take(length, /*zeroed=*/false);
}

void LimitedArrayBufferAllocator::Free(void* data, size_t length) {
  // The bytes are returned before they are uncounted, so the count does not drop while the backing
  // allocator still holds them. The length must match the one allocated, or the count drifts.
  backing_->Free(data, length);
  Unreserve(length);
}

node::NodeArrayBufferAllocator* LimitedArrayBufferAllocator::GetImpl() {
  return nullptr;
}

void* LimitedArrayBufferAllocator::Take(size_t length, bool zeroed) {
  if (!Reserve(length))
    return nullptr;
  void* data = zeroed ? backing_->Allocate(length)
                      : backing_->AllocateUninitialized(length);
  // Gives the reservation back, or failed allocations would use up the limit.
  if (!data)
    Unreserve(length);
  return data;
}

bool LimitedArrayBufferAllocator::Reserve(size_t length) {
  size_t held = allocated_.load(std::memory_order_relaxed);
  do {
    // Subtracting avoids overflow in held + length. With a limit of 1000 and 600 held, 400 passes
    // (600 > 600 is false) and 401 fails (600 > 599). A failed exchange reloads held, so the limit
    // is tested again.
    if (length > limit_ || held > limit_ - length)
      return false;
  } while (!allocated_.compare_exchange_weak(held, held + length,
                                             std::memory_order_relaxed));
  return true;
}

void LimitedArrayBufferAllocator::Unreserve(size_t length) {
  allocated_.fetch_sub(length, std::memory_order_relaxed);
}

}  // namespace gin

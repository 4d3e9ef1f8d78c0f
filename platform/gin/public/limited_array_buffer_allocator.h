#ifndef GIN_PUBLIC_LIMITED_ARRAY_BUFFER_ALLOCATOR_H_
#define GIN_PUBLIC_LIMITED_ARRAY_BUFFER_ALLOCATOR_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "node.h"

namespace gin {

// An array-buffer allocator that refuses once the buffers it holds would
// exceed `limit` bytes; below that it hands out what `backing` gives.
// The engine turns a refusal into a RangeError for the script that asked
// (after collecting garbage and trying again). Buffers are freed on the
// engine's background threads too, so the count is atomic. It is a Node
// allocator only so that Node can make isolates with it; Node's
// per-isolate data is never given it.
class LimitedArrayBufferAllocator final : public node::ArrayBufferAllocator {
 public:
  LimitedArrayBufferAllocator(v8::ArrayBuffer::Allocator* backing,
                              size_t limit);
  LimitedArrayBufferAllocator(const LimitedArrayBufferAllocator&) = delete;
  LimitedArrayBufferAllocator& operator=(const LimitedArrayBufferAllocator&) =
      delete;
  ~LimitedArrayBufferAllocator() override;

  // The limit for a process that may use `memory` bytes: a quarter of it,
  // at most 4 GB. That is how the engine sizes the JavaScript heap's own
  // limit, so a page's buffers may take at most as much again.
  static size_t LimitForMemory(uint64_t memory);
  // The memory this process may use: the machine's, or its control
  // group's limit when that is smaller.
  static uint64_t AvailableMemory();

  size_t limit() const { return limit_; }
  size_t allocated() const { return allocated_.load(); }

  // v8::ArrayBuffer::Allocator:
  void* Allocate(size_t length) override;
  void* AllocateUninitialized(size_t length) override;
  void Free(void* data, size_t length) override;

 private:
  // node::ArrayBufferAllocator: none of Node's allocator state is kept.
  node::NodeArrayBufferAllocator* GetImpl() override;

  void* Take(size_t length, bool zeroed);
  bool Reserve(size_t length);
  void Unreserve(size_t length);

  v8::ArrayBuffer::Allocator* const backing_;
  const size_t limit_;
  std::atomic<size_t> allocated_{0};
};

}  // namespace gin

#endif  // GIN_PUBLIC_LIMITED_ARRAY_BUFFER_ALLOCATOR_H_

#include <atomic>

#include "blink/public/web/blink.h"

namespace blink {

namespace {
// Set once on the main thread before any worker starts; read by workers.
std::atomic<v8::ArrayBuffer::Allocator*> g_allocator{nullptr};
}  // namespace

v8::ArrayBuffer::Allocator* RendererArrayBufferAllocator() {
  return g_allocator.load();
}

void SetRendererArrayBufferAllocator(v8::ArrayBuffer::Allocator* allocator) {
  g_allocator.store(allocator);
}

}  // namespace blink

#ifndef BLINK_RENDERER_PLATFORM_LOADER_FETCH_RESOURCE_MEMORY_H_
#define BLINK_RENDERER_PLATFORM_LOADER_FETCH_RESOURCE_MEMORY_H_

#include <cstddef>
#include <cstdint>

namespace blink {

// What the renderer holds of the resources its documents fetched, by
// kind: each holder of a resource's bytes keeps one TrackedResourceMemory
// for as long as it holds them, so the totals are what is in memory now.
enum class ResourceKind {
  kImage,
  kScript,
  kCssStyleSheet,
  kXslStyleSheet,
  kFont,
  kOther,
};
constexpr int kResourceKindCount = 6;

struct ResourceMemoryTotals {
  uint64_t count = 0;
  uint64_t size = 0;
  uint64_t live_size = 0;
  uint64_t decoded_size = 0;
};

class TrackedResourceMemory {
 public:
  // `size`: the bytes as fetched; `decoded_size`: what decoding made of
  // them (pixels, a font's tables, a script's text).
  TrackedResourceMemory(ResourceKind kind, size_t size, size_t decoded_size);
  TrackedResourceMemory(TrackedResourceMemory&& other);
  TrackedResourceMemory& operator=(TrackedResourceMemory&& other);
  TrackedResourceMemory(const TrackedResourceMemory&) = delete;
  TrackedResourceMemory& operator=(const TrackedResourceMemory&) = delete;
  ~TrackedResourceMemory();

  // Whether a document uses it now (the default): a resource kept for
  // later but used by none is not live.
  void SetLive(bool live);

  static ResourceMemoryTotals Totals(ResourceKind kind);

 private:
  void Add(int sign) const;

  ResourceKind kind_;
  size_t size_;
  size_t decoded_size_;
  bool live_ = true;
  bool tracked_ = true;
};

}  // namespace blink

#endif  // BLINK_RENDERER_PLATFORM_LOADER_FETCH_RESOURCE_MEMORY_H_

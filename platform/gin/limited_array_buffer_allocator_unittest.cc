#include "gin/public/limited_array_buffer_allocator.h"

#include <stdint.h>

#include <memory>

#include "gin/public/isolate_holder.h"
#include "gtest/gtest.h"

namespace gin {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

TEST(LimitedArrayBufferAllocatorTest, LimitIsAQuarterOfMemoryUpToFourGigabytes) {
  const struct {
    uint64_t memory;
    uint64_t limit;
  } cases[] = {
      {0, 0},
      {2 * kGiB, kGiB / 2},
      {8 * kGiB, 2 * kGiB},
      {16 * kGiB, 4 * kGiB},
      {64 * kGiB, 4 * kGiB},
      {UINT64_MAX, 4 * kGiB},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.limit, LimitedArrayBufferAllocator::LimitForMemory(c.memory))
        << c.memory;
  }
}

TEST(LimitedArrayBufferAllocatorTest, RefusesPastTheLimitUntilBuffersAreFreed) {
  std::unique_ptr<v8::ArrayBuffer::Allocator> backing(
      v8::ArrayBuffer::Allocator::NewDefaultAllocator());
  LimitedArrayBufferAllocator allocator(backing.get(), 1000);
  void* a = allocator.Allocate(600);
  ASSERT_NE(nullptr, a);
  // 600 + 401 is past the limit, whichever way the buffer is asked for.
  EXPECT_EQ(nullptr, allocator.Allocate(401));
  EXPECT_EQ(nullptr, allocator.AllocateUninitialized(401));
  // A length whose sum with what is held wraps around is refused too.
  EXPECT_EQ(nullptr, allocator.Allocate(SIZE_MAX - 100));
  void* b = allocator.AllocateUninitialized(400);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(1000u, allocator.allocated());
  EXPECT_EQ(nullptr, allocator.Allocate(1));
  allocator.Free(a, 600);
  void* c = allocator.Allocate(600);
  ASSERT_NE(nullptr, c);
  // Zeroed as the engine expects of Allocate.
  EXPECT_EQ(0, static_cast<unsigned char*>(c)[599]);
  allocator.Free(b, 400);
  allocator.Free(c, 600);
  EXPECT_EQ(0u, allocator.allocated());
}

}  // namespace
}  // namespace gin

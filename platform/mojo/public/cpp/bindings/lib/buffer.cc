/*
 * Grows one byte vector in zero-filled steps of 8 bytes and finally gives the whole vector away.
 */
#include "mojo/public/cpp/bindings/lib/buffer.h"

#include <utility>

#include "mojo/public/cpp/bindings/lib/bindings_internal.h"

namespace mojo {
namespace internal {

Buffer::Buffer() = default;
Buffer::Buffer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
Buffer::Buffer(Buffer&& other) noexcept = default;
Buffer& Buffer::operator=(Buffer&& other) noexcept = default;
Buffer::~Buffer() = default;

size_t Buffer::Allocate(size_t num_bytes) {
  const size_t offset = bytes_.size();
  // 13 bytes asked for at offset 8 grow the vector to 24.
  bytes_.resize(offset + Align8(num_bytes), 0);
  return offset;
}

std::vector<uint8_t> Buffer::Take() {
  std::vector<uint8_t> bytes = std::move(bytes_);
  // Assigned afresh so that the next Allocate() starts at offset 0.
  bytes_ = std::vector<uint8_t>();
  return bytes;
}

}  // namespace internal
}  // namespace mojo

#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_BUFFER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_BUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace mojo {
namespace internal {

// The bytes of a message under construction. Allocations are 8-byte
// aligned and zero-filled, and are addressed by offset: the storage may
// move as it grows, so pointers into it are only good until the next
// Allocate().
class Buffer {
 public:
  Buffer();
  explicit Buffer(std::vector<uint8_t> bytes);
  Buffer(Buffer&& other) noexcept;
  Buffer& operator=(Buffer&& other) noexcept;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer();

  // Appends `num_bytes` (rounded up to 8) of zeros; returns their offset.
  size_t Allocate(size_t num_bytes);

  void Reserve(size_t num_bytes) { bytes_.reserve(num_bytes); }

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

  template <typename T>
  T* Get(size_t offset) {
    return reinterpret_cast<T*>(bytes_.data() + offset);
  }
  template <typename T>
  const T* Get(size_t offset) const {
    return reinterpret_cast<const T*>(bytes_.data() + offset);
  }

  std::vector<uint8_t> Take();

 private:
  // Storage from operator new, so at least 16-byte aligned.
  std::vector<uint8_t> bytes_;
};

// A typed allocation in a Buffer, safe to keep across later allocations.
template <typename T>
class Fragment {
 public:
  Fragment() = default;
  Fragment(Buffer* buffer, size_t offset) : buffer_(buffer), offset_(offset) {}

  bool is_null() const { return !buffer_; }
  T* data() const { return buffer_ ? buffer_->Get<T>(offset_) : nullptr; }
  T* operator->() const { return data(); }
  size_t offset() const { return offset_; }

 private:
  Buffer* buffer_ = nullptr;
  size_t offset_ = 0;
};

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_BUFFER_H_

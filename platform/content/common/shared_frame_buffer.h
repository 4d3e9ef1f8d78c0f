#ifndef CONTENT_COMMON_SHARED_FRAME_BUFFER_H_
#define CONTENT_COMMON_SHARED_FRAME_BUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "base/files/scoped_file.h"

namespace content {

// A page's pixels in shared memory: an anonymous memory file (memfd)
// mapped into the renderer that paints it and the browser that shows it.
// The maker seals the file's size, so the other side can map it without
// the file shrinking under its reads.
class SharedFrameBuffer {
 public:
  // The largest buffer either side makes or maps (a 8192 x 8192 surface).
  static constexpr size_t kMaxSize = size_t{8192} * 8192 * 4;

  // A new buffer of `size` bytes, mapped for writing; null on failure.
  static std::unique_ptr<SharedFrameBuffer> Create(size_t size);
  // Maps the buffer of `fd` for reading, when it is a sealed memory file
  // of at least `size` bytes; null otherwise (the peer sent something
  // else).
  static std::unique_ptr<SharedFrameBuffer> MapReadOnly(base::ScopedFD fd,
                                                        size_t size);

  SharedFrameBuffer(const SharedFrameBuffer&) = delete;
  SharedFrameBuffer& operator=(const SharedFrameBuffer&) = delete;
  ~SharedFrameBuffer();

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // A new descriptor of the file, to send.
  base::ScopedFD Duplicate() const;

 private:
  SharedFrameBuffer(base::ScopedFD fd, uint8_t* data, size_t size);

  base::ScopedFD fd_;
  uint8_t* data_;
  size_t size_;
};

}  // namespace content

#endif  // CONTENT_COMMON_SHARED_FRAME_BUFFER_H_

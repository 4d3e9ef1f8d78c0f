/*
 * Makes a sealed memory file and maps it for writing, or maps a received one for reading after
 * checking its seals and length. Both factories build the object only once the mapping exists, so
 * the destructor can unmap without a test. The descriptor stays open beside the mapping so that
 * copies can be made later.
 */
#include "content/common/shared_frame_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/logging.h"

namespace content {

namespace {

// There is no write seal: the size is fixed, but the pixels can change while the other side reads.
constexpr int kRequiredSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

}  // namespace

std::unique_ptr<SharedFrameBuffer> SharedFrameBuffer::Create(size_t size) {
  if (size == 0 || size > kMaxSize) return nullptr;
  base::ScopedFD fd(
      memfd_create("kestrune-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd.is_valid()) {
    PLOG(ERROR) << "memfd_create";
    return nullptr;
  }
  // Size before seals, because the grow seal would make ftruncate fail.
  if (ftruncate(fd.get(), static_cast<off_t>(size)) != 0 ||
      fcntl(fd.get(), F_ADD_SEALS, kRequiredSeals) != 0) {
    PLOG(ERROR) << "sizing the frame buffer";
    return nullptr;
  }
  void* data =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (data == MAP_FAILED) {
    PLOG(ERROR) << "mmap";
    return nullptr;
  }
  return std::unique_ptr<SharedFrameBuffer>(new SharedFrameBuffer(
      std::move(fd), static_cast<uint8_t*>(data), size));
}

std::unique_ptr<SharedFrameBuffer> SharedFrameBuffer::MapReadOnly(
    base::ScopedFD fd, size_t size) {
  if (!fd.is_valid() || size == 0 || size > kMaxSize) return nullptr;
  // Only a sealed memory file cannot be cut short while we read it (a
  // read past the end of a shrunk file would kill this process).
  const int seals = fcntl(fd.get(), F_GET_SEALS);
  // The sign test matters: a failed call gives -1, whose bits are all set and would pass the mask.
  if (seals < 0 || (seals & kRequiredSeals) != kRequiredSeals) return nullptr;
  struct stat st;
  // A negative size is ruled out before the cast, which would make it huge.
  if (fstat(fd.get(), &st) != 0 || st.st_size < 0 ||
      static_cast<size_t>(st.st_size) < size)
    return nullptr;
  void* data = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (data == MAP_FAILED) return nullptr;
  return std::unique_ptr<SharedFrameBuffer>(new SharedFrameBuffer(
      std::move(fd), static_cast<uint8_t*>(data), size));
}

SharedFrameBuffer::SharedFrameBuffer(base::ScopedFD fd, uint8_t* data,
                                     size_t size)
    : fd_(std::move(fd)), data_(data), size_(size) {}

SharedFrameBuffer::~SharedFrameBuffer() {
  munmap(data_, size_);
}

base::ScopedFD SharedFrameBuffer::Duplicate() const {
  // A failed duplication gives -1, hence an invalid ScopedFD.
  return base::ScopedFD(fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
}

}  // namespace content

#ifndef MOJO_PUBLIC_CPP_SYSTEM_PLATFORM_HANDLE_H_
#define MOJO_PUBLIC_CPP_SYSTEM_PLATFORM_HANDLE_H_

#include "base/files/file.h"
#include "base/files/scoped_file.h"
#include "mojo/public/cpp/system/handle.h"

namespace mojo {

// An owned native descriptor, the form in which files and sockets are
// carried by messages.
class PlatformHandle {
 public:
  PlatformHandle();
  explicit PlatformHandle(base::ScopedFD fd);
  PlatformHandle(PlatformHandle&& other);
  PlatformHandle& operator=(PlatformHandle&& other);
  PlatformHandle(const PlatformHandle&) = delete;
  PlatformHandle& operator=(const PlatformHandle&) = delete;
  ~PlatformHandle();

  bool is_valid() const { return fd_.is_valid(); }
  bool is_fd() const { return is_valid(); }
  explicit operator bool() const { return is_valid(); }

  int GetFD() const { return fd_.get(); }
  base::ScopedFD TakeFD() { return std::move(fd_); }
  [[nodiscard]] int ReleaseFD() { return fd_.release(); }
  void reset() { fd_.reset(); }

  // A new descriptor for the same open file (dup); invalid on failure.
  PlatformHandle Clone() const;

 private:
  base::ScopedFD fd_;
};

// Wraps a native descriptor into a handle that can travel in a message, and
// back. Unwrapping an invalid handle gives an invalid PlatformHandle.
ScopedHandle WrapPlatformHandle(PlatformHandle handle);
PlatformHandle UnwrapPlatformHandle(ScopedHandle handle);

ScopedHandle WrapPlatformFile(base::ScopedFD file);
ScopedHandle WrapPlatformFile(base::File file);
// MOJO_RESULT_INVALID_ARGUMENT for an invalid handle (`file` is then reset).
MojoResult UnwrapPlatformFile(ScopedHandle handle, base::ScopedFD* file);
// An invalid File for an invalid handle.
base::File UnwrapPlatformFile(ScopedHandle handle);

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_PLATFORM_HANDLE_H_

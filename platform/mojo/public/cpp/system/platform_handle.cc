/*
 * Converts between owned native descriptors and the handles that messages carry. Both forms hold
 * the same descriptor number, so wrapping and unwrapping only pass ownership along and duplicate
 * nothing; Clone() is the one place that makes a new descriptor. The file variants are built on
 * WrapPlatformHandle and UnwrapPlatformHandle.
 */
#include "mojo/public/cpp/system/platform_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "mojo/public/cpp/system/lib/handle_internal.h"

namespace mojo {

PlatformHandle::PlatformHandle() = default;
PlatformHandle::PlatformHandle(base::ScopedFD fd) : fd_(std::move(fd)) {}
PlatformHandle::PlatformHandle(PlatformHandle&& other) = default;
PlatformHandle& PlatformHandle::operator=(PlatformHandle&& other) = default;
PlatformHandle::~PlatformHandle() = default;

PlatformHandle PlatformHandle::Clone() const {
  if (!is_valid())
    return PlatformHandle();
  // F_DUPFD_CLOEXEC also sets close-on-exec, which a plain dup() would leave off. When fcntl fails
  // it returns -1, and the result is an invalid handle.
  return PlatformHandle(base::ScopedFD(fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0)));
}

ScopedHandle WrapPlatformHandle(PlatformHandle handle) {
  if (!handle.is_valid())
    return ScopedHandle();
  return ScopedHandle(Handle(handle.ReleaseFD()));
}

PlatformHandle UnwrapPlatformHandle(ScopedHandle handle) {
  if (!handle.is_valid())
    return PlatformHandle();
  // Has to come before release(), which empties the handle. The state goes by descriptor number,
  // and the kernel reuses numbers after a close, so an entry left behind could be taken for that
  // of an unrelated file.
  internal::ForgetDataPipeState(handle.get().value());
  return PlatformHandle(base::ScopedFD(handle.release().value()));
}

ScopedHandle WrapPlatformFile(base::ScopedFD file) {
  return WrapPlatformHandle(PlatformHandle(std::move(file)));
}

ScopedHandle WrapPlatformFile(base::File file) {
  if (!file.IsValid())
    return ScopedHandle();
  return WrapPlatformFile(base::ScopedFD(file.TakePlatformFile()));
}

MojoResult UnwrapPlatformFile(ScopedHandle handle, base::ScopedFD* file) {
  if (!handle.is_valid()) {
    file->reset();
    return MOJO_RESULT_INVALID_ARGUMENT;
  }
  *file = UnwrapPlatformHandle(std::move(handle)).TakeFD();
  return MOJO_RESULT_OK;
}

base::File UnwrapPlatformFile(ScopedHandle handle) {
  if (!handle.is_valid())
    return base::File();
  return base::File(UnwrapPlatformHandle(std::move(handle)).TakeFD());
}

}  // namespace mojo

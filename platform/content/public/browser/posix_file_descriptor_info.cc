/*
 * Gathers the descriptors meant for a child, at most one per key; Share duplicates first and then
 * goes through Transfer, so both follow one replacement rule.
 */
#include "content/public/browser/posix_file_descriptor_info.h"

#include <errno.h>
#include <fcntl.h>

#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"

namespace content {

PosixFileDescriptorInfo::PosixFileDescriptorInfo() = default;
PosixFileDescriptorInfo::~PosixFileDescriptorInfo() = default;

void PosixFileDescriptorInfo::Share(Key key, int fd) {
  // Close-on-exec: only the launch's own mapping hands it on.
  base::ScopedFD copy(fd < 0 ? -1 : HANDLE_EINTR(fcntl(fd, F_DUPFD_CLOEXEC, 0)));
  if (!copy.is_valid()) {
    LOG(ERROR) << "cannot share descriptor " << fd << " with a child: "
               << base::safe_strerror(errno);
    return;
  }
  Transfer(key, std::move(copy));
}

void PosixFileDescriptorInfo::Transfer(Key key, base::ScopedFD fd) {
  // An invalid descriptor leaves any earlier entry for the key in place.
  if (!fd.is_valid())
    return;
  for (auto& [existing_key, existing_fd] : files_) {
    if (existing_key == key) {
      // The move assignment closes the descriptor held before, so replacing leaks nothing.
      existing_fd = std::move(fd);
      return;
    }
  }
  files_.emplace_back(key, std::move(fd));
}

}  // namespace content

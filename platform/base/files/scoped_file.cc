#include "base/files/scoped_file.h"

#include <errno.h>
#include <unistd.h>

#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"

namespace base {

void ScopedFD::reset(int fd) {
  if (fd == fd_)
    return;
  int old = fd_;
  fd_ = fd;
  if (old >= 0) {
    // EBADF means someone else closed our descriptor: a double-close bug
    // that could have closed an unrelated file, so make it loud.
    if (IGNORE_EINTR(close(old)) != 0 && errno == EBADF)
      LOG(ERROR) << "ScopedFD: descriptor " << old << " was already closed";
  }
}

}  // namespace base

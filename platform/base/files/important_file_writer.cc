#include "base/files/important_file_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "base/files/file_util.h"
#include "base/files/scoped_file.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"
#include "base/threading/thread_restrictions.h"

namespace base {

namespace {

void LogFailure(const FilePath& path, const char* what, int saved_errno) {
  LOG(WARNING) << "Failed to write " << path << ": " << what << " ("
               << safe_strerror(saved_errno) << ")";
}

}  // namespace

// static
bool ImportantFileWriter::WriteFileAtomically(const FilePath& path,
                                              std::string_view data) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (path.empty() || path.EndsWithSeparator() || path.ReferencesParent()) {
    LOG(WARNING) << "Refusing to write important file to \"" << path << "\"";
    return false;
  }

  // The temporary file must be on the same file system as the target for
  // the rename to be atomic, hence the same directory.
  const FilePath dir = path.DirName();
  FilePath tmp_path;
  ScopedFD tmp_fd = CreateAndOpenFdForTemporaryFileInDir(dir, &tmp_path);
  if (!tmp_fd.is_valid()) {
    LogFailure(path, "could not create temporary file", errno);
    return false;
  }

  const char* failed_step = nullptr;
  if (!WriteFileDescriptor(tmp_fd.get(), data))
    failed_step = "could not write temporary file";
  else if (HANDLE_EINTR(fsync(tmp_fd.get())) != 0)
    failed_step = "could not flush temporary file";
  else if (IGNORE_EINTR(close(tmp_fd.release())) != 0)
    failed_step = "could not close temporary file";
  else if (rename(tmp_path.value().c_str(), path.value().c_str()) != 0)
    failed_step = "could not move temporary file into place";

  if (failed_step) {
    const int saved_errno = errno;
    tmp_fd.reset();
    unlink(tmp_path.value().c_str());
    LogFailure(path, failed_step, saved_errno);
    errno = saved_errno;
    return false;
  }

  // Make the rename itself durable. The new contents are already in place,
  // so a failure here is not reported as one.
  ScopedFD dir_fd(HANDLE_EINTR(
      open(dir.value().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  if (dir_fd.is_valid())
    HANDLE_EINTR(fsync(dir_fd.get()));
  return true;
}

}  // namespace base

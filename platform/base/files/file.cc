/*
 * Wraps a POSIX file descriptor: opens it from portable flags, does positioned and sequential I/O
 * on it, and translates errno into File::Error. Initialize() is where a path gets opened; it
 * settles file_, append_ and error_details_ for the calls that follow. The I/O methods check
 * IsValid() first and report failure as -1 or false without updating error_details_, so that field
 * tells how opening or construction went, not how the last read or write did. Reads and writes
 * loop over partial transfers, and HANDLE_EINTR repeats calls that a signal interrupted.
 */
#include "base/files/file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/threading/thread_restrictions.h"

namespace base {

File::Info::Info() = default;
File::Info::~Info() = default;

// is_symbolic_link can be set from lstat() data, but stat() follows links and describes the
// target, so it stays false there.
void File::Info::FromStat(const stat_wrapper_t& stat_info) {
  is_directory = S_ISDIR(stat_info.st_mode);
  is_symbolic_link = S_ISLNK(stat_info.st_mode);
  size = stat_info.st_size;
  last_modified = Time::FromTimeSpec(stat_info.st_mtim);
  last_accessed = Time::FromTimeSpec(stat_info.st_atim);
  creation_time = Time::FromTimeSpec(stat_info.st_ctim);
}

File::File() = default;

File::File(const FilePath& path, uint32_t flags) {
  Initialize(path, flags);
}

// Takes ownership of the descriptor. file_ is declared before error_details_, so is_valid()
// already sees the moved-in value here.
File::File(ScopedFD fd)
    : file_(std::move(fd)),
      error_details_(file_.is_valid() ? FILE_OK : FILE_ERROR_FAILED) {}

// Carries only a reason for failure; no descriptor is held, so IsValid() is false.
File::File(Error error_details) : error_details_(error_details) {}

File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;

File::~File() = default;

void File::Initialize(const FilePath& path, uint32_t flags) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  // Runs before the argument checks, so even a rejected call drops the file that was open before.
  Close();
  if (path.empty() || path.ReferencesParent()) {
    error_details_ = FILE_ERROR_ACCESS_DENIED;
    return;
  }

  // Keeps the descriptor from leaking into programs started with exec.
  int open_flags = O_CLOEXEC;
  int dispositions = 0;
  if (flags & FLAG_OPEN)
    ++dispositions;
  if (flags & FLAG_CREATE) {
    // O_EXCL turns an existing file into EEXIST, which becomes FILE_ERROR_EXISTS; checking and
    // creating are one atomic step.
    open_flags |= O_CREAT | O_EXCL;
    ++dispositions;
  }
  if (flags & FLAG_OPEN_ALWAYS) {
    open_flags |= O_CREAT;
    ++dispositions;
  }
  if (flags & FLAG_CREATE_ALWAYS) {
    open_flags |= O_CREAT | O_TRUNC;
    ++dispositions;
  }
  if (flags & FLAG_OPEN_TRUNCATED) {
    // Without O_CREAT a missing file fails with ENOENT, reported as FILE_ERROR_NOT_FOUND.
    open_flags |= O_TRUNC;
    ++dispositions;
  }
  const bool read = flags & FLAG_READ;
  const bool write = flags & (FLAG_WRITE | FLAG_APPEND);
  // FLAG_OPEN | FLAG_CREATE | FLAG_READ counts two dispositions and is refused, as is FLAG_OPEN
  // alone, which names no access mode. Truncating an existing file also demands write access.
  if (dispositions != 1 || (!read && !write) ||
      ((flags & FLAG_OPEN_TRUNCATED) && !write)) {
    error_details_ = FILE_ERROR_INVALID_OPERATION;
    return;
  }
  if (read && write)
    open_flags |= O_RDWR;
  else if (write)
    open_flags |= O_WRONLY;
  else
    open_flags |= O_RDONLY;
  // Remembered because Write() has to choose another path for append files.
  append_ = flags & FLAG_APPEND;
  if (append_)
    open_flags |= O_APPEND;

  // The mode matters only when the file is created, and the process umask can clear further bits.
  int fd = HANDLE_EINTR(open(path.value().c_str(), open_flags, 0600));
  if (fd < 0) {
    // Reads errno, so no other call that might change it may come between the failed open() and
    // this line.
    error_details_ = GetLastFileError();
    return;
  }
  file_.reset(fd);
  error_details_ = FILE_OK;
}

// Leaves error_details_ as it was; closing an opened file still reads FILE_OK there while
// IsValid() turns false.
void File::Close() {
  file_.reset();
  append_ = false;
}

int64_t File::Seek(Whence whence, int64_t offset) {
  if (!IsValid())
    return -1;
  // Whence is defined from the SEEK_ constants, so its values go to lseek() unconverted.
  return lseek(file_.get(), static_cast<off_t>(offset), whence);
}

// Uses pread(), which leaves the file position alone. For a 10-byte file, offset 4 and size 8, the
// first pass gets 6 bytes, the next gets 0 at end of file, and 6 is returned. An error after some
// bytes arrived still gives -1.
int File::Read(int64_t offset, char* data, int size) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (!IsValid() || size < 0 || offset < 0)
    return -1;
  int bytes_read = 0;
  while (bytes_read < size) {
    ssize_t rv = HANDLE_EINTR(pread(file_.get(), data + bytes_read,
                                    static_cast<size_t>(size - bytes_read),
                                    static_cast<off_t>(offset + bytes_read)));
    if (rv < 0)
      return -1;
    if (rv == 0)
      break;
    bytes_read += static_cast<int>(rv);
  }
  return bytes_read;
}

// Unlike Read(), this advances the file position, and bytes consumed before an error stay consumed
// although -1 is returned.
int File::ReadAtCurrentPos(char* data, int size) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (!IsValid() || size < 0)
    return -1;
  int bytes_read = 0;
  while (bytes_read < size) {
    ssize_t rv = HANDLE_EINTR(read(file_.get(), data + bytes_read,
                                   static_cast<size_t>(size - bytes_read)));
    if (rv < 0)
      return -1;
    if (rv == 0)
      break;
    bytes_read += static_cast<int>(rv);
  }
  return bytes_read;
}

int File::Write(int64_t offset, const char* data, int size) {
  // On Linux pwrite() to an O_APPEND descriptor appends whatever the offset says, so the call is
  // handed over before `offset` is even checked.
  if (append_)
    return WriteAtCurrentPos(data, size);
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (!IsValid() || size < 0 || offset < 0)
    return -1;
  int bytes_written = 0;
  while (bytes_written < size) {
    ssize_t rv =
        HANDLE_EINTR(pwrite(file_.get(), data + bytes_written,
                            static_cast<size_t>(size - bytes_written),
                            static_cast<off_t>(offset + bytes_written)));
    // Zero counts as failure too, since bytes_written would not grow and the loop could spin
    // forever. Bytes written by earlier passes remain in the file.
    if (rv <= 0)
      return -1;
    bytes_written += static_cast<int>(rv);
  }
  return bytes_written;
}

int File::WriteAtCurrentPos(const char* data, int size) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (!IsValid() || size < 0)
    return -1;
  int bytes_written = 0;
  while (bytes_written < size) {
    ssize_t rv = HANDLE_EINTR(write(file_.get(), data + bytes_written,
                                    static_cast<size_t>(size - bytes_written)));
    if (rv <= 0)
      return -1;
    bytes_written += static_cast<int>(rv);
  }
  return bytes_written;
}

int64_t File::GetLength() const {
  stat_wrapper_t file_info;
  if (!IsValid() || fstat(file_.get(), &file_info) != 0)
    return -1;
  return file_info.st_size;
}

// ftruncate() cuts the file or extends it with zero bytes; the file position does not move.
bool File::SetLength(int64_t length) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (!IsValid() || length < 0)
    return false;
  return HANDLE_EINTR(ftruncate(file_.get(), static_cast<off_t>(length))) == 0;
}

bool File::Flush() {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (!IsValid())
    return false;
  return HANDLE_EINTR(fsync(file_.get())) == 0;
}

bool File::GetInfo(Info* info) const {
  stat_wrapper_t file_info;
  // The tests run left to right, so fstat() is reached only with an open file and `info` is left
  // untouched on failure.
  if (!IsValid() || !info || fstat(file_.get(), &file_info) != 0)
    return false;
  info->FromStat(file_info);
  return true;
}

// static
int File::Stat(const FilePath& path, stat_wrapper_t* sb) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  return stat(path.value().c_str(), sb);
}

// static
int File::Lstat(const FilePath& path, stat_wrapper_t* sb) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  return lstat(path.value().c_str(), sb);
}

// static
File::Error File::GetLastFileError() {
  return OSErrorToFileError(errno);
}

// static
File::Error File::OSErrorToFileError(int saved_errno) {
  // Several errno values share one Error, so the mapping cannot be reversed: EACCES and EISDIR
  // both become FILE_ERROR_ACCESS_DENIED. Values not listed become FILE_ERROR_FAILED.
  switch (saved_errno) {
    case 0:
      return FILE_OK;
    case EACCES:
    case EISDIR:
    case EROFS:
    case EPERM:
      return FILE_ERROR_ACCESS_DENIED;
    case EBUSY:
    case ETXTBSY:
      return FILE_ERROR_IN_USE;
    case EEXIST:
      return FILE_ERROR_EXISTS;
    case EIO:
      return FILE_ERROR_IO;
    case ENOENT:
      return FILE_ERROR_NOT_FOUND;
    case ENFILE:
    case EMFILE:
      return FILE_ERROR_TOO_MANY_OPENED;
    case ENOMEM:
      return FILE_ERROR_NO_MEMORY;
    case ENOSPC:
    case EDQUOT:
      return FILE_ERROR_NO_SPACE;
    case ENOTDIR:
      return FILE_ERROR_NOT_A_DIRECTORY;
    case ENOTEMPTY:
      return FILE_ERROR_NOT_EMPTY;
    case ELOOP:
    case ENAMETOOLONG:
      return FILE_ERROR_INVALID_OPERATION;
    default:
      return FILE_ERROR_FAILED;
  }
}

// static
std::string File::ErrorToString(Error error) {
  // There is no default label, which lets the compiler warn when a new Error lacks a name.
  // FILE_ERROR_MAX and values outside the enum reach the final return.
  switch (error) {
    case FILE_OK:
      return "FILE_OK";
    case FILE_ERROR_FAILED:
      return "FILE_ERROR_FAILED";
    case FILE_ERROR_IN_USE:
      return "FILE_ERROR_IN_USE";
    case FILE_ERROR_EXISTS:
      return "FILE_ERROR_EXISTS";
    case FILE_ERROR_NOT_FOUND:
      return "FILE_ERROR_NOT_FOUND";
    case FILE_ERROR_ACCESS_DENIED:
      return "FILE_ERROR_ACCESS_DENIED";
    case FILE_ERROR_TOO_MANY_OPENED:
      return "FILE_ERROR_TOO_MANY_OPENED";
    case FILE_ERROR_NO_MEMORY:
      return "FILE_ERROR_NO_MEMORY";
    case FILE_ERROR_NO_SPACE:
      return "FILE_ERROR_NO_SPACE";
    case FILE_ERROR_NOT_A_DIRECTORY:
      return "FILE_ERROR_NOT_A_DIRECTORY";
    case FILE_ERROR_INVALID_OPERATION:
      return "FILE_ERROR_INVALID_OPERATION";
    case FILE_ERROR_SECURITY:
      return "FILE_ERROR_SECURITY";
    case FILE_ERROR_ABORT:
      return "FILE_ERROR_ABORT";
    case FILE_ERROR_NOT_A_FILE:
      return "FILE_ERROR_NOT_A_FILE";
    case FILE_ERROR_NOT_EMPTY:
      return "FILE_ERROR_NOT_EMPTY";
    case FILE_ERROR_INVALID_URL:
      return "FILE_ERROR_INVALID_URL";
    case FILE_ERROR_IO:
      return "FILE_ERROR_IO";
    case FILE_ERROR_MAX:
      break;
  }
  return "FILE_ERROR_UNKNOWN";
}

}  // namespace base

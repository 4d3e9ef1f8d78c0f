/*
 * Implements file and directory helpers directly on POSIX calls, reporting failure as false, -1,
 * null or an empty result, often with errno giving the reason. Reads into strings pass through
 * ReadFileToStringImpl() to ReadFromFD(), and writes end in WriteFileDescriptor(), which copes
 * with partial writes. Copying walks the tree by path, whereas recursive deletion works relative
 * to open directory descriptors. Move() builds on both when a plain rename cannot cross file
 * systems. Most descriptors sit in a ScopedFD; writers release it before the final close so that
 * they can check its result.
 */
#include "base/files/file_util.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "base/environment.h"
#include "base/files/file_enumerator.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/threading/thread_restrictions.h"

namespace base {

namespace {

// Name stem of temporary files and directories we create.
constexpr char kTempFileStem[] = ".kestrune.";
// 64 KiB (65536 bytes); the step by which ReadFromFD() grows its string and the size of the copy
// buffer.
constexpr size_t kReadChunkSize = 1 << 16;

// Saves errno across the cleanup that follows a failure, so callers still
// see why it failed.
class ScopedErrnoRestorer {
 public:
  // Must be constructed before the first cleanup call, since that call may already overwrite
  // errno.
  ScopedErrnoRestorer() : saved_(errno) {}
  ~ScopedErrnoRestorer() { errno = saved_; }

 private:
  const int saved_;
};

// Reads from the current position to the end of the file, but at most `max_size` bytes. False with
// `*truncated` set means that the file is larger and `*out` holds its first `max_size` bytes;
// false without it means a read error, with the bytes read so far in `*out`.
bool ReadFromFD(int fd, std::string* out, size_t max_size, bool* truncated) {
  *truncated = false;
  out->clear();
  stat_wrapper_t file_info;
  if (fstat(fd, &file_info) == 0 && file_info.st_size > 0) {
    // Files under /proc report size 0, so this is only a hint.
    out->reserve(std::min(static_cast<size_t>(file_info.st_size), max_size));
  }
  while (out->size() < max_size) {
    // The last chunk is cut to the limit: with a `max_size` of 100000 the first request is 65536
    // bytes and, if that was filled, the second 34464.
    const size_t chunk = std::min(kReadChunkSize, max_size - out->size());
    const size_t old_size = out->size();
    out->resize(old_size + chunk);
    ssize_t rv = HANDLE_EINTR(read(fd, out->data() + old_size, chunk));
    if (rv < 0) {
      // Removes the tail that was added for this read and never filled.
      out->resize(old_size);
      return false;
    }
    // A short read is normal and just leads to another round; only 0 marks the end of the file.
    out->resize(old_size + static_cast<size_t>(rv));
    if (rv == 0)
      return true;
  }
  // Exactly at the limit: one more byte tells whether the file is larger.
  char extra;
  // With a limit of 10, a ten-byte file gives 0 here and succeeds, while an eleven-byte file gives
  // 1 and counts as truncated.
  ssize_t rv = HANDLE_EINTR(read(fd, &extra, 1));
  if (rv < 0)
    return false;
  if (rv > 0) {
    *truncated = true;
    return false;
  }
  return true;
}

// Deletes the entries of the directory open as `dir_fd`, then closes it.
// Never follows symlinks. Keeps going after an error; returns false if
// anything was left behind.
bool DeleteDirectoryContentsAt(int dir_fd) {
  // On success the DIR owns `dir_fd`, and closedir() will close it. On failure it still belongs to
  // this function, hence the explicit close.
  DIR* dir = fdopendir(dir_fd);
  if (!dir) {
    close(dir_fd);
    return false;
  }
  bool success = true;
  // The names are copied before anything is deleted, because POSIX leaves open what readdir()
  // returns for entries removed during the scan, and the entry's storage may be reused by the next
  // call.
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) {
    // Following ".." would delete the contents of the parent directory.
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
      continue;
    names.emplace_back(entry->d_name);
  }
  for (const std::string& name : names) {
    stat_wrapper_t st;
    // Looking names up relative to `dir_fd` keeps the work in this directory even if one of its
    // ancestors is renamed meanwhile. A symlink is reported as itself and so reaches the unlink
    // branch.
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry that somebody else has already removed is as good as deleted.
      if (errno != ENOENT)
        success = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // O_NOFOLLOW and O_DIRECTORY make the open fail if the entry has been replaced by a link or
      // a file since the check above.
      int sub_fd =
          HANDLE_EINTR(openat(dir_fd, name.c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      // The recursive call closes `sub_fd` in both outcomes, so it must not be closed here. One
      // descriptor per nesting level stays open meanwhile.
      if (sub_fd < 0 || !DeleteDirectoryContentsAt(sub_fd))
        success = false;
      // Tried even after a failure inside; a directory that still has entries is simply refused.
      if (unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        success = false;
    } else if (unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      success = false;
    }
  }
  // Has to come last, since the *at() calls above use the descriptor that this closes.
  closedir(dir);
  return success;
}

// Copies from the current position of one descriptor to that of the other and closes neither.
bool CopyFileContents(int from_fd, int to_fd) {
  std::vector<char> buffer(kReadChunkSize);
  while (true) {
    ssize_t bytes_read =
        HANDLE_EINTR(read(from_fd, buffer.data(), buffer.size()));
    if (bytes_read < 0)
      return false;
    if (bytes_read == 0)
      return true;
    // Only the bytes just read are passed on; the rest of the buffer may hold data from an earlier
    // round.
    if (!WriteFileDescriptor(
            to_fd,
            std::string_view(buffer.data(), static_cast<size_t>(bytes_read)))) {
      return false;
    }
  }
}

// Creates the target directory first, so that the files have somewhere to go, and carries on after
// a failed entry. The result is false if any entry failed, and what was copied stays in place.
bool CopyDirectoryContents(const FilePath& from_path,
                           const FilePath& to_path,
                           bool recursive) {
  if (!CreateDirectory(to_path))
    return false;
  bool success = true;
  // The enumerator stays on one level and this function recurses itself, which creates each target
  // directory before its contents are copied.
  FileEnumerator enumerator(from_path, /*recursive=*/false,
                            FileEnumerator::FILES |
                                FileEnumerator::DIRECTORIES |
                                FileEnumerator::SHOW_SYM_LINKS);
  for (FilePath entry = enumerator.Next(); !entry.empty();
       entry = enumerator.Next()) {
    const FileEnumerator::FileInfo info = enumerator.GetInfo();
    const FilePath target = to_path.Append(entry.BaseName());
    // Symlinks are left out of the copy and do not count as a failure.
    if (S_ISLNK(info.stat().st_mode))
      continue;
    // Without `recursive`, subdirectories are passed over and the result can still be true.
    if (info.IsDirectory()) {
      if (recursive && !CopyDirectoryContents(entry, target, true))
        success = false;
    } else if (!CopyFile(entry, target)) {
      success = false;
    }
  }
  // An empty path ends the loop both at the normal end and after an enumeration error; this tells
  // the two apart.
  if (enumerator.GetError() != File::FILE_OK)
    success = false;
  return success;
}

}  // namespace

// access() follows symlinks, so a link whose target is gone counts as not existing.
bool PathExists(const FilePath& path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  return !path.empty() && access(path.value().c_str(), F_OK) == 0;
}

// stat() follows symlinks, so a link to a directory counts as a directory.
bool DirectoryExists(const FilePath& path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  stat_wrapper_t file_info;
  if (path.empty() || stat(path.value().c_str(), &file_info) != 0)
    return false;
  return S_ISDIR(file_info.st_mode);
}

// access() checks with the real user ID, which differs from the effective one in a setuid program.
bool PathIsReadable(const FilePath& path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  return !path.empty() && access(path.value().c_str(), R_OK) == 0;
}

bool PathIsWritable(const FilePath& path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  return !path.empty() && access(path.value().c_str(), W_OK) == 0;
}

// Uses lstat(), as stat() would describe the target and never report a link.
bool IsLink(const FilePath& file_path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  stat_wrapper_t st;
  if (file_path.empty() || lstat(file_path.value().c_str(), &st) != 0)
    return false;
  return S_ISLNK(st.st_mode);
}

// False does not prove that there are entries: it is also the answer for an empty path or a
// directory that cannot be opened.
bool IsDirectoryEmpty(const FilePath& dir_path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (dir_path.empty())
    return false;
  DIR* dir = opendir(dir_path.value().c_str());
  if (!dir)
    return false;
  bool empty = true;
  while (struct dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(dir);
  return empty;
}

// With a null `file_size` this only tells whether the information can be obtained.
bool GetFileSize(const FilePath& file_path, int64_t* file_size) {
  File::Info info;
  if (!GetFileInfo(file_path, &info))
    return false;
  if (file_size)
    *file_size = info.size;
  return true;
}

// Describes the target of a symlink but still records in is_symbolic_link that the path itself is
// a link.
bool GetFileInfo(const FilePath& file_path, File::Info* info) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (file_path.empty() || !info)
    return false;
  stat_wrapper_t link_info;
  if (lstat(file_path.value().c_str(), &link_info) != 0)
    return false;
  stat_wrapper_t file_info = link_info;
  const bool is_link = S_ISLNK(link_info.st_mode);
  // A dangling link has no target to describe. The link's own data is put back because the
  // contents of the buffer are not dependable after a failed stat().
  if (is_link && stat(file_path.value().c_str(), &file_info) != 0)
    file_info = link_info;
  info->FromStat(file_info);
  info->is_symbolic_link = is_link;
  return true;
}

bool TouchFile(const FilePath& path,
               const Time& last_accessed,
               const Time& last_modified) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (path.empty())
    return false;
  // utimensat() expects the access time first and the modification time second. With flags of 0 it
  // changes the target of a symlink.
  const timespec times[2] = {last_accessed.ToTimeSpec(),
                             last_modified.ToTimeSpec()};
  return utimensat(AT_FDCWD, path.value().c_str(), times, 0) == 0;
}

// Holds both files in memory at once. A failed read gives false, so two unreadable files are not
// equal.
bool ContentsEqual(const FilePath& filename1, const FilePath& filename2) {
  std::string contents1;
  std::string contents2;
  return ReadFileToString(filename1, &contents1) &&
         ReadFileToString(filename2, &contents2) && contents1 == contents2;
}

namespace {

// Common core of the string readers. A null `contents` still reads the file, which tests that it
// is readable and within `max_size`. An empty path or one with a ".." component is refused with
// EINVAL before anything is opened.
bool ReadFileToStringImpl(const FilePath& path,
                          std::string* contents,
                          size_t max_size,
                          bool regular_only) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (contents)
    contents->clear();
  if (path.empty() || path.ReferencesParent()) {
    errno = EINVAL;
    return false;
  }
  // Non-blocking, so that opening a FIFO does not wait for a writer; reads
  // of regular files are not affected by the flag.
  const int flags = O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0);
  ScopedFD fd(HANDLE_EINTR(open(path.value().c_str(), flags)));
  if (!fd.is_valid())
    return false;
  if (regular_only) {
    // Checks the open descriptor and not the path, so the answer is about the very file that will
    // be read, even if the name is reused in between.
    stat_wrapper_t info;
    if (fstat(fd.get(), &info) != 0)
      return false;
    if (!S_ISREG(info.st_mode)) {
      errno = EINVAL;
      return false;
    }
  }
  std::string local;
  std::string* out = contents ? contents : &local;
  bool truncated = false;
  // The truncated flag goes no further, so callers see an oversized file as a plain false, with
  // its first `max_size` bytes left in `contents`.
  return ReadFromFD(fd.get(), out, max_size, &truncated);
}

}  // namespace

bool ReadFileToString(const FilePath& path, std::string* contents) {
  return ReadFileToStringWithMaxSize(path, contents,
                                     std::numeric_limits<size_t>::max());
}

bool ReadFileToStringWithMaxSize(const FilePath& path,
                                 std::string* contents,
                                 size_t max_size) {
  return ReadFileToStringImpl(path, contents, max_size,
                              /*regular_only=*/false);
}

// Unlike ReadFileToStringWithMaxSize(), refuses directories, devices and FIFOs, and does not block
// when opening a FIFO.
bool ReadRegularFileToString(const FilePath& path,
                             std::string* contents,
                             size_t max_size) {
  return ReadFileToStringImpl(path, contents, max_size,
                              /*regular_only=*/true);
}

// An empty file gives an empty vector; only a failed read gives nullopt.
std::optional<std::vector<uint8_t>> ReadFileToBytes(const FilePath& path) {
  std::string contents;
  if (!ReadFileToString(path, &contents))
    return std::nullopt;
  return std::vector<uint8_t>(contents.begin(), contents.end());
}

// Returns the number of bytes read, which is less than `max_size` if the file ends sooner. A
// longer file is no error here: the rest is left unread. No terminating NUL is added.
int ReadFile(const FilePath& filename, char* data, int max_size) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (filename.empty() || max_size < 0 || (!data && max_size > 0))
    return -1;
  ScopedFD fd(
      HANDLE_EINTR(open(filename.value().c_str(), O_RDONLY | O_CLOEXEC)));
  if (!fd.is_valid())
    return -1;
  int total = 0;
  // read() may return less than asked for, so the loop goes on until the buffer is full or the
  // file ends.
  while (total < max_size) {
    ssize_t rv = HANDLE_EINTR(
        read(fd.get(), data + total, static_cast<size_t>(max_size - total)));
    if (rv < 0)
      return -1;
    if (rv == 0)
      break;
    total += static_cast<int>(rv);
  }
  return total;
}

// Creates the file or empties it on opening. The old contents are therefore gone even if the write
// fails afterwards. The umask is applied to the 0666.
bool WriteFile(const FilePath& filename, std::string_view data) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (filename.empty())
    return false;
  ScopedFD fd(
      HANDLE_EINTR(open(filename.value().c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)));
  if (!fd.is_valid())
    return false;
  if (!WriteFileDescriptor(fd.get(), data))
    return false;
  // close() can report a deferred write error (e.g. on network file
  // systems), so its result counts.
  return IGNORE_EINTR(close(fd.release())) == 0;
}

bool WriteFile(const FilePath& filename, std::span<const uint8_t> data) {
  return WriteFile(filename,
                   std::string_view(reinterpret_cast<const char*>(data.data()),
                                    data.size()));
}

// Returns all or nothing: `size` on success, otherwise -1, and never a partial count.
int WriteFile(const FilePath& filename, const char* data, int size) {
  if (size < 0 || (!data && size > 0))
    return -1;
  return WriteFile(filename, std::string_view(data, static_cast<size_t>(size)))
             ? size
             : -1;
}

bool AppendToFile(const FilePath& filename, std::string_view data) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (filename.empty())
    return false;
  // There is no O_CREAT, so appending to a missing file fails. O_APPEND makes the kernel place
  // each write at the current end of the file.
  ScopedFD fd(HANDLE_EINTR(
      open(filename.value().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)));
  if (!fd.is_valid())
    return false;
  if (!WriteFileDescriptor(fd.get(), data))
    return false;
  return IGNORE_EINTR(close(fd.release())) == 0;
}

// Writes all of `data` or returns false, perhaps after part of it has gone out. If the first write
// takes 6 of 10 bytes, the next one starts at offset 6 with 4 bytes. Empty data succeeds without a
// write, and the descriptor stays open.
bool WriteFileDescriptor(int fd, std::string_view data) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  size_t written = 0;
  while (written < data.size()) {
    ssize_t rv =
        HANDLE_EINTR(write(fd, data.data() + written, data.size() - written));
    // 0 counts as a failure, because a write that makes no progress could repeat for ever.
    if (rv <= 0)
      return false;
    written += static_cast<size_t>(rv);
  }
  return true;
}

bool CreateDirectory(const FilePath& full_path) {
  return CreateDirectoryAndGetError(full_path, nullptr);
}

// Works like "mkdir -p": missing parents are created too, and a directory that already exists is a
// success. `error` may be null and is set only on failure.
bool CreateDirectoryAndGetError(const FilePath& full_path, File::Error* error) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (full_path.empty()) {
    if (error)
      *error = File::FILE_ERROR_NOT_FOUND;
    return false;
  }
  // Collect the path and its parents up to the root or ".", then create
  // from the outside in.
  std::vector<FilePath> subpaths;
  FilePath last_path = full_path;
  subpaths.push_back(full_path);
  // DirName() returns its own input at "." and at the root, which ends the loop. "a/b/c" collects
  // "a/b/c", "a/b", "a" and ".", and the reverse walk then starts at ".".
  for (FilePath path = full_path.DirName(); path != last_path;
       path = path.DirName()) {
    subpaths.push_back(path);
    last_path = path;
  }
  for (auto i = subpaths.rbegin(); i != subpaths.rend(); ++i) {
    if (DirectoryExists(*i))
      continue;
    // New directories, parents included, are accessible to the owner only.
    if (mkdir(i->value().c_str(), 0700) == 0)
      continue;
    // Another process may have created it in the meantime.
    const int saved_errno = errno;
    // A file in the way makes mkdir() fail as well, so a directory has to be seen here. That check
    // may change errno, which is why it was saved first.
    if (!DirectoryExists(*i)) {
      if (error)
        *error = File::OSErrorToFileError(saved_errno);
      errno = saved_errno;
      return false;
    }
  }
  return true;
}

// A path that does not exist counts as deleted. A symlink is removed itself and not its target,
// and a directory goes only if it is empty.
bool DeleteFile(const FilePath& path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (path.empty())
    return false;
  stat_wrapper_t file_info;
  if (lstat(path.value().c_str(), &file_info) != 0)
    return errno == ENOENT || errno == ENOTDIR;
  if (S_ISDIR(file_info.st_mode))
    return rmdir(path.value().c_str()) == 0;
  return unlink(path.value().c_str()) == 0;
}

bool DeletePathRecursively(const FilePath& path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (path.empty())
    return false;
  stat_wrapper_t file_info;
  if (lstat(path.value().c_str(), &file_info) != 0)
    return errno == ENOENT || errno == ENOTDIR;
  // Files and symlinks end here, so a link to a directory never leads into that directory.
  if (!S_ISDIR(file_info.st_mode))
    return unlink(path.value().c_str()) == 0;
  int dir_fd = HANDLE_EINTR(open(
      path.value().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir_fd < 0)
    return false;
  const bool contents_deleted = DeleteDirectoryContentsAt(dir_fd);
  // rmdir() stands first so that it runs even if some contents could not be deleted.
  return rmdir(path.value().c_str()) == 0 && contents_deleted;
}

// Copies the data only: a new target gets mode 0600, less the umask, while an existing one keeps
// its mode. A failure after the open leaves an incomplete target behind.
bool CopyFile(const FilePath& from_path, const FilePath& to_path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (from_path.empty() || to_path.empty() || from_path.ReferencesParent() ||
      to_path.ReferencesParent()) {
    return false;
  }
  ScopedFD from_fd(
      HANDLE_EINTR(open(from_path.value().c_str(), O_RDONLY | O_CLOEXEC)));
  if (!from_fd.is_valid())
    return false;
  stat_wrapper_t from_info;
  // A directory can be opened read-only, so it has to be ruled out separately.
  if (fstat(from_fd.get(), &from_info) != 0 || S_ISDIR(from_info.st_mode))
    return false;
  // Opening the destination truncates it; if it is the source, that would
  // destroy the data we are about to copy.
  stat_wrapper_t to_info;
  if (stat(to_path.value().c_str(), &to_info) == 0) {
    // Device and inode together identify a file, which also catches hard links and symlinks that a
    // comparison of paths would miss.
    if (to_info.st_dev == from_info.st_dev &&
        to_info.st_ino == from_info.st_ino) {
      errno = EINVAL;
      return false;
    }
    if (S_ISDIR(to_info.st_mode)) {
      errno = EISDIR;
      return false;
    }
  }
  ScopedFD to_fd(
      HANDLE_EINTR(open(to_path.value().c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)));
  if (!to_fd.is_valid())
    return false;
  if (!CopyFileContents(from_fd.get(), to_fd.get()))
    return false;
  // release() gives up ownership, so the descriptor is not closed a second time by the destructor.
  return IGNORE_EINTR(close(to_fd.release())) == 0;
}

bool CopyDirectory(const FilePath& from_path,
                   const FilePath& to_path,
                   bool recursive) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (from_path.empty() || to_path.empty() || from_path.ReferencesParent() ||
      to_path.ReferencesParent()) {
    return false;
  }
  stat_wrapper_t from_info;
  if (stat(from_path.value().c_str(), &from_info) != 0)
    return false;
  // A source that is not a directory is handed to CopyFile(), whatever `recursive` says.
  if (!S_ISDIR(from_info.st_mode))
    return CopyFile(from_path, to_path);

  // Copying a directory into itself would never end.
  const FilePath real_from = MakeAbsoluteFilePath(from_path);
  FilePath real_to = MakeAbsoluteFilePath(to_path);
  // realpath() fails for a target that does not exist yet, so its parent is resolved instead.
  // Copying /a to /a/new gives "/a" + "new", and IsParent() then refuses it. If the parent is
  // missing too, the copy is refused.
  if (real_to.empty()) {
    const FilePath real_to_parent = MakeAbsoluteFilePath(to_path.DirName());
    if (!real_to_parent.empty())
      real_to = real_to_parent.Append(to_path.BaseName());
  }
  if (real_from.empty() || real_to.empty() || real_from == real_to ||
      real_from.IsParent(real_to)) {
    return false;
  }
  return CopyDirectoryContents(from_path, to_path, recursive);
}

bool Move(const FilePath& from_path, const FilePath& to_path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (from_path.empty() || to_path.empty() || from_path.ReferencesParent() ||
      to_path.ReferencesParent()) {
    return false;
  }
  stat_wrapper_t from_info;
  // lstat() describes a symlink itself, and that is also what rename() moves.
  if (lstat(from_path.value().c_str(), &from_info) != 0)
    return false;
  stat_wrapper_t to_info;
  // A directory may not replace a file, nor a file a directory. A missing target passes.
  if (stat(to_path.value().c_str(), &to_info) == 0 &&
      S_ISDIR(to_info.st_mode) != S_ISDIR(from_info.st_mode)) {
    return false;
  }
  if (rename(from_path.value().c_str(), to_path.value().c_str()) == 0)
    return true;
  if (errno != EXDEV)
    return false;
  // Different file systems: copy, and remove the source only once the copy
  // is complete.
  if (S_ISDIR(from_info.st_mode)) {
    if (!CopyDirectory(from_path, to_path, /*recursive=*/true))
      return false;
    return DeletePathRecursively(from_path);
  }
  // A file goes through a temporary beside the target, so a failed copy
  // leaves an existing target untouched.
  ScopedFD from_fd(
      HANDLE_EINTR(open(from_path.value().c_str(), O_RDONLY | O_CLOEXEC)));
  if (!from_fd.is_valid())
    return false;
  FilePath temp_path;
  // The temporary lies in the target's own directory, so the final rename() stays within one file
  // system and replaces the target in a single step.
  ScopedFD temp_fd =
      CreateAndOpenFdForTemporaryFileInDir(to_path.DirName(), &temp_path);
  if (!temp_fd.is_valid())
    return false;
  // The order matters: data first, then the mode, as the temporary starts out private to its
  // owner, then the close that may report a late write error, and only then the rename that makes
  // the result visible. The first failure skips the rest.
  if (!CopyFileContents(from_fd.get(), temp_fd.get()) ||
      fchmod(temp_fd.get(), from_info.st_mode & FILE_PERMISSION_MASK) != 0 ||
      IGNORE_EINTR(close(temp_fd.release())) != 0 ||
      rename(temp_path.value().c_str(), to_path.value().c_str()) != 0) {
    ScopedErrnoRestorer restore_errno;
    unlink(temp_path.value().c_str());
    return false;
  }
  // The source goes last. If this fails, the result is false although the target is complete, and
  // both files exist.
  return unlink(from_path.value().c_str()) == 0;
}

// Only renames: unlike Move() it never copies, so paths on different file systems give an error.
bool ReplaceFile(const FilePath& from_path,
                 const FilePath& to_path,
                 File::Error* error) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (!from_path.empty() && !to_path.empty() &&
      rename(from_path.value().c_str(), to_path.value().c_str()) == 0) {
    return true;
  }
  // Empty paths get a fixed error because no system call ran and errno could be left over from
  // earlier work.
  if (error)
    *error = from_path.empty() || to_path.empty() ? File::FILE_ERROR_NOT_FOUND
                                                  : File::GetLastFileError();
  return false;
}

// An empty TMPDIR is treated like an unset one. Whether the directory exists is not checked.
bool GetTempDir(FilePath* path) {
  if (!path)
    return false;
  const char* tmp = getenv("TMPDIR");
  *path = FilePath(tmp && *tmp ? tmp : "/tmp");
  return true;
}

// Tries HOME, then the password database, then the temporary directory, so the result is never
// empty.
FilePath GetHomeDir() {
  std::string home;
  if (Environment::Create()->GetVar(env_vars::kHome, &home) && !home.empty())
    return FilePath(home);

  // The password database may be backed by the network; this is rare and
  // PathService caches the result.
  long buffer_size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf() returns -1 if there is no fixed limit, in which case 16384 bytes are used. The
  // strings in `pwd` point into this buffer, so the directory is copied into a FilePath before it
  // goes away.
  std::vector<char> buffer(buffer_size > 0 ? static_cast<size_t>(buffer_size)
                                           : 16384);
  struct passwd pwd;
  struct passwd* result = nullptr;
  // getpwuid_r() also returns 0 when the user has no entry; only the null `result` shows that.
  if (getpwuid_r(getuid(), &pwd, buffer.data(), buffer.size(), &result) == 0 &&
      result && result->pw_dir && *result->pw_dir) {
    return FilePath(result->pw_dir);
  }

  FilePath temp;
  if (GetTempDir(&temp))
    return temp;
  return FilePath("/tmp");
}

// The caller owns both the open descriptor and the file, which nothing here deletes. `path` may be
// null and is set only on success.
ScopedFD CreateAndOpenFdForTemporaryFileInDir(const FilePath& dir,
                                              FilePath* path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (dir.empty())
    return ScopedFD();
  std::string name_template =
      dir.Append(std::string(kTempFileStem) + "XXXXXX").value();
  // mkostemp() replaces the six X characters in place, so it needs the writable buffer, which
  // afterwards holds the real name.
  ScopedFD fd(HANDLE_EINTR(mkostemp(name_template.data(), O_CLOEXEC)));
  if (fd.is_valid() && path)
    *path = FilePath(name_template);
  return fd;
}

// The descriptor is closed on return, but the file remains, empty, and keeps the name reserved.
bool CreateTemporaryFileInDir(const FilePath& dir, FilePath* temp_file) {
  FilePath created;
  ScopedFD fd = CreateAndOpenFdForTemporaryFileInDir(dir, &created);
  if (!fd.is_valid())
    return false;
  if (temp_file)
    *temp_file = created;
  return true;
}

bool CreateTemporaryFile(FilePath* path) {
  FilePath directory;
  return GetTempDir(&directory) && CreateTemporaryFileInDir(directory, path);
}

bool CreateTemporaryDirInDir(const FilePath& base_dir,
                             const FilePath::StringType& prefix,
                             FilePath* new_dir) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  // A separator in the prefix would point into another directory, and a NUL would cut off the X
  // characters that mkdtemp() needs at the end.
  if (base_dir.empty() ||
      prefix.find_first_of(FilePath::kSeparators) != std::string::npos ||
      prefix.find('\0') != std::string::npos) {
    errno = EINVAL;
    return false;
  }
  std::string name_template =
      base_dir
          .Append((prefix.empty() ? std::string(kTempFileStem) : prefix) +
                  "XXXXXX")
          .value();
  // mkdtemp() both picks the name and creates the directory, with access for the owner only.
  if (!mkdtemp(name_template.data()))
    return false;
  if (new_dir)
    *new_dir = FilePath(name_template);
  return true;
}

bool CreateNewTempDirectory(const FilePath::StringType& prefix,
                            FilePath* new_temp_path) {
  FilePath tmpdir;
  return GetTempDir(&tmpdir) &&
         CreateTemporaryDirInDir(tmpdir, prefix, new_temp_path);
}

bool GetCurrentDirectory(FilePath* path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (!path)
    return false;
  std::vector<char> buffer(PATH_MAX);
  // ERANGE means that the buffer is too small, so it is doubled and the call repeated; other
  // errors are final.
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE)
      return false;
    buffer.resize(buffer.size() * 2);
  }
  *path = FilePath(buffer.data());
  return true;
}

// The current directory belongs to the whole process, so this changes how relative paths resolve
// in all threads.
bool SetCurrentDirectory(const FilePath& path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  return !path.empty() && chdir(path.value().c_str()) == 0;
}

// Resolves symlinks, "." and "..". The path has to exist; otherwise the result is empty.
FilePath MakeAbsoluteFilePath(const FilePath& input) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (input.empty())
    return FilePath();
  char full_path[PATH_MAX];
  if (!realpath(input.value().c_str(), full_path))
    return FilePath();
  return FilePath(full_path);
}

// Accepts only existing paths that are not directories. `real_path` may be null and is left alone
// on failure.
bool NormalizeFilePath(const FilePath& path, FilePath* real_path) {
  FilePath real_path_result = MakeAbsoluteFilePath(path);
  if (real_path_result.empty() || DirectoryExists(real_path_result))
    return false;
  if (real_path)
    *real_path = real_path_result;
  return true;
}

// Returns the text stored in the link as it is. A relative target is not resolved, and it need not
// exist.
bool ReadSymbolicLink(const FilePath& symlink, FilePath* target) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (symlink.empty() || !target)
    return false;
  std::vector<char> buffer(PATH_MAX);
  while (true) {
    ssize_t count =
        readlink(symlink.value().c_str(), buffer.data(), buffer.size());
    if (count < 0)
      return false;
    // readlink() adds no NUL and cuts silently, so a count equal to the buffer size may or may not
    // be complete. Only a smaller count is accepted.
    if (static_cast<size_t>(count) < buffer.size()) {
      *target =
          FilePath(std::string_view(buffer.data(), static_cast<size_t>(count)));
      return true;
    }
    // Possibly truncated: retry with more room.
    buffer.resize(buffer.size() * 2);
  }
}

// The target is stored unchecked. If relative, it is later resolved from the directory of the
// link, not from the current one.
bool CreateSymbolicLink(const FilePath& target, const FilePath& symlink) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (target.empty() || symlink.empty())
    return false;
  return ::symlink(target.value().c_str(), symlink.value().c_str()) == 0;
}

// Follows symlinks and leaves out the file type and the setuid, setgid and sticky bits.
bool GetPosixFilePermissions(const FilePath& path, int* mode) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  stat_wrapper_t file_info;
  if (path.empty() || !mode || stat(path.value().c_str(), &file_info) != 0)
    return false;
  *mode = static_cast<int>(file_info.st_mode) & FILE_PERMISSION_MASK;
  return true;
}

bool SetPosixFilePermissions(const FilePath& path, int mode) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  // Bits outside the permission mask are rejected rather than dropped, so a caller cannot believe
  // that a setuid bit was set.
  if (path.empty() || (mode & ~FILE_PERMISSION_MASK) != 0) {
    errno = EINVAL;
    return false;
  }
  stat_wrapper_t file_info;
  if (stat(path.value().c_str(), &file_info) != 0)
    return false;
  // Keep setuid/setgid/sticky bits; only the rwx bits change.
  mode_t updated =
      (file_info.st_mode & ~static_cast<mode_t>(FILE_PERMISSION_MASK)) |
      static_cast<mode_t>(mode);
  // A file with mode 04755 that is given 0600 ends up as 04600.
  return chmod(path.value().c_str(), updated) == 0;
}

// Reads the flags first so that the others are kept, and skips the second call if the bit is
// already set.
bool SetCloseOnExec(int fd) {
  const int flags = fcntl(fd, F_GETFD);
  if (flags == -1)
    return false;
  if (flags & FD_CLOEXEC)
    return true;
  return HANDLE_EINTR(fcntl(fd, F_SETFD, flags | FD_CLOEXEC)) != -1;
}

// These flags belong to the open file description, so duplicates of `fd` become non-blocking too.
bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1)
    return false;
  if (flags & O_NONBLOCK)
    return true;
  return HANDLE_EINTR(fcntl(fd, F_SETFL, flags | O_NONBLOCK)) != -1;
}

bool CreatePipe(ScopedFD* read_fd, ScopedFD* write_fd, bool non_blocking) {
  if (!read_fd || !write_fd)
    return false;
  int fds[2];
  // pipe2() sets the flags as it creates the pipe. With separate fcntl() calls, another thread
  // could fork and exec in between and leak the descriptors.
  if (pipe2(fds, O_CLOEXEC | (non_blocking ? O_NONBLOCK : 0)) != 0)
    return false;
  // Index 0 is the read end and index 1 the write end. Both outputs stay untouched if the pipe
  // could not be created.
  read_fd->reset(fds[0]);
  write_fd->reset(fds[1]);
  return true;
}

// The caller owns the stream and can close it with CloseFile().
FILE* OpenFile(const FilePath& filename, const char* mode) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (filename.empty() || !mode)
    return nullptr;
  std::string mode_with_cloexec(mode);
  // "e" makes fopen() set close-on-exec, so "r" becomes "re"; a mode that already has it is left
  // alone.
  if (mode_with_cloexec.find('e') == std::string::npos)
    mode_with_cloexec.push_back('e');
  FILE* result = nullptr;
  do {
    result = fopen(filename.value().c_str(), mode_with_cloexec.c_str());
  } while (!result && errno == EINTR);
  return result;
}

// A null stream counts as closed. fclose() flushes buffered data, so false can mean that the last
// writes were lost.
bool CloseFile(FILE* file) {
  if (!file)
    return true;
  return fclose(file) == 0;
}

}  // namespace base

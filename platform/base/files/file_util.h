#ifndef BASE_FILES_FILE_UTIL_H_
#define BASE_FILES_FILE_UTIL_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file.h"
#include "base/files/file_path.h"
#include "base/files/scoped_file.h"

namespace base {

// Every function here may block and asserts that blocking is allowed on the
// calling thread. Functions taking a path return false (or an empty result)
// on failure and leave errno as the failing call set it.

// --- Queries ----------------------------------------------------------------

// False for a dangling symlink.
bool PathExists(const FilePath& path);
bool DirectoryExists(const FilePath& path);
bool PathIsReadable(const FilePath& path);
bool PathIsWritable(const FilePath& path);
bool IsLink(const FilePath& file_path);
// True for an existing directory with no entries besides "." and "..".
bool IsDirectoryEmpty(const FilePath& dir_path);
bool GetFileSize(const FilePath& file_path, int64_t* file_size);
// Follows symlinks; `is_symbolic_link` tells whether `file_path` itself is
// one (for a dangling link the rest describes the link).
bool GetFileInfo(const FilePath& file_path, File::Info* info);
// Sets the access and modification times.
bool TouchFile(const FilePath& path,
               const Time& last_accessed,
               const Time& last_modified);
// Byte-wise comparison; false if either cannot be read.
bool ContentsEqual(const FilePath& filename1, const FilePath& filename2);

// --- Reading ----------------------------------------------------------------

// Reads the whole file. Paths containing ".." are refused. `contents` may be
// null to only check that the file can be read; on failure it holds what was
// read before the error.
bool ReadFileToString(const FilePath& path, std::string* contents);
// As ReadFileToString, but stops at `max_size` bytes: if the file is larger
// the result is false and `contents` holds its first `max_size` bytes.
bool ReadFileToStringWithMaxSize(const FilePath& path,
                                 std::string* contents,
                                 size_t max_size);
// As ReadFileToStringWithMaxSize, for regular files only (links to them
// included). Anything else at `path`, such as a FIFO, a device or a
// directory, fails at once with errno EINVAL without being read: reading it
// could block for good or never end.
bool ReadRegularFileToString(
    const FilePath& path,
    std::string* contents,
    size_t max_size = std::numeric_limits<size_t>::max());
std::optional<std::vector<uint8_t>> ReadFileToBytes(const FilePath& path);
// Reads up to `max_size` bytes; returns the count or -1.
int ReadFile(const FilePath& filename, char* data, int max_size);

// --- Writing ----------------------------------------------------------------

// Creates or truncates `filename` (mode 0666 & ~umask) and writes `data`.
// Not atomic: a failure can leave a partial file. For state that must
// survive crashes use ImportantFileWriter::WriteFileAtomically.
bool WriteFile(const FilePath& filename, std::string_view data);
bool WriteFile(const FilePath& filename, std::span<const uint8_t> data);
// Returns `size` on success, -1 on failure.
int WriteFile(const FilePath& filename, const char* data, int size);
// Appends to an existing file; fails if it does not exist.
bool AppendToFile(const FilePath& filename, std::string_view data);
bool WriteFileDescriptor(int fd, std::string_view data);

// --- Directories, deletion, copying
// -------------------------------------------

// Creates the directory and missing parents (mode 0700). True if it already
// exists as a directory; false if the path or a parent is something else.
bool CreateDirectory(const FilePath& full_path);
bool CreateDirectoryAndGetError(const FilePath& full_path, File::Error* error);

// Deletes a file, symlink or empty directory. True if nothing is there.
bool DeleteFile(const FilePath& path);
// Deletes a file or a whole tree; symlinks are removed, never followed.
// True if nothing is there.
bool DeletePathRecursively(const FilePath& path);

// Copies a regular file's contents; the copy gets mode 0600 if created.
// Fails for paths containing "..", when `to_path` is a directory, and when
// both name the same file (which would otherwise be truncated).
bool CopyFile(const FilePath& from_path, const FilePath& to_path);
// Copies a file or directory to `to_path`; directories are copied with
// their contents if `recursive`. Symlinks are skipped.
bool CopyDirectory(const FilePath& from_path,
                   const FilePath& to_path,
                   bool recursive);
// Renames; across file systems falls back to copy + delete. If `to_path`
// exists it must be of the same kind (file/directory) as `from_path`.
bool Move(const FilePath& from_path, const FilePath& to_path);
// Renames within one file system, replacing `to_path` atomically.
bool ReplaceFile(const FilePath& from_path,
                 const FilePath& to_path,
                 File::Error* error);

// --- Temporary files and special directories
// ----------------------------------

// $TMPDIR, or /tmp when it is unset or empty.
bool GetTempDir(FilePath* path);
// $HOME, else the password database, else the temp dir.
FilePath GetHomeDir();
bool CreateTemporaryFile(FilePath* path);
bool CreateTemporaryFileInDir(const FilePath& dir, FilePath* temp_file);
// Creates a new file (mode 0600) in `dir`, open for reading and writing.
ScopedFD CreateAndOpenFdForTemporaryFileInDir(const FilePath& dir,
                                              FilePath* path);
// `prefix` must be a plain name (no separator); empty picks a default.
bool CreateNewTempDirectory(const FilePath::StringType& prefix,
                            FilePath* new_temp_path);
bool CreateTemporaryDirInDir(const FilePath& base_dir,
                             const FilePath::StringType& prefix,
                             FilePath* new_dir);

bool GetCurrentDirectory(FilePath* path);
bool SetCurrentDirectory(const FilePath& path);

// --- Resolving
// ----------------------------------------------------------------

// realpath(): absolute, symlinks and ".." resolved. Empty if the path does
// not exist.
FilePath MakeAbsoluteFilePath(const FilePath& input);
// Like MakeAbsoluteFilePath, but fails for directories.
bool NormalizeFilePath(const FilePath& path, FilePath* real_path);
bool ReadSymbolicLink(const FilePath& symlink, FilePath* target);
bool CreateSymbolicLink(const FilePath& target, const FilePath& symlink);

// --- Permissions and descriptors --------------------------------------------

enum FilePermissionBits {
  FILE_PERMISSION_MASK = S_IRWXU | S_IRWXG | S_IRWXO,
  FILE_PERMISSION_USER_MASK = S_IRWXU,
  FILE_PERMISSION_GROUP_MASK = S_IRWXG,
  FILE_PERMISSION_OTHERS_MASK = S_IRWXO,

  FILE_PERMISSION_READ_BY_USER = S_IRUSR,
  FILE_PERMISSION_WRITE_BY_USER = S_IWUSR,
  FILE_PERMISSION_EXECUTE_BY_USER = S_IXUSR,
  FILE_PERMISSION_READ_BY_GROUP = S_IRGRP,
  FILE_PERMISSION_WRITE_BY_GROUP = S_IWGRP,
  FILE_PERMISSION_EXECUTE_BY_GROUP = S_IXGRP,
  FILE_PERMISSION_READ_BY_OTHERS = S_IROTH,
  FILE_PERMISSION_WRITE_BY_OTHERS = S_IWOTH,
  FILE_PERMISSION_EXECUTE_BY_OTHERS = S_IXOTH,
};

// The rwx bits of the file (symlinks followed).
bool GetPosixFilePermissions(const FilePath& path, int* mode);
// Fails for bits outside FILE_PERMISSION_MASK.
bool SetPosixFilePermissions(const FilePath& path, int mode);

bool SetCloseOnExec(int fd);
bool SetNonBlocking(int fd);
// Both ends close-on-exec.
bool CreatePipe(ScopedFD* read_fd, ScopedFD* write_fd, bool non_blocking);

// --- stdio
// --------------------------------------------------------------------

// fopen() with close-on-exec; null on failure.
FILE* OpenFile(const FilePath& filename, const char* mode);
bool CloseFile(FILE* file);

}  // namespace base

#endif  // BASE_FILES_FILE_UTIL_H_

#ifndef BASE_FILES_FILE_H_
#define BASE_FILES_FILE_H_

#include <stdint.h>
#include <sys/stat.h>

#include <string>

#include "base/files/file_path.h"
#include "base/files/scoped_file.h"
#include "base/time/time.h"

namespace base {

using stat_wrapper_t = struct stat;

// An open file. Move-only; closes on destruction. All methods block.
class File {
 public:
  // Exactly one of the FLAG_OPEN.. / FLAG_CREATE.. dispositions must be
  // given, plus FLAG_READ and/or FLAG_WRITE (or FLAG_APPEND).
  enum Flags : uint32_t {
    FLAG_OPEN = 1 << 0,            // Fails if the file does not exist.
    FLAG_CREATE = 1 << 1,          // Fails if the file exists.
    FLAG_OPEN_ALWAYS = 1 << 2,     // Opens, creating if needed.
    FLAG_CREATE_ALWAYS = 1 << 3,   // Creates, truncating if it exists.
    FLAG_OPEN_TRUNCATED = 1 << 4,  // Opens and truncates; must exist.
    FLAG_READ = 1 << 5,
    FLAG_WRITE = 1 << 6,
    FLAG_APPEND = 1 << 7,
    FLAG_EXCLUSIVE_READ = 1 << 8,   // Accepted, no effect on Linux.
    FLAG_EXCLUSIVE_WRITE = 1 << 9,  // Accepted, no effect on Linux.
  };

  enum Error {
    FILE_OK = 0,
    FILE_ERROR_FAILED = -1,
    FILE_ERROR_IN_USE = -2,
    FILE_ERROR_EXISTS = -3,
    FILE_ERROR_NOT_FOUND = -4,
    FILE_ERROR_ACCESS_DENIED = -5,
    FILE_ERROR_TOO_MANY_OPENED = -6,
    FILE_ERROR_NO_MEMORY = -7,
    FILE_ERROR_NO_SPACE = -8,
    FILE_ERROR_NOT_A_DIRECTORY = -9,
    FILE_ERROR_INVALID_OPERATION = -10,
    FILE_ERROR_SECURITY = -11,
    FILE_ERROR_ABORT = -12,
    FILE_ERROR_NOT_A_FILE = -13,
    FILE_ERROR_NOT_EMPTY = -14,
    FILE_ERROR_INVALID_URL = -15,
    FILE_ERROR_IO = -16,
    FILE_ERROR_MAX = -17,
  };

  enum Whence {
    FROM_BEGIN = SEEK_SET,
    FROM_CURRENT = SEEK_CUR,
    FROM_END = SEEK_END
  };

  struct Info {
    Info();
    ~Info();
    void FromStat(const stat_wrapper_t& stat_info);

    int64_t size = 0;
    bool is_directory = false;
    bool is_symbolic_link = false;
    Time last_modified;
    Time last_accessed;
    // Linux has no creation time in struct stat; this is the inode change
    // time, as is customary.
    Time creation_time;
  };

  File();
  File(const FilePath& path, uint32_t flags);
  explicit File(ScopedFD fd);
  explicit File(Error error_details);
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens or creates; on failure IsValid() is false and error_details()
  // says why. New files get mode 0600.
  void Initialize(const FilePath& path, uint32_t flags);

  bool IsValid() const { return file_.is_valid(); }
  Error error_details() const { return error_details_; }
  int GetPlatformFile() const { return file_.get(); }
  int TakePlatformFile() { return file_.release(); }
  void Close();

  // Returns the new position, or -1.
  int64_t Seek(Whence whence, int64_t offset);

  // Reads up to `size` bytes at `offset` (or the current position) and
  // returns how many were read, or -1. Retries short reads until EOF.
  int Read(int64_t offset, char* data, int size);
  int ReadAtCurrentPos(char* data, int size);
  // Writes all `size` bytes or returns -1. In append mode `offset` is
  // ignored.
  int Write(int64_t offset, const char* data, int size);
  int WriteAtCurrentPos(const char* data, int size);

  int64_t GetLength() const;
  bool SetLength(int64_t length);
  // fsync: data and metadata reach the disk.
  bool Flush();
  bool GetInfo(Info* info) const;

  // lstat()/stat() wrappers returning 0 or -1 like the system calls.
  static int Stat(const FilePath& path, stat_wrapper_t* sb);
  static int Lstat(const FilePath& path, stat_wrapper_t* sb);

  static Error GetLastFileError();
  static Error OSErrorToFileError(int saved_errno);
  static std::string ErrorToString(Error error);

 private:
  ScopedFD file_;
  Error error_details_ = FILE_ERROR_FAILED;
  bool append_ = false;
};

}  // namespace base

#endif  // BASE_FILES_FILE_H_

#ifndef BASE_FILES_SCOPED_TEMP_DIR_H_
#define BASE_FILES_SCOPED_TEMP_DIR_H_

#include "base/files/file_path.h"

namespace base {

// Owns a directory and deletes it, with its contents, on destruction.
// Move-only.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ScopedTempDir(ScopedTempDir&& other) noexcept;
  ScopedTempDir& operator=(ScopedTempDir&& other);
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir();

  // Each of these fails if a directory is already owned.
  //
  // Creates a fresh directory under the system temp dir.
  [[nodiscard]] bool CreateUniqueTempDir();
  // Creates a fresh directory inside `base_path`, creating that first if
  // needed.
  [[nodiscard]] bool CreateUniqueTempDirUnderPath(const FilePath& base_path);
  // Takes ownership of `path`, creating it if it does not exist.
  [[nodiscard]] bool Set(const FilePath& path);

  // Deletes the directory now. Returns false (and keeps ownership, so the
  // destructor tries again) if it could not be removed completely.
  [[nodiscard]] bool Delete();
  // Gives up ownership; the directory is kept.
  [[nodiscard]] FilePath Take();

  // The owned directory. Must not be called when IsValid() is false.
  const FilePath& GetPath() const;
  bool IsValid() const { return !path_.empty(); }

 private:
  FilePath path_;
};

}  // namespace base

#endif  // BASE_FILES_SCOPED_TEMP_DIR_H_

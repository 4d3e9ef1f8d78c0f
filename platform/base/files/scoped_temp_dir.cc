/*
 * Ties a directory on disk to the life of an object. path_ is the whole state, and empty means
 * nothing is owned: the creating methods and Set() refuse to run unless it is empty, while Take()
 * and a successful Delete() empty it again. Moves go through Take(), so two objects never delete
 * the same directory.
 */
#include "base/files/scoped_temp_dir.h"

#include <utility>

#include "base/files/file_util.h"
#include "base/logging.h"

namespace base {

namespace {
constexpr char kScopedDirPrefix[] = "scoped_dir";
}  // namespace

ScopedTempDir::ScopedTempDir() = default;

ScopedTempDir::ScopedTempDir(ScopedTempDir&& other) noexcept
    : path_(other.Take()) {}

ScopedTempDir& ScopedTempDir::operator=(ScopedTempDir&& other) {
  if (this != &other) {
    // After a failed delete the path is still replaced below, so the old directory stays on disk.
    if (!path_.empty() && !Delete())
      LOG(WARNING) << "Could not delete temp dir in operator=: " << path_;
    path_ = other.Take();
  }
  return *this;
}

ScopedTempDir::~ScopedTempDir() {
  if (!path_.empty() && !Delete())
    LOG(WARNING) << "Could not delete temp dir in destructor: " << path_;
}

bool ScopedTempDir::CreateUniqueTempDir() {
  if (!path_.empty())
    return false;
  return CreateNewTempDirectory(kScopedDirPrefix, &path_);
}

bool ScopedTempDir::CreateUniqueTempDirUnderPath(const FilePath& base_path) {
  if (!path_.empty())
    return false;
  if (!CreateDirectory(base_path))
    return false;
  // A local, so that path_ stays empty if creation fails.
  FilePath created;
  if (!CreateTemporaryDirInDir(base_path, kScopedDirPrefix, &created))
    return false;
  path_ = created;
  return true;
}

bool ScopedTempDir::Set(const FilePath& path) {
  if (!path_.empty() || path.empty())
    return false;
  // A directory that already exists is taken over with its contents, which are deleted with it.
  if (!DirectoryExists(path) && !CreateDirectory(path))
    return false;
  path_ = path;
  return true;
}

bool ScopedTempDir::Delete() {
  if (path_.empty())
    return false;
  const bool ret = DeletePathRecursively(path_);
  if (ret)
    path_.clear();
  return ret;
}

FilePath ScopedTempDir::Take() {
  return std::exchange(path_, FilePath());
}

const FilePath& ScopedTempDir::GetPath() const {
  DCHECK(!path_.empty()) << "Did you call CreateUniqueTempDir* before?";
  return path_;
}

}  // namespace base

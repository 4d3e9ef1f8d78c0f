#include "shell/common/vyrk/vyrk_util.h"

#include <map>
#include <string_view>

#include "base/files/file.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/synchronization/lock.h"
#include "base/threading/thread_restrictions.h"
#include "crypto/sha2.h"

namespace kestrune::vyrk {

namespace {

constexpr char kVyrkExtension[] = ".vyrk";

struct ArchiveCache {
  base::Lock lock;
  std::map<base::FilePath, std::shared_ptr<Archive>> archives;
};

ArchiveCache& GetArchiveCache() {
  static base::NoDestructor<ArchiveCache> cache;
  return *cache;
}

struct IsDirectoryCache {
  base::Lock lock;
  std::map<base::FilePath, bool> entries;
};

IsDirectoryCache& GetIsDirectoryCache() {
  static base::NoDestructor<IsDirectoryCache> cache;
  return *cache;
}

// Lexically absolute: relative paths are taken from the current directory
// now, so cached answers stay right after a chdir().
base::FilePath MakeAbsolute(const base::FilePath& path) {
  if (path.IsAbsolute())
    return path;
  base::FilePath current;
  if (!base::GetCurrentDirectory(&current))
    return base::FilePath();
  return current.Append(path);
}

// One key per archive file however it is named: the directory is resolved
// on disk (symlinks, ".."). The file name itself is not, so an archive that
// is a symlink still finds its ".unpacked" directory beside the link.
base::FilePath ArchiveKey(const base::FilePath& path) {
  const base::FilePath absolute = MakeAbsolute(path);
  if (absolute.empty())
    return base::FilePath();
  const base::FilePath name = absolute.BaseName();
  if (name.value() == base::FilePath::kCurrentDirectory ||
      name.value() == base::FilePath::kParentDirectory || name == absolute) {
    return base::FilePath();
  }
  const base::FilePath directory =
      base::MakeAbsoluteFilePath(absolute.DirName());
  if (directory.empty())
    return base::FilePath();
  return directory.Append(name);
}

bool IsDirectoryCached(const base::FilePath& path) {
  const base::FilePath key = MakeAbsolute(path);
  // Without a current directory there is no stable key; nothing is cached.
  if (key.empty())
    return false;
  IsDirectoryCache& cache = GetIsDirectoryCache();
  base::AutoLock auto_lock(cache.lock);
  auto it = cache.entries.find(key);
  if (it != cache.entries.end())
    return it->second;
  base::ScopedAllowBlocking allow_blocking;
  const bool is_directory = base::DirectoryExists(key);
  cache.entries.emplace(key, is_directory);
  return is_directory;
}

}  // namespace

std::shared_ptr<Archive> GetOrCreateVyrkArchive(const base::FilePath& path) {
  base::FilePath key;
  {
    base::ScopedAllowBlocking allow_blocking;
    key = ArchiveKey(path);
  }
  if (key.empty())
    return nullptr;

  ArchiveCache& cache = GetArchiveCache();
  base::AutoLock auto_lock(cache.lock);
  auto it = cache.archives.find(key);
  if (it != cache.archives.end())
    return it->second;

  auto archive = std::make_shared<Archive>(key);
  if (!archive->Init())
    return nullptr;
  cache.archives.emplace(key, archive);
  return archive;
}

bool GetVyrkArchivePath(const base::FilePath& full_path,
                        base::FilePath* vyrk_path,
                        base::FilePath* relative_path,
                        bool allow_root) {
  base::FilePath candidate = full_path;
  while (true) {
    const base::FilePath parent = candidate.DirName();
    if (base::EqualsCaseInsensitiveASCII(candidate.FinalExtension(),
                                         kVyrkExtension) &&
        !IsDirectoryCached(candidate)) {
      break;
    }
    if (parent == candidate)
      return false;
    candidate = parent;
  }

  base::FilePath inner;
  if (!(allow_root && candidate == full_path) &&
      !candidate.AppendRelativePath(full_path, &inner)) {
    return false;
  }
  *vyrk_path = candidate.StripTrailingSeparators();
  *relative_path = inner;
  return true;
}

bool ReadFileToString(const base::FilePath& path, std::string* contents) {
  base::FilePath vyrk_path;
  base::FilePath relative_path;
  if (!GetVyrkArchivePath(path, &vyrk_path, &relative_path))
    return base::ReadFileToString(path, contents);

  std::shared_ptr<Archive> archive = GetOrCreateVyrkArchive(vyrk_path);
  if (!archive)
    return false;

  Archive::FileInfo info;
  if (!archive->GetFileInfo(relative_path, &info))
    return false;

  if (info.unpacked) {
    base::FilePath real_path;
    archive->CopyFileOut(relative_path, &real_path);
    return base::ReadFileToString(real_path, contents);
  }

  base::File src(archive->path(),
                 base::File::FLAG_OPEN | base::File::FLAG_READ);
  if (!src.IsValid())
    return false;

  // `info.size` was checked against the file when the header was read; a
  // file that has shrunk since ends in a short read, which fails below.
  contents->resize(info.size);
  const int wanted = static_cast<int>(info.size);
  if (src.Read(static_cast<int64_t>(info.offset), contents->data(), wanted) !=
      wanted) {
    return false;
  }

  if (info.integrity)
    ValidateIntegrityOrDie(contents->data(), contents->size(), *info.integrity);
  return true;
}

void ValidateIntegrityOrDie(const char* data,
                            size_t size,
                            const IntegrityPayload& integrity) {
  if (integrity.algorithm != HashAlgorithm::kSHA256) {
    LOG(FATAL) << "Unsupported hashing algorithm in ValidateIntegrityOrDie";
    return;
  }
  const std::string digest =
      crypto::SHA256HashString(std::string_view(data, size));
  const std::string hash = base::HexEncodeLower(digest);
  if (hash != integrity.hash) {
    LOG(FATAL) << "Integrity check failed for vyrk archive (" << integrity.hash
               << " vs " << hash << ")";
  }
}

}  // namespace kestrune::vyrk

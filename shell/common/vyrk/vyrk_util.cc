#include "shell/common/vyrk/vyrk_util.h"

#include <functional>
#include <map>
#include <string>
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

// Keyed by the absolute path's string, looked up without making one: this
// runs for every path split.
struct IsDirectoryCache {
  base::Lock lock;
  std::map<std::string, bool, std::less<>> entries;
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

bool IsDirectoryCached(std::string_view path) {
  base::FilePath relative_key;
  std::string_view key = path;
  if (key.empty() || key[0] != '/') {
    relative_key = MakeAbsolute(base::FilePath(path));
    // Without a current directory there is no stable key; nothing is cached.
    if (relative_key.empty())
      return false;
    key = relative_key.value();
  }
  IsDirectoryCache& cache = GetIsDirectoryCache();
  base::AutoLock auto_lock(cache.lock);
  auto it = cache.entries.find(key);
  if (it != cache.entries.end())
    return it->second;
  base::ScopedAllowBlocking allow_blocking;
  const bool is_directory = base::DirectoryExists(base::FilePath(key));
  cache.entries.emplace(std::string(key), is_directory);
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
  // Walks the path's components from the deepest up, on the string itself:
  // this runs for every file read through an archive, and a walk through
  // FilePath objects costs several scans of the whole path per component.
  const std::string_view path = full_path.value();
  const auto strip_separators = [&](size_t end) {
    while (end > 1 && path[end - 1] == '/')
      --end;
    return end;
  };
  const size_t full_end = strip_separators(path.size());
  constexpr size_t kExtensionLength = sizeof(kVyrkExtension) - 1;

  size_t end = full_end;
  while (true) {
    if (end == 0)
      return false;
    const size_t separator = path.rfind('/', end - 1);
    const size_t begin =
        separator == std::string_view::npos ? 0 : separator + 1;
    const std::string_view name = path.substr(begin, end - begin);
    // "vyrk" holds no dot, so a name ending in the extension has it as its
    // final extension.
    if (name.size() >= kExtensionLength &&
        base::EqualsCaseInsensitiveASCII(
            name.substr(name.size() - kExtensionLength), kVyrkExtension) &&
        !IsDirectoryCached(path.substr(0, end))) {
      break;
    }
    // The root and the first component of a relative path have no parent.
    if (separator == std::string_view::npos || separator == 0)
      return false;
    end = strip_separators(separator);
  }

  base::FilePath inner;
  if (!(allow_root && end == full_end)) {
    std::string joined;
    size_t begin = end;
    while (begin < path.size()) {
      size_t stop = path.find('/', begin);
      if (stop == std::string_view::npos)
        stop = path.size();
      if (stop > begin) {
        // As FilePath::Append joins: a leading "." gives way to what follows.
        if (joined == ".")
          joined.clear();
        if (!joined.empty())
          joined.push_back('/');
        joined.append(path.substr(begin, stop - begin));
      }
      begin = stop + 1;
    }
    // The path names the archive itself.
    if (joined.empty())
      return false;
    inner = base::FilePath(joined);
  }
  *vyrk_path = base::FilePath(path.substr(0, end));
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

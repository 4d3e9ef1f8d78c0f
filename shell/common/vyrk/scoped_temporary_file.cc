#include "shell/common/vyrk/scoped_temporary_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "base/files/file_util.h"
#include "base/files/scoped_file.h"
#include "base/threading/thread_restrictions.h"
#include "shell/common/vyrk/vyrk_util.h"

namespace kestrune::vyrk {

namespace {

// The copies still on disk. Archives, and so their copies, live until the
// process ends; without this they would stay behind in the shared
// temporary directory, copies of the application's files, run after run.
struct LiveCopies {
  std::mutex lock;
  std::set<std::string> paths;
  // A forked child that exits without exec must not delete its parent's.
  pid_t owner = 0;
};

LiveCopies& Copies() {
  static LiveCopies* copies = new LiveCopies();
  return *copies;
}

void DeleteCopiesAtExit() {
  LiveCopies& copies = Copies();
  // Another thread may be in the middle of making one: leave them then
  // rather than wait at exit.
  std::unique_lock<std::mutex> guard(copies.lock, std::try_to_lock);
  if (!guard.owns_lock() || copies.owner != getpid())
    return;
  for (const std::string& path : copies.paths)
    unlink(path.c_str());
  copies.paths.clear();
}

void AddLiveCopy(const base::FilePath& path) {
  LiveCopies& copies = Copies();
  std::lock_guard<std::mutex> guard(copies.lock);
  if (copies.owner == 0) {
    copies.owner = getpid();
    atexit(&DeleteCopiesAtExit);
  }
  copies.paths.insert(path.value());
}

void RemoveLiveCopy(const base::FilePath& path) {
  LiveCopies& copies = Copies();
  std::lock_guard<std::mutex> guard(copies.lock);
  copies.paths.erase(path.value());
}

}  // namespace

ScopedTemporaryFile::ScopedTemporaryFile() = default;

ScopedTemporaryFile::~ScopedTemporaryFile() {
  if (!path_.empty()) {
    base::ScopedAllowBlocking allow_blocking;
    base::DeleteFile(path_);
    RemoveLiveCopy(path_);
  }
}

bool ScopedTemporaryFile::InitFromFile(
    base::File* src,
    const base::FilePath::StringType& extension,
    uint64_t offset,
    uint64_t size,
    const std::optional<IntegrityPayload>& integrity) {
  if (!src || !src->IsValid())
    return false;

  base::ScopedAllowBlocking allow_blocking;

  // The caller's numbers come from an untrusted header: check them against
  // the real file before allocating a buffer of that size.
  const int64_t length = src->GetLength();
  if (length < 0 ||
      size > static_cast<uint64_t>(std::numeric_limits<int>::max()) ||
      offset > static_cast<uint64_t>(length) ||
      size > static_cast<uint64_t>(length) - offset) {
    return false;
  }

  std::string buffer(static_cast<size_t>(size), '\0');
  const int wanted = static_cast<int>(size);
  if (src->Read(static_cast<int64_t>(offset), buffer.data(), wanted) != wanted)
    return false;

  // Checked before anything is written, so that a mismatch, which ends the
  // process, leaves no copy behind.
  if (integrity)
    ValidateIntegrityOrDie(buffer.data(), buffer.size(), *integrity);

  base::File dest;
  if (path_.empty()) {
    base::FilePath temp_dir;
    if (!base::GetTempDir(&temp_dir))
      return false;
    base::FilePath new_path;
    base::ScopedFD fd =
        base::CreateAndOpenFdForTemporaryFileInDir(temp_dir, &new_path);
    if (!fd.is_valid())
      return false;
    path_ = new_path;
    AddLiveCopy(path_);
    dest = base::File(std::move(fd));
  } else {
    dest.Initialize(path_, base::File::FLAG_OPEN | base::File::FLAG_WRITE);
    if (!dest.IsValid())
      return false;
  }

  if (dest.Write(0, buffer.data(), wanted) != wanted)
    return false;
  // A file filled before may have been longer.
  return dest.SetLength(static_cast<int64_t>(size));
}

}  // namespace kestrune::vyrk

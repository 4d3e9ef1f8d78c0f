#include "components/os_crypt/sync/key_file_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/files/file_util.h"
#include "base/files/scoped_file.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "crypto/random.h"

namespace os_crypt {

namespace {

std::optional<std::string> ReadExisting(const base::FilePath& path) {
  base::ScopedFD fd(HANDLE_EINTR(
      open(path.value().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)));
  if (!fd.is_valid()) {
    if (errno != ENOENT)
      PLOG(ERROR) << "Cannot open the safe storage key " << path.value();
    return std::nullopt;
  }
  struct stat info;
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != geteuid() || (info.st_mode & 077) != 0 ||
      info.st_size != static_cast<off_t>(kKeyFileSize)) {
    LOG(ERROR) << "The safe storage key " << path.value()
               << " is not a private " << kKeyFileSize
               << "-byte file of this user; it is not used";
    return std::nullopt;
  }
  std::string key(kKeyFileSize, '\0');
  size_t got = 0;
  while (got < key.size()) {
    ssize_t n = HANDLE_EINTR(read(fd.get(), key.data() + got, key.size() - got));
    if (n <= 0)
      return std::nullopt;
    got += static_cast<size_t>(n);
  }
  return key;
}

// Writes a new key to a private temporary file beside `path` and links it
// into place, so that no reader ever sees a partial key and two processes
// cannot both win.
bool CreateKeyFile(const base::FilePath& path) {
  const base::FilePath dir = path.DirName();
  if (!base::CreateDirectory(dir))
    return false;
  std::string templ = dir.Append(".safe-storage-key.XXXXXX").value();
  base::ScopedFD fd(mkostemp(templ.data(), O_CLOEXEC));  // mode 0600
  if (!fd.is_valid()) {
    PLOG(ERROR) << "Cannot create the safe storage key in " << dir.value();
    return false;
  }
  std::string key(kKeyFileSize, '\0');
  crypto::RandBytes(key.data(), key.size());
  const bool written = fchmod(fd.get(), 0600) == 0 &&
                       base::WriteFileDescriptor(fd.get(), key) &&
                       fsync(fd.get()) == 0;
  fd.reset();
  // Losing the race to another process is fine: its key is read instead.
  bool placed = false;
  if (written) {
    placed = link(templ.c_str(), path.value().c_str()) == 0 || errno == EEXIST;
    if (!placed)
      PLOG(ERROR) << "Cannot store the safe storage key " << path.value();
  }
  unlink(templ.c_str());
  return placed;
}

}  // namespace

std::optional<std::string> ReadKeyFile(const base::FilePath& path,
                                       bool create) {
  std::optional<std::string> key = ReadExisting(path);
  if (key || !create)
    return key;
  struct stat info;
  if (lstat(path.value().c_str(), &info) == 0)
    return std::nullopt;  // There, but unusable: keep it as it is.
  if (!CreateKeyFile(path))
    return std::nullopt;
  return ReadExisting(path);
}

}  // namespace os_crypt

/*
 * Appends a line for each read of a packed file to a log kept per archive, as long as an
 * environment variable asks for it. LogVyrkRead looks for the archive's descriptor in a
 * process-wide map and, on a miss, gets one from OpenReadLog, which refuses a directory or file
 * that fails its checks. GetReadLogPath and OpenReadLog build on the same two helpers, so they
 * agree on where a log lies.
 */
#include "shell/common/vyrk/read_log.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "base/files/file_util.h"
#include "base/no_destructor.h"
#include "base/posix/eintr_wrapper.h"
#include "base/strings/strcat.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/synchronization/lock.h"
#include "base/threading/thread_restrictions.h"

namespace kestrune::vyrk {

namespace {

constexpr char kLogFileSuffix[] = "-access-log.txt";

struct OpenLogs {
  base::Lock lock;
  std::map<base::FilePath, base::ScopedFD> fds;
};

OpenLogs& GetOpenLogs() {
  // Never destroyed, so a read during process exit still finds the map and its lock.
  static base::NoDestructor<OpenLogs> logs;
  return *logs;
}

std::string LogFileName(const base::FilePath& archive_path) {
  std::string name = archive_path.BaseName().value();
  // The base name of "/" is "/" itself; the empty result makes both callers fail.
  if (name.find('/') != std::string::npos)
    return std::string();
  // The match is case-sensitive: "app.vyrk" logs to "app-access-log.txt", "app.VYRK" to
  // "app.VYRK-access-log.txt". Archives of one name in different directories share a log.
  if (base::EndsWith(name, ".vyrk"))
    name.resize(name.size() - 5);
  return name + kLogFileSuffix;
}

bool IsPrivateDirectoryOfUser(int fd) {
  struct stat st;
  // Any permission bit for group or others refuses the directory: 0700 passes, 0750 does not.
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool IsRegularFileOfUser(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace

base::FilePath GetReadLogDirectory() {
  base::FilePath temp_dir;
  if (!base::GetTempDir(&temp_dir))
    return base::FilePath();
  return temp_dir.Append(
      base::StrCat({"kestrune-vyrk-reads-", base::NumberToString(geteuid())}));
}

base::FilePath GetReadLogPath(const base::FilePath& archive_path) {
  const base::FilePath dir = GetReadLogDirectory();
  const std::string name = LogFileName(archive_path);
  if (dir.empty() || name.empty())
    return base::FilePath();
  return dir.Append(name);
}

base::ScopedFD OpenReadLog(const base::FilePath& archive_path) {
  base::ScopedAllowBlocking allow_blocking;
  const base::FilePath dir = GetReadLogDirectory();
  const std::string name = LogFileName(archive_path);
  if (dir.empty() || name.empty())
    return base::ScopedFD();

  // EEXIST covers the directory of an earlier run, but also a file or symlink of that name, which
  // the open below turns away.
  if (mkdir(dir.value().c_str(), 0700) != 0 && errno != EEXIST)
    return base::ScopedFD();
  // Checked through the descriptor that the file is then opened in, so the
  // directory cannot be swapped between the check and the open.
  base::ScopedFD dir_fd(HANDLE_EINTR(open(
      dir.value().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
  if (!dir_fd.is_valid() || !IsPrivateDirectoryOfUser(dir_fd.get()))
    return base::ScopedFD();

  // O_NONBLOCK keeps the open from waiting for a reader if the name is a FIFO.
  base::ScopedFD fd(
      HANDLE_EINTR(openat(dir_fd.get(), name.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW |
                              O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                          0600)));
  if (!fd.is_valid() || !IsRegularFileOfUser(fd.get()))
    return base::ScopedFD();
  return fd;
}

bool LogVyrkRead(const base::FilePath& archive_path,
                 std::string_view inner_path,
                 uint64_t offset) {
  const char* enabled = getenv(kLogReadsEnvVar);
  // An empty value counts as unset.
  if (!enabled || !*enabled)
    return false;

  OpenLogs& logs = GetOpenLogs();
  // Held through the write, so that two threads neither open a log twice nor mix their lines.
  base::AutoLock auto_lock(logs.lock);
  auto it = logs.fds.find(archive_path);
  if (it == logs.fds.end()) {
    base::ScopedFD fd = OpenReadLog(archive_path);
    // Not remembered on failure: the next read tries again.
    if (!fd.is_valid())
      return false;
    it = logs.fds.emplace(archive_path, std::move(fd)).first;
  }

  base::ScopedAllowBlocking allow_blocking;
  return base::WriteFileDescriptor(
      it->second.get(),
      base::StrCat({inner_path, ": ", base::NumberToString(offset), "\n"}));
}

}  // namespace kestrune::vyrk

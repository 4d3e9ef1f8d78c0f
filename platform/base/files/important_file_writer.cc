#include "base/files/important_file_writer.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_file.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"
#include "base/rand_util.h"
#include "base/task/sequenced_task_runner.h"
#include "base/threading/thread_restrictions.h"

namespace base {

namespace {

// What mkostemp() puts in place of its template's six X's.
constexpr size_t kTemporarySuffixLength = 6;
// The longest name a directory entry may have on Linux file systems.
constexpr size_t kMaxNameLength = 255;

// The temporary files of writes of `path` are named "." + the target's name
// + "." + six random characters, so that a later start can find those a
// killed writer left behind without touching anyone else's. A long target
// name is cut so that the whole stays a valid name.
std::string TemporaryFilePrefix(const FilePath& path) {
  const std::string name = path.BaseName().value();
  return "." + name.substr(0, kMaxNameLength - kTemporarySuffixLength - 2) +
         ".";
}

bool IsTemporaryFileName(const std::string& name, const std::string& prefix) {
  return name.size() == prefix.size() + kTemporarySuffixLength &&
         name.compare(0, prefix.size(), prefix) == 0 &&
         std::all_of(name.begin() + prefix.size(), name.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                  (c >= 'A' && c <= 'Z');
         });
}

// Made without a name and locked before it gets one, so that a clean-up
// running meanwhile never finds it unlocked. Empty, with `*fall_back` set,
// where the file system or the system cannot do this (no unnamed files, no
// locks, no /proc).
ScopedFD CreateLockedUnnamedTemporaryFile(const FilePath& path,
                                          FilePath* tmp_path,
                                          bool* fall_back) {
  *fall_back = true;
  ScopedFD fd(HANDLE_EINTR(open(path.DirName().value().c_str(),
                                O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)));
  if (!fd.is_valid() || HANDLE_EINTR(flock(fd.get(), LOCK_EX)) != 0)
    return ScopedFD();
  static constexpr char kNameCharacters[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string proc_path = "/proc/self/fd/" + std::to_string(fd.get());
  const std::string prefix =
      path.DirName().Append(TemporaryFilePrefix(path)).value();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (size_t i = 0; i < kTemporarySuffixLength; ++i)
      name += kNameCharacters[RandInt(0, sizeof(kNameCharacters) - 2)];
    if (linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
      *tmp_path = FilePath(name);
      return fd;
    }
    if (errno != EEXIST)
      return ScopedFD();
  }
  *fall_back = false;
  errno = EEXIST;
  return ScopedFD();
}

// Creates the temporary file of a write of `path`. It stays locked for as
// long as the writer has it open, which is how a clean-up tells it from a
// stale one. Where it cannot be locked before it has a name, a file such a
// clean-up removed between its creation and the lock is made again. Where
// the file system has no locks the file is used unlocked, and the clean-up
// leaves it alone.
ScopedFD CreateLockedTemporaryFile(const FilePath& path, FilePath* tmp_path) {
  bool fall_back = false;
  ScopedFD unnamed = CreateLockedUnnamedTemporaryFile(path, tmp_path, &fall_back);
  if (unnamed.is_valid() || !fall_back)
    return unnamed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name_template =
        path.DirName()
            .Append(TemporaryFilePrefix(path) +
                    std::string(kTemporarySuffixLength, 'X'))
            .value();
    ScopedFD fd(HANDLE_EINTR(mkostemp(name_template.data(), O_CLOEXEC)));
    if (!fd.is_valid())
      return fd;
    struct stat info;
    if (HANDLE_EINTR(flock(fd.get(), LOCK_EX)) == 0 &&
        fstat(fd.get(), &info) == 0 && info.st_nlink == 0) {
      continue;
    }
    *tmp_path = FilePath(name_template);
    return fd;
  }
  errno = EAGAIN;
  return ScopedFD();
}

void LogFailure(const FilePath& path, const char* what, int saved_errno) {
  LOG(WARNING) << "Failed to write " << path << ": " << what << " ("
               << safe_strerror(saved_errno) << ")";
}

// Everything one write needs, shared so that the write can still happen on
// the calling thread when posting it fails.
struct PendingWrite {
  FilePath path;
  std::string data;
  OnceClosure before_write;
  OnceCallback<void(bool)> after_write;
};

void RunPendingWrite(const std::shared_ptr<PendingWrite>& write) {
  if (write->before_write)
    std::move(write->before_write).Run();
  const bool result =
      ImportantFileWriter::WriteFileAtomically(write->path, write->data);
  if (write->after_write)
    std::move(write->after_write).Run(result);
}

}  // namespace

// static
bool ImportantFileWriter::WriteFileAtomically(const FilePath& path,
                                              std::string_view data) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (path.empty() || path.EndsWithSeparator() || path.ReferencesParent()) {
    LOG(WARNING) << "Refusing to write important file to \"" << path << "\"";
    return false;
  }

  // The temporary file must be on the same file system as the target for
  // the rename to be atomic, hence the same directory.
  const FilePath dir = path.DirName();
  FilePath tmp_path;
  ScopedFD tmp_fd = CreateLockedTemporaryFile(path, &tmp_path);
  if (!tmp_fd.is_valid()) {
    LogFailure(path, "could not create temporary file", errno);
    return false;
  }

  // Closed only after the rename: closing ends the lock, and an unlocked
  // temporary file is fair game for a clean-up.
  const char* failed_step = nullptr;
  if (!WriteFileDescriptor(tmp_fd.get(), data))
    failed_step = "could not write temporary file";
  else if (HANDLE_EINTR(fsync(tmp_fd.get())) != 0)
    failed_step = "could not flush temporary file";
  else if (rename(tmp_path.value().c_str(), path.value().c_str()) != 0)
    failed_step = "could not move temporary file into place";

  if (failed_step) {
    const int saved_errno = errno;
    unlink(tmp_path.value().c_str());
    tmp_fd.reset();
    LogFailure(path, failed_step, saved_errno);
    errno = saved_errno;
    return false;
  }
  tmp_fd.reset();

  // Make the rename itself durable. The new contents are already in place,
  // so a failure here is not reported as one.
  ScopedFD dir_fd(HANDLE_EINTR(
      open(dir.value().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  if (dir_fd.is_valid())
    HANDLE_EINTR(fsync(dir_fd.get()));
  return true;
}

// static
void ImportantFileWriter::DeleteStaleTemporaryFiles(const FilePath& path) {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);
  if (path.empty() || path.EndsWithSeparator())
    return;
  const std::string prefix = TemporaryFilePrefix(path);
  DIR* dir = opendir(path.DirName().value().c_str());
  if (!dir)
    return;
  std::vector<std::string> candidates;
  while (const dirent* entry = readdir(dir)) {
    if (IsTemporaryFileName(entry->d_name, prefix))
      candidates.push_back(entry->d_name);
  }

  const int dir_fd = dirfd(dir);
  for (const std::string& name : candidates) {
    ScopedFD fd(HANDLE_EINTR(openat(
        dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)));
    struct stat opened;
    if (!fd.is_valid() || fstat(fd.get(), &opened) != 0 ||
        !S_ISREG(opened.st_mode)) {
      continue;
    }
    // Locked: a writer is still at work on it.
    if (HANDLE_EINTR(flock(fd.get(), LOCK_EX | LOCK_NB)) != 0)
      continue;
    // Only the file that was checked, should the name have moved on since.
    struct stat named;
    if (fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
        unlinkat(dir_fd, name.c_str(), 0) != 0) {
      LOG(WARNING) << "Could not remove the stale temporary file " << name
                   << " of " << path << " (" << safe_strerror(errno) << ")";
    }
  }
  closedir(dir);
}

ImportantFileWriter::ImportantFileWriter(
    const FilePath& path,
    scoped_refptr<SequencedTaskRunner> task_runner,
    TimeDelta interval)
    : path_(path),
      task_runner_(std::move(task_runner)),
      commit_interval_(interval) {
  DCHECK(task_runner_);
}

ImportantFileWriter::~ImportantFileWriter() {
  if (HasPendingWrite())
    DoScheduledWrite();
}

bool ImportantFileWriter::HasPendingWrite() const {
  return serializer_ != nullptr;
}

void ImportantFileWriter::WriteNow(std::string data) {
  auto write = std::make_shared<PendingWrite>();
  write->path = path_;
  write->data = std::move(data);
  write->before_write = std::move(before_next_write_callback_);
  write->after_write = std::move(after_next_write_callback_);

  if (task_runner_ &&
      task_runner_->PostTask(FROM_HERE, BindOnce(&RunPendingWrite, write))) {
    return;
  }
  // The runner is gone, typically late in shutdown. Losing the data would be
  // worse than blocking this thread for one write.
  LOG(WARNING) << "Writing " << path_ << " on the calling thread";
  ScopedAllowBlocking allow_blocking;
  RunPendingWrite(write);
}

void ImportantFileWriter::ScheduleWrite(DataSerializer* serializer) {
  DCHECK(serializer);
  if (!serializer)
    return;
  const bool timer_running = HasPendingWrite();
  serializer_ = serializer;
  if (timer_running)
    return;

  if (!SequencedTaskRunner::HasCurrentDefault()) {
    DoScheduledWrite();
    return;
  }
  SequencedTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      BindOnce(&ImportantFileWriter::DoScheduledWrite,
               timer_weak_factory_.GetWeakPtr()),
      commit_interval_);
}

void ImportantFileWriter::DoScheduledWrite() {
  if (!serializer_)
    return;
  DataSerializer* serializer = serializer_;
  // Cleared first: serialising may schedule again, which must start a new
  // batch rather than be swallowed by this one.
  ClearPendingWrite();
  std::optional<std::string> data = serializer->SerializeData();
  if (!data) {
    LOG(WARNING) << "Failed to serialize data to be saved in " << path_;
    return;
  }
  WriteNow(std::move(*data));
}

void ImportantFileWriter::RegisterOnNextWriteCallbacks(
    OnceClosure before_next_write_callback,
    OnceCallback<void(bool success)> after_next_write_callback) {
  before_next_write_callback_ = std::move(before_next_write_callback);
  after_next_write_callback_ = std::move(after_next_write_callback);
}

void ImportantFileWriter::ClearPendingWrite() {
  serializer_ = nullptr;
  timer_weak_factory_.InvalidateWeakPtrs();
}

}  // namespace base

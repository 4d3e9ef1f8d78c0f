#include "base/files/important_file_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "base/files/file_util.h"
#include "base/files/scoped_file.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"
#include "base/task/sequenced_task_runner.h"
#include "base/threading/thread_restrictions.h"

namespace base {

namespace {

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
  ScopedFD tmp_fd = CreateAndOpenFdForTemporaryFileInDir(dir, &tmp_path);
  if (!tmp_fd.is_valid()) {
    LogFailure(path, "could not create temporary file", errno);
    return false;
  }

  const char* failed_step = nullptr;
  if (!WriteFileDescriptor(tmp_fd.get(), data))
    failed_step = "could not write temporary file";
  else if (HANDLE_EINTR(fsync(tmp_fd.get())) != 0)
    failed_step = "could not flush temporary file";
  else if (IGNORE_EINTR(close(tmp_fd.release())) != 0)
    failed_step = "could not close temporary file";
  else if (rename(tmp_path.value().c_str(), path.value().c_str()) != 0)
    failed_step = "could not move temporary file into place";

  if (failed_step) {
    const int saved_errno = errno;
    tmp_fd.reset();
    unlink(tmp_path.value().c_str());
    LogFailure(path, failed_step, saved_errno);
    errno = saved_errno;
    return false;
  }

  // Make the rename itself durable. The new contents are already in place,
  // so a failure here is not reported as one.
  ScopedFD dir_fd(HANDLE_EINTR(
      open(dir.value().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  if (dir_fd.is_valid())
    HANDLE_EINTR(fsync(dir_fd.get()));
  return true;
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

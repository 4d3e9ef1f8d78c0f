/*
 * Writes a download body to a file descriptor, either from a data pipe or from a string at hand.
 * Pipe data gathers in one buffer, which goes to disk when it fills or when the pipe runs dry, so
 * bytes_ counts what has been written and not what has been read. A failed write or the end of the
 * body leads to Finish, which closes the file and posts the done callback; Detach closes it
 * quietly instead. The static helpers work on paths and need no open file.
 */
#include "content/browser/download/download_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "base/functional/bind.h"
#include "base/posix/eintr_wrapper.h"

namespace content {

namespace {

// Large writes keep the file thread's system calls few.
constexpr size_t kBufferSize = 1 << 20;
// The shortest gap between two progress posts; data still goes to disk in between.
constexpr base::TimeDelta kReportInterval = base::Milliseconds(200);

}  // namespace

DownloadFile::DownloadFile(
    scoped_refptr<base::SingleThreadTaskRunner> reply_runner,
    ProgressCallback progress,
    DoneCallback done)
    : reply_runner_(std::move(reply_runner)),
      progress_(std::move(progress)),
      done_(std::move(done)) {}

DownloadFile::~DownloadFile() {
  Detach();
}

// static
download::DownloadInterruptReason DownloadFile::ReasonForErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return download::DOWNLOAD_INTERRUPT_REASON_FILE_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return download::DOWNLOAD_INTERRUPT_REASON_FILE_NO_SPACE;
    case ENAMETOOLONG:
      return download::DOWNLOAD_INTERRUPT_REASON_FILE_NAME_TOO_LONG;
    default:
      return download::DOWNLOAD_INTERRUPT_REASON_FILE_FAILED;
  }
}

void DownloadFile::Start(const base::FilePath& path,
                         int64_t offset,
                         mojo::ScopedDataPipeConsumerHandle body) {
  // O_TRUNC goes in just for offset 0, since a resumed file must keep its first bytes.
  fd_ = HANDLE_EINTR(open(path.value().c_str(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | (offset ? 0 : O_TRUNC),
                          0644));
  if (fd_ < 0) {
    Finish(ReasonForErrno(errno));
    return;
  }
  // Appending needs both steps: the cut drops bytes past the offset, and the seek moves the write
  // position, which open leaves at 0.
  if (offset > 0 && (ftruncate(fd_, offset) != 0 ||
                     lseek(fd_, offset, SEEK_SET) != offset)) {
    Finish(ReasonForErrno(errno));
    return;
  }
  // Counting starts at the offset, so reports give the size of the whole file: resuming at 800 and
  // writing 200 reports 1000.
  bytes_ = offset;
  last_report_ = base::TimeTicks::Now();
  if (!body.is_valid()) {
    Finish(download::DOWNLOAD_INTERRUPT_REASON_NONE);
    return;
  }
  body_ = std::move(body);
  buffer_.resize(kBufferSize);
  // With automatic arming the watcher calls again when more data comes, so OnReadable may return
  // as soon as the pipe is empty. Unretained holds because this object owns the watcher.
  watcher_ = std::make_unique<mojo::SimpleWatcher>(
      FROM_HERE, mojo::SimpleWatcher::ArmingPolicy::AUTOMATIC);
  watcher_->Watch(body_.get(),
                  MOJO_HANDLE_SIGNAL_READABLE | MOJO_HANDLE_SIGNAL_PEER_CLOSED,
                  base::BindRepeating(&DownloadFile::OnReadable,
                                      base::Unretained(this)));
}

void DownloadFile::StartWithData(const base::FilePath& path, std::string data) {
  fd_ = HANDLE_EINTR(
      open(path.value().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_TRUNC, 0644));
  if (fd_ < 0) {
    Finish(ReasonForErrno(errno));
    return;
  }
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = HANDLE_EINTR(write(fd_, data.data() + done, data.size() - done));
    if (n <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk rather than with a
      // stale error.
      Finish(ReasonForErrno(n < 0 ? errno : ENOSPC));
      return;
    }
    done += static_cast<size_t>(n);
    bytes_ += n;
  }
  Finish(download::DOWNLOAD_INTERRUPT_REASON_NONE);
}

void DownloadFile::OnReadable(MojoResult) {
  if (!body_.is_valid()) return;
  for (;;) {
    uint32_t num_bytes = static_cast<uint32_t>(buffer_.size() - buffered_);
    const MojoResult result = body_->ReadData(buffer_.data() + buffered_,
                                              &num_bytes,
                                              MOJO_READ_DATA_FLAG_NONE);
    if (result == MOJO_RESULT_OK) {
      buffered_ += num_bytes;
      if (buffered_ == buffer_.size() && !Flush()) return;
      continue;
    }
    // The buffer is written out before waiting or finishing, so the reported count includes all
    // that was read so far. On failure Flush has already called Finish, and nothing here may go
    // on.
    if (!Flush()) return;
    if (result == MOJO_RESULT_SHOULD_WAIT) {
      const base::TimeTicks now = base::TimeTicks::Now();
      if (now - last_report_ >= kReportInterval) {
        last_report_ = now;
        reply_runner_->PostTask(FROM_HERE, base::BindOnce(progress_, bytes_));
      }
      return;
    }
    // The producer closed: the body is all here.
    Finish(download::DOWNLOAD_INTERRUPT_REASON_NONE);
    return;
  }
}

// Loops because write may take less than asked. bytes_ moves on once the whole buffer is written;
// false means Finish has run and fd_ is closed.
bool DownloadFile::Flush() {
  size_t done = 0;
  while (done < buffered_) {
    ssize_t n = HANDLE_EINTR(write(fd_, buffer_.data() + done, buffered_ - done));
    if (n <= 0) {
      Finish(ReasonForErrno(n < 0 ? errno : ENOSPC));
      return false;
    }
    done += static_cast<size_t>(n);
  }
  bytes_ += static_cast<int64_t>(buffered_);
  buffered_ = 0;
  return true;
}

void DownloadFile::Finish(download::DownloadInterruptReason error) {
  watcher_.reset();
  body_.reset();
  if (fd_ >= 0) {
    // Every byte is in the file before anyone renames it; the file is not
    // synced to the disk first, which would bound a large download by the
    // disk's speed (a killed process loses nothing of it either way). A
    // write error the system reports only now fails the download.
    if (IGNORE_EINTR(close(fd_)) != 0 &&
        error == download::DOWNLOAD_INTERRUPT_REASON_NONE) {
      error = ReasonForErrno(errno);
    }
    fd_ = -1;
  }
  if (done_)
    reply_runner_->PostTask(FROM_HERE,
                            base::BindOnce(std::move(done_), bytes_, error));
}

int64_t DownloadFile::Detach() {
  watcher_.reset();
  body_.reset();
  if (fd_ >= 0) {
    Flush();
    // Checked again because a failed Flush closes the file through Finish.
    if (fd_ >= 0) {
      IGNORE_EINTR(close(fd_));
      fd_ = -1;
    }
  }
  done_.Reset();
  return bytes_;
}

// static
int64_t DownloadFile::PrepareResume(const base::FilePath& path,
                                    int64_t offset) {
  struct stat info;
  if (offset <= 0 || stat(path.value().c_str(), &info) != 0 ||
      info.st_size < offset) {
    return 0;
  }
  // With 1000 bytes on disk and offset 800 the file is cut to 800; with 500 on disk the check
  // above already gave 0, a fresh start.
  if (info.st_size > offset && truncate(path.value().c_str(), offset) != 0)
    return 0;
  return offset;
}

// static
download::DownloadInterruptReason DownloadFile::Rename(
    const base::FilePath& from,
    const base::FilePath& to) {
  if (from == to) return download::DOWNLOAD_INTERRUPT_REASON_NONE;
  if (rename(from.value().c_str(), to.value().c_str()) != 0)
    return ReasonForErrno(errno);
  return download::DOWNLOAD_INTERRUPT_REASON_NONE;
}

}  // namespace content

#ifndef CONTENT_BROWSER_DOWNLOAD_DOWNLOAD_FILE_H_
#define CONTENT_BROWSER_DOWNLOAD_DOWNLOAD_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "content/public/browser/download_item.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "mojo/public/cpp/system/simple_watcher.h"

namespace content {

// Writes one body into a download's partial file, on the download
// manager's file thread: it reads the data pipe in large reads and writes
// them straight to disk, so the UI thread never sees the bytes and memory
// stays flat whatever the size. Made on the UI thread; everything else
// runs, and it is deleted, on the file thread. Its reports go to the UI
// thread's task runner.
class DownloadFile {
 public:
  // Bytes in the file so far (at most a few times a second).
  using ProgressCallback = base::RepeatingCallback<void(int64_t bytes)>;
  // The body ended (all of it read, or the pipe failed) or writing failed:
  // the bytes in the file, and the file error if any.
  using DoneCallback = base::OnceCallback<void(
      int64_t bytes, download::DownloadInterruptReason file_error)>;

  DownloadFile(scoped_refptr<base::SingleThreadTaskRunner> reply_runner,
               ProgressCallback progress,
               DoneCallback done);
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;
  ~DownloadFile();

  // Opens `path` and writes `body` into it from `offset` (the file is cut
  // there; 0 starts it afresh).
  void Start(const base::FilePath& path,
             int64_t offset,
             mojo::ScopedDataPipeConsumerHandle body);
  // The same with bytes already at hand.
  void StartWithData(const base::FilePath& path, std::string data);
  // Stops reading and closes the file, keeping what is in it; the bytes in
  // it.
  int64_t Detach();

  // Blocking helpers for the file thread.
  // The offset a resumption of the partial file `path` can go on from:
  // `offset` when the file holds at least that much (it is cut there),
  // else 0 (what is there cannot be trusted).
  static int64_t PrepareResume(const base::FilePath& path, int64_t offset);
  // Moves the finished partial file onto the target.
  static download::DownloadInterruptReason Rename(const base::FilePath& from,
                                                  const base::FilePath& to);
  static download::DownloadInterruptReason ReasonForErrno(int error);

 private:
  void OnReadable(MojoResult result);
  bool Flush();
  void Finish(download::DownloadInterruptReason error);

  const scoped_refptr<base::SingleThreadTaskRunner> reply_runner_;
  ProgressCallback progress_;
  DoneCallback done_;
  int fd_ = -1;
  int64_t bytes_ = 0;
  mojo::ScopedDataPipeConsumerHandle body_;
  std::unique_ptr<mojo::SimpleWatcher> watcher_;
  std::vector<char> buffer_;
  size_t buffered_ = 0;
  base::TimeTicks last_report_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_DOWNLOAD_DOWNLOAD_FILE_H_

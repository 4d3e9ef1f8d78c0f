#ifndef BASE_FILES_IMPORTANT_FILE_WRITER_H_
#define BASE_FILES_IMPORTANT_FILE_WRITER_H_

#include <optional>
#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/time/time.h"

namespace base {

class SequencedTaskRunner;

// Writes files that must never be seen half-written, such as settings or
// session state: after a crash or power loss the file holds either the old
// or the new contents.
//
// An instance additionally batches frequent changes: ScheduleWrite() asks a
// serializer for the data only once the commit interval has passed, so many
// changes in a row cost one write. The instance lives on one sequence (the
// one that creates it); the writes themselves run on `task_runner`, in the
// order they were requested.
class ImportantFileWriter {
 public:
  // Produces the file contents on the writer's sequence when a scheduled
  // write is due.
  class DataSerializer {
   public:
    // nullopt means the data cannot be serialised; nothing is written and
    // the file keeps its previous contents.
    virtual std::optional<std::string> SerializeData() = 0;

   protected:
    virtual ~DataSerializer() = default;
  };

  static constexpr TimeDelta kDefaultCommitInterval = Seconds(10);

  // Writes `data` to a temporary file in the directory of `path`, flushes it
  // to disk and renames it over `path`. On any failure the previous file
  // stays intact, the temporary file is removed and false is returned. The
  // file ends up with mode 0600. Blocks.
  static bool WriteFileAtomically(const FilePath& path, std::string_view data);

  // Removes the temporary files that writes of `path` left behind when the
  // process writing them was killed; those of writes still under way, in
  // this process or another, are kept. Blocks.
  static void DeleteStaleTemporaryFiles(const FilePath& path);

  // Must be created on a sequence with a current default task runner for
  // ScheduleWrite() to batch; without one, scheduled writes happen at once.
  ImportantFileWriter(const FilePath& path,
                      scoped_refptr<SequencedTaskRunner> task_runner,
                      TimeDelta interval = kDefaultCommitInterval);
  ImportantFileWriter(const ImportantFileWriter&) = delete;
  ImportantFileWriter& operator=(const ImportantFileWriter&) = delete;

  // Performs a pending scheduled write first, so nothing scheduled is lost.
  // The serializer of that write must therefore still be alive.
  ~ImportantFileWriter();

  const FilePath& path() const { return path_; }
  TimeDelta commit_interval() const { return commit_interval_; }

  // True while a scheduled write has not happened yet.
  bool HasPendingWrite() const;

  // Posts an atomic write of `data` to the task runner. When the runner no
  // longer accepts tasks (it has shut down) the write happens on the calling
  // thread instead, so the data is not dropped.
  void WriteNow(std::string data);

  // Arranges for `serializer` to be asked for the data and written after
  // the commit interval. Further calls before then only replace the
  // serializer; the deadline stays that of the first call. `serializer`
  // must stay alive until the write happens or the writer is destroyed.
  void ScheduleWrite(DataSerializer* serializer);

  // Performs the pending scheduled write now. Does nothing without one.
  void DoScheduledWrite();

  // Registers callbacks for the next write only. Both run on the task
  // runner, right before and right after the file is written (with whether
  // that succeeded); they may therefore run during shutdown.
  void RegisterOnNextWriteCallbacks(
      OnceClosure before_next_write_callback,
      OnceCallback<void(bool success)> after_next_write_callback);

 private:
  void ClearPendingWrite();

  const FilePath path_;
  const scoped_refptr<SequencedTaskRunner> task_runner_;
  const TimeDelta commit_interval_;

  // Set while a write is scheduled.
  DataSerializer* serializer_ = nullptr;

  OnceClosure before_next_write_callback_;
  OnceCallback<void(bool success)> after_next_write_callback_;

  // Hands out the pointers held by the delayed "timer" task; invalidated
  // when the pending write is done early so that a stale task does nothing.
  WeakPtrFactory<ImportantFileWriter> timer_weak_factory_{this};
};

}  // namespace base

#endif  // BASE_FILES_IMPORTANT_FILE_WRITER_H_

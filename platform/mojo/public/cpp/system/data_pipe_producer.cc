/*
 * Copies a data source into a data pipe in steps. Each write gets a ref-counted stream that loops
 * over reading and writing on the sequence that started it; when the pipe is full, it leaves a
 * wait with one shared watcher thread, which has the loop posted back once there is room. The pipe
 * handle moves from the producer into the stream and comes back only after a successful
 * WriteChunk(); otherwise it is closed. Destroying the producer cancels its stream, and an
 * unfinished write's callback is then not run.
 */
#include "mojo/public/cpp/system/data_pipe_producer.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/memory/ref_counted.h"
#include "base/no_destructor.h"
#include "base/synchronization/lock.h"
#include "base/task/sequenced_task_runner.h"
#include "base/threading/thread.h"
#include "mojo/public/cpp/system/lib/fd_watcher.h"

namespace mojo {

namespace {

// Upper bound of one Read() from a source that does not offer its bytes in place.
constexpr size_t kChunkBytes = 64 * 1024;
// One write of bytes the source holds: as much as a large pipe takes.
constexpr uint64_t kInPlaceBytes = 1024 * 1024;

// One thread, with a GLib loop, that waits for room in the pipes of every
// stream that is stuck, and tells each stream's own sequence.
class WatcherThread {
 public:
  static WatcherThread& Get() {
    static base::NoDestructor<WatcherThread> thread;
    return *thread;
  }

  WatcherThread() : thread_("DataPipeWatcher") {
    base::Thread::Options options;
    options.message_pump_type = base::MessagePumpType::IO;
    CHECK(thread_.StartWithOptions(std::move(options)))
        << "cannot start the data pipe watcher thread";
  }

  // Runs `ready` (on the watcher thread) once `fd` is writable or its
  // reader is gone. `key` names the wait for Forget().
  void WaitForRoom(const void* key, int fd, base::OnceClosure ready) {
    // Posted so that `waits_` is touched on the watcher thread only and needs no lock. Tasks run
    // in order, so a Forget() posted later from the same sequence finds this wait in place.
    thread_.task_runner()->PostTask(
        FROM_HERE, base::BindOnce(&WatcherThread::Watch, base::Unretained(this),
                                  key, fd, std::move(ready)));
  }

  // Drops the wait of `key`, if any, then runs `done` there: a descriptor
  // closed by `done` is no longer watched.
  void Forget(const void* key, base::OnceClosure done) {
    thread_.task_runner()->PostTask(
        FROM_HERE,
        base::BindOnce(
            [](WatcherThread* thread, const void* key, base::OnceClosure done) {
              // Comes before `done` so that the entry's watcher is destroyed while its descriptor
              // is still open.
              thread->waits_.erase(key);
              std::move(done).Run();
            },
            base::Unretained(this), key, std::move(done)));
  }

 private:
  struct Wait {
    std::unique_ptr<internal::FdWatcher> watcher;
    base::OnceClosure ready;
  };

  void Watch(const void* key, int fd, base::OnceClosure ready) {
    Wait& wait = waits_[key];
    wait.ready = std::move(ready);
    wait.watcher = std::make_unique<internal::FdWatcher>(
        fd, base::BindRepeating(&WatcherThread::OnReady, base::Unretained(this),
                                key));
    wait.watcher->SetConditions(G_IO_OUT);
  }

  void OnReady(const void* key, GIOCondition) {
    auto it = waits_.find(key);
    // Forget() may have removed the wait first.
    if (it == waits_.end())
      return;
    // The watcher lives on until a later task, and a descriptor that stays writable would signal
    // again in the meantime.
    it->second.watcher->SetConditions(static_cast<GIOCondition>(0));
    base::OnceClosure ready = std::move(it->second.ready);
    // The watcher is in its own callback: it goes in a task of its own.
    thread_.task_runner()->PostTask(
        FROM_HERE,
        base::BindOnce(
            [](std::unique_ptr<internal::FdWatcher> watcher) {},
            std::move(it->second.watcher)));
    // The closure was moved out above so that the entry can go before it runs. A wait fires once;
    // a stream that gets stuck again registers a new one.
    waits_.erase(it);
    std::move(ready).Run();
  }

  base::Thread thread_;
  std::map<const void*, Wait> waits_;
};

}  // namespace

// The state of one Write(), shared with the watcher thread's wake-ups.
class DataPipeProducer::Stream : public base::RefCountedThreadSafe<Stream> {
 public:
  // With `give_back`, a write that ends well hands the pipe to it instead
  // of closing it (before `callback` runs).
  using GiveBack = base::OnceCallback<void(ScopedDataPipeProducerHandle)>;
  // Must run on a sequence with a default task runner, since wake-ups are posted back to it.
  Stream(ScopedDataPipeProducerHandle producer,
         std::unique_ptr<DataSource> source,
         CompletionCallback callback,
         GiveBack give_back = GiveBack())
      : producer_(std::move(producer)),
        source_(std::move(source)),
        callback_(std::move(callback)),
        give_back_(std::move(give_back)),
        runner_(base::SequencedTaskRunner::GetCurrentDefault()) {}

  // On the stream's sequence. The pipe closes once nothing watches it.
  void Cancel() {
    {
      base::AutoLock lock(lock_);
      cancelled_ = true;
    }
    // The handle travels inside the task, so it closes on the watcher thread after the wait is
    // erased. `this` is only a map key there and is not dereferenced.
    WatcherThread::Get().Forget(
        this, base::BindOnce([](ScopedDataPipeProducerHandle producer) {},
                             std::move(producer_)));
  }

  // Runs the first pass at once, so a small write can finish, callback included, before this
  // returns.
  void Start() { Continue(); }

 private:
  friend class base::RefCountedThreadSafe<Stream>;
  ~Stream() = default;

  bool cancelled() {
    base::AutoLock lock(lock_);
    return cancelled_;
  }

  // Reads and writes until done, failed or stuck.
  void Continue() {
    // Each pass sends either from the source's own memory or from `pending_`, refilled when empty.
    // For 150000 bytes going through `pending_`, the chunks are at most 65536, 65536 and 18928; if
    // the pipe takes 40000 of the first, the next pass offers the remaining 25536.
    for (;;) {
      // A wake-up can be queued before Cancel() and run after it, when `producer_` has already
      // been moved away.
      if (cancelled())
        return;
      if (pending_.empty()) {
        const uint64_t length = source_->GetLength();
        // An empty source ends here too: success without a single write.
        if (offset_ >= length) {
          Finish(MOJO_RESULT_OK);
          return;
        }
        const base::span<const char> in_place = source_->InPlace(offset_);
        if (!in_place.empty()) {
          // kInPlaceBytes bounds the value, so the cast to 32 bits cannot truncate it.
          uint32_t num_bytes = static_cast<uint32_t>(std::min<uint64_t>(
              {in_place.size(), length - offset_, kInPlaceBytes}));
          const MojoResult result = producer_->WriteData(
              in_place.data(), &num_bytes, MOJO_WRITE_DATA_FLAG_NONE);
          if (result == MOJO_RESULT_SHOULD_WAIT) {
            WaitForRoom();
            return;
          }
          if (result != MOJO_RESULT_OK) {
            Finish(MOJO_RESULT_FAILED_PRECONDITION);
            return;
          }
          // Only what the pipe took counts. A wait leaves `offset_` alone, and the same position
          // is asked for again afterwards.
          offset_ += num_bytes;
          continue;
        }
        const size_t want = static_cast<size_t>(
            std::min<uint64_t>(kChunkBytes, length - offset_));
        pending_.resize(want);
        DataSource::ReadResult read =
            source_->Read(offset_, base::span<char>(pending_.data(), want));
        if (read.result != MOJO_RESULT_OK) {
          Finish(read.result);
          return;
        }
        if (read.bytes_read == 0) {
          // The source ended before its length: what it gave is all.
          pending_.clear();
          Finish(MOJO_RESULT_OK);
          return;
        }
        // A short read is not the end of the source; a later pass asks for the rest from the new
        // offset.
        pending_.resize(read.bytes_read);
        // Advances by what was read, not by what was written: from here `written_` tracks how much
        // of the chunk has gone out.
        offset_ += read.bytes_read;
        written_ = 0;
      }
      uint32_t num_bytes = static_cast<uint32_t>(pending_.size() - written_);
      const MojoResult result = producer_->WriteData(
          pending_.data() + written_, &num_bytes, MOJO_WRITE_DATA_FLAG_NONE);
      // `pending_` and `written_` survive the wait, so the chunk resumes without being read again.
      if (result == MOJO_RESULT_SHOULD_WAIT) {
        WaitForRoom();
        return;
      }
      if (result != MOJO_RESULT_OK) {
        Finish(MOJO_RESULT_FAILED_PRECONDITION);
        return;
      }
      written_ += num_bytes;
      if (written_ == pending_.size())
        pending_.clear();
    }
  }

  void WaitForRoom() {
    // Keeps the stream alive during the wait even if its DataPipeProducer drops its own reference.
    scoped_refptr<Stream> self(this);
    WatcherThread::Get().WaitForRoom(
        this, producer_.get().value(),
        base::BindOnce(
            [](scoped_refptr<Stream> stream) {
              // This runs on the watcher thread and only posts, which leaves the source, the pipe
              // and the counters to the stream's own sequence.
              stream->runner_->PostTask(
                  FROM_HERE, base::BindOnce(&Stream::Continue, stream));
            },
            self));
  }

  void Finish(MojoResult result) {
    if (cancelled())
      return;
    // The producer may drop its reference from the give-back or the
    // callback; this stream lives until it returns.
    scoped_refptr<Stream> keep(this);
    // A failed write skips the give-back, so the reset below closes the pipe. After a give-back
    // the handle has been moved out and the reset has nothing to close.
    if (result == MOJO_RESULT_OK && give_back_)
      std::move(give_back_).Run(std::move(producer_));
    // The consumer sees the end before the callback runs.
    producer_.reset();
    if (callback_)
      std::move(callback_).Run(result);
  }

  ScopedDataPipeProducerHandle producer_;
  std::unique_ptr<DataSource> source_;
  CompletionCallback callback_;
  GiveBack give_back_;
  scoped_refptr<base::SequencedTaskRunner> runner_;
  std::vector<char> pending_;
  size_t written_ = 0;
  uint64_t offset_ = 0;
  base::Lock lock_;
  bool cancelled_ = false;
};

DataPipeProducer::DataPipeProducer(ScopedDataPipeProducerHandle producer)
    : producer_(std::move(producer)) {}

// May also run inside a completion callback; the finished stream then holds no pipe, and there is
// nothing left to stop.
DataPipeProducer::~DataPipeProducer() {
  if (stream_)
    stream_->Cancel();
}

// Nothing clears `stream_` after this, so it is the producer's last write; successful chunks may
// come before it.
void DataPipeProducer::Write(std::unique_ptr<DataSource> source,
                             CompletionCallback callback) {
  CHECK(!stream_) << "one write per producer";
  stream_ = base::MakeRefCounted<Stream>(std::move(producer_), std::move(source),
                                         std::move(callback));
  stream_->Start();
}

// Repeatable after success: the give-back restores `producer_` and clears `stream_` before the
// callback runs, so the callback may start the next chunk. After a failed chunk `stream_` stays
// set, and another call stops at the CHECK.
void DataPipeProducer::WriteChunk(std::unique_ptr<DataSource> source,
                                  CompletionCallback callback) {
  CHECK(!stream_) << "one write at a time";
  stream_ = base::MakeRefCounted<Stream>(
      std::move(producer_), std::move(source), std::move(callback),
      base::BindOnce(
          [](base::WeakPtr<DataPipeProducer> self,
             ScopedDataPipeProducerHandle producer) {
            // With the producer gone, the handle is destroyed on return, which closes the pipe.
            if (!self)
              return;
            self->producer_ = std::move(producer);
            self->stream_ = nullptr;
          },
          weak_factory_.GetWeakPtr()));
  // Has to follow the assignment to `stream_`, because a write that finishes at once clears it
  // from within Start().
  stream_->Start();
}

StringDataSource::StringDataSource(std::string data) : data_(std::move(data)) {}

StringDataSource::~StringDataSource() = default;

uint64_t StringDataSource::GetLength() const {
  return data_.size();
}

DataPipeProducer::DataSource::ReadResult StringDataSource::Read(
    uint64_t offset, base::span<char> buffer) {
  ReadResult result;
  // copy() throws for a position beyond the string, hence the check. It also stops at the end: 10
  // bytes read from offset 8 into a buffer of 4 give 2.
  if (offset < data_.size())
    result.bytes_read = data_.copy(buffer.data(), buffer.size(), offset);
  return result;
}

// A constructor cannot return a result, so a failure is kept in `error_`, which Read() returns
// before trying the file.
FileDataSource::FileDataSource(base::File file) : file_(std::move(file)) {
  if (!file_.IsValid()) {
    error_ = ConvertFileErrorToMojoResult(file_.error_details());
    return;
  }
  const int64_t length = file_.GetLength();
  if (length < 0) {
    error_ = ConvertFileErrorToMojoResult(base::File::GetLastFileError());
    return;
  }
  end_ = static_cast<uint64_t>(length);
}

FileDataSource::~FileDataSource() = default;

// static
MojoResult FileDataSource::ConvertFileErrorToMojoResult(
    base::File::Error error) {
  switch (error) {
    case base::File::FILE_OK:
      return MOJO_RESULT_OK;
    case base::File::FILE_ERROR_NOT_FOUND:
      return MOJO_RESULT_NOT_FOUND;
    case base::File::FILE_ERROR_SECURITY:
    case base::File::FILE_ERROR_ACCESS_DENIED:
      return MOJO_RESULT_PERMISSION_DENIED;
    case base::File::FILE_ERROR_TOO_MANY_OPENED:
    case base::File::FILE_ERROR_NO_MEMORY:
      return MOJO_RESULT_RESOURCE_EXHAUSTED;
    case base::File::FILE_ERROR_ABORT:
      return MOJO_RESULT_ABORTED;
    default:
      return MOJO_RESULT_UNKNOWN;
  }
}

// Positions are absolute in the file and clamped, so `start_` never exceeds `end_`. For 100 bytes,
// (20, 500) gives 20 to 100 and (60, 40) gives an empty range at 60. The limit is the current
// `end_`, so a second call cannot move the end further out.
void FileDataSource::SetRange(uint64_t start, uint64_t end) {
  const uint64_t size = end_;
  start_ = std::min(start, size);
  end_ = std::max(start_, std::min(end, size));
}

uint64_t FileDataSource::GetLength() const {
  return end_ - start_;
}

// `offset` counts from `start_`, not from the beginning of the file. With a range of 20 to 100,
// offset 70 and a buffer of 64, only 10 bytes are left, and they are read at position 90.
FileDataSource::ReadResult FileDataSource::Read(uint64_t offset,
                                                base::span<char> buffer) {
  ReadResult result;
  if (error_ != MOJO_RESULT_OK) {
    result.result = error_;
    return result;
  }
  if (offset >= GetLength())
    return result;
  // The last bound is there because base::File::Read() takes its size as an int.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(
      {buffer.size(), GetLength() - offset,
       static_cast<uint64_t>(std::numeric_limits<int>::max())}));
  const int read = file_.Read(static_cast<int64_t>(start_ + offset),
                              buffer.data(), static_cast<int>(want));
  // The last error has to be fetched straight after the failed call, before another one can
  // overwrite it.
  if (read < 0) {
    result.result =
        ConvertFileErrorToMojoResult(base::File::GetLastFileError());
    return result;
  }
  result.bytes_read = static_cast<size_t>(read);
  return result;
}

}  // namespace mojo

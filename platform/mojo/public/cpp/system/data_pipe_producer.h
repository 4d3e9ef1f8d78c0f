#ifndef MOJO_PUBLIC_CPP_SYSTEM_DATA_PIPE_PRODUCER_H_
#define MOJO_PUBLIC_CPP_SYSTEM_DATA_PIPE_PRODUCER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "base/containers/span.h"
#include "base/files/file.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "mojo/public/c/system/types.h"
#include "mojo/public/cpp/system/data_pipe.h"

namespace mojo {

// Streams a data source into a data pipe from the sequence it is made on,
// which may be a thread-pool sequence: reads happen there (they may
// block), the pipe is written without blocking, and while the consumer
// falls behind the wait for room happens on a shared watcher thread, so a
// slow or stuck reader never holds a pool thread.
class DataPipeProducer {
 public:
  class DataSource {
   public:
    struct ReadResult {
      size_t bytes_read = 0;
      MojoResult result = MOJO_RESULT_OK;
    };
    virtual ~DataSource() = default;
    // Bytes the source will give in all.
    virtual uint64_t GetLength() const = 0;
    // Up to `buffer.size()` bytes from `offset` (counted from the source's
    // start); fewer only at its end.
    virtual ReadResult Read(uint64_t offset, base::span<char> buffer) = 0;
    // For a source that holds its bytes in memory: those from `offset` to
    // its end, written into the pipe from where they are. Empty for the
    // others, which are read through Read().
    virtual base::span<const char> InPlace(uint64_t offset) { return {}; }
  };

  explicit DataPipeProducer(ScopedDataPipeProducerHandle producer);
  DataPipeProducer(const DataPipeProducer&) = delete;
  DataPipeProducer& operator=(const DataPipeProducer&) = delete;
  // Stops streaming: the callback does not run, and the pipe closes (at
  // once, or once the watcher thread has let go of it).
  ~DataPipeProducer();

  // MOJO_RESULT_OK once everything is in the pipe; the source's read error,
  // or MOJO_RESULT_FAILED_PRECONDITION when the consumer went first. Runs
  // on this sequence; the pipe is closed by then.
  using CompletionCallback = base::OnceCallback<void(MojoResult result)>;
  void Write(std::unique_ptr<DataSource> source, CompletionCallback callback);
  // Like Write(), but a chunk that went in whole leaves the pipe open for
  // the next chunk; the pipe closes with the producer (or a failed chunk).
  // One chunk at a time.
  void WriteChunk(std::unique_ptr<DataSource> source,
                  CompletionCallback callback);

 private:
  class Stream;

  ScopedDataPipeProducerHandle producer_;
  scoped_refptr<Stream> stream_;
  base::WeakPtrFactory<DataPipeProducer> weak_factory_{this};
};

// Bytes held in memory, as a data source.
class StringDataSource : public DataPipeProducer::DataSource {
 public:
  explicit StringDataSource(std::string data);
  ~StringDataSource() override;

  uint64_t GetLength() const override;
  ReadResult Read(uint64_t offset, base::span<char> buffer) override;

 private:
  const std::string data_;
};

// A file, or the range [start, end) of it, as a data source. Reads use the
// file's own position-independent reads, so one descriptor can serve
// several sources.
class FileDataSource : public DataPipeProducer::DataSource {
 public:
  explicit FileDataSource(base::File file);
  ~FileDataSource() override;

  static MojoResult ConvertFileErrorToMojoResult(base::File::Error error);

  // Limits the source to [start, end) of the file (end capped at its size).
  void SetRange(uint64_t start, uint64_t end);

  uint64_t GetLength() const override;
  ReadResult Read(uint64_t offset, base::span<char> buffer) override;

 private:
  base::File file_;
  MojoResult error_ = MOJO_RESULT_OK;
  uint64_t start_ = 0;
  uint64_t end_ = 0;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_DATA_PIPE_PRODUCER_H_

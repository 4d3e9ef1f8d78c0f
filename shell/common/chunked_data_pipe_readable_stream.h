#ifndef SHELL_COMMON_CHUNKED_DATA_PIPE_READABLE_STREAM_H_
#define SHELL_COMMON_CHUNKED_DATA_PIPE_READABLE_STREAM_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "gin/wrappable.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "mojo/public/cpp/system/simple_watcher.h"
#include "services/network/public/cpp/resource_request_body.h"
#include "services/network/public/mojom/chunked_data_pipe_getter.mojom.h"
#include "shell/common/gin_helper/promise.h"
#include "v8.h"

namespace kestrune {

// The "body" of a "stream" upload element: `read(buffer)` fills the view
// with the next bytes of the chunked element and resolves with their
// number, 0 at the end of the body.
class ChunkedDataPipeReadableStream
    : public gin::Wrappable<ChunkedDataPipeReadableStream> {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // `element_index` is the chunked element of `body` this stream reads.
  // Nothing is started until the first read.
  ChunkedDataPipeReadableStream(
      v8::Isolate* isolate,
      scoped_refptr<network::ResourceRequestBody> body,
      size_t element_index);
  ChunkedDataPipeReadableStream(const ChunkedDataPipeReadableStream&) = delete;
  ChunkedDataPipeReadableStream& operator=(
      const ChunkedDataPipeReadableStream&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

 private:
  ~ChunkedDataPipeReadableStream() override;

  v8::Local<v8::Promise> Read(v8::Local<v8::ArrayBufferView> buffer);
  // A byte count, net::ERR_IO_PENDING (the read waits) or another error.
  int ReadInternal(v8::Local<v8::ArrayBufferView> buffer);
  int Start();
  // Keeps `buffer` as the waiting read's.
  int WaitWith(v8::Local<v8::ArrayBufferView> buffer);
  // Stops watching and reading: the pipe, the getter, the waiting buffer.
  void Finish();
  void OnHandleReadable(MojoResult result);
  void OnDataPipeGetterClosed();
  void OnSizeReceived(int32_t result, uint64_t size);
  void OnReadCompleted(int result);
  bool IsSizeKnown() const { return size_known_; }

  v8::Isolate* const isolate_;
  int status_ = 0;
  scoped_refptr<network::ResourceRequestBody> body_;
  const size_t element_index_;
  // Set once this stream has taken its element's getter.
  bool started_ = false;
  mojo::Remote<network::mojom::ChunkedDataPipeGetter> getter_;
  mojo::ScopedDataPipeConsumerHandle pipe_;
  mojo::SimpleWatcher watcher_;
  uint64_t size_ = 0;
  bool size_known_ = false;
  uint64_t bytes_read_ = 0;
  bool is_eof_ = false;
  v8::Global<v8::ArrayBufferView> pending_buffer_;
  // The waiting read's promise (none when no read waits).
  std::optional<gin_helper::Promise<int>> pending_promise_;
  base::WeakPtrFactory<ChunkedDataPipeReadableStream> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_COMMON_CHUNKED_DATA_PIPE_READABLE_STREAM_H_

#ifndef MOJO_PUBLIC_CPP_SYSTEM_DATA_PIPE_H_
#define MOJO_PUBLIC_CPP_SYSTEM_DATA_PIPE_H_

#include <stdint.h>

#include "mojo/public/c/system/types.h"
#include "mojo/public/cpp/system/handle.h"

// Data pipes: a one-way byte stream between a producer and a consumer,
// backed by a non-blocking pipe(2). Nothing ever blocks: an operation that
// cannot proceed returns MOJO_RESULT_SHOULD_WAIT (watch the handle with a
// SimpleWatcher), one that never can again returns
// MOJO_RESULT_FAILED_PRECONDITION (the other end is closed).
//
// Both ends may be sent to another process. The element size and any
// two-phase state are local to the process that created the pipe; an end
// received from elsewhere works in single bytes.

namespace mojo {

class DataPipeProducerHandle : public Handle {
 public:
  DataPipeProducerHandle() = default;
  explicit DataPipeProducerHandle(MojoHandle value) : Handle(value) {}

  // Writes up to `*num_bytes` (a multiple of the element size) and stores the
  // number written there. With MOJO_WRITE_DATA_FLAG_ALL_OR_NONE either all is
  // written or nothing (MOJO_RESULT_OUT_OF_RANGE when it does not fit).
  // MOJO_RESULT_BUSY during a two-phase write.
  MojoResult WriteData(const void* elements,
                       uint32_t* num_bytes,
                       MojoWriteDataFlags flags) const;

  // Two-phase write: a buffer of `*buffer_num_bytes` to fill, committed by
  // EndWriteData() with the number of bytes actually written.
  MojoResult BeginWriteData(void** buffer,
                            uint32_t* buffer_num_bytes,
                            MojoBeginWriteDataFlags flags) const;
  MojoResult EndWriteData(uint32_t num_bytes_written) const;
};

class DataPipeConsumerHandle : public Handle {
 public:
  DataPipeConsumerHandle() = default;
  explicit DataPipeConsumerHandle(MojoHandle value) : Handle(value) {}

  // Reads up to `*num_bytes` and stores the number read there. Flags:
  // ALL_OR_NONE, DISCARD (drop instead of copying; `elements` may be null),
  // QUERY (only store the number of readable bytes), PEEK (copy without
  // consuming).
  MojoResult ReadData(void* elements,
                      uint32_t* num_bytes,
                      MojoReadDataFlags flags) const;

  // Two-phase read: a view of the readable bytes, consumed (in part) by
  // EndReadData().
  MojoResult BeginReadData(const void** buffer,
                           uint32_t* buffer_num_bytes,
                           MojoBeginReadDataFlags flags) const;
  MojoResult EndReadData(uint32_t num_bytes_read) const;
};

static_assert(sizeof(DataPipeProducerHandle) == sizeof(Handle));
static_assert(sizeof(DataPipeConsumerHandle) == sizeof(Handle));

using ScopedDataPipeProducerHandle = ScopedHandleBase<DataPipeProducerHandle>;
using ScopedDataPipeConsumerHandle = ScopedHandleBase<DataPipeConsumerHandle>;

// `options` may be null for the defaults (1-byte elements, the kernel's
// default capacity). MOJO_RESULT_INVALID_ARGUMENT for a zero element size or
// a capacity that is not a multiple of it; MOJO_RESULT_RESOURCE_EXHAUSTED
// when no pipe can be made. A capacity above the system's limit is clamped.
MojoResult CreateDataPipe(const MojoCreateDataPipeOptions* options,
                          ScopedDataPipeProducerHandle& producer,
                          ScopedDataPipeConsumerHandle& consumer);
MojoResult CreateDataPipe(uint32_t capacity_num_bytes,
                          ScopedDataPipeProducerHandle& producer,
                          ScopedDataPipeConsumerHandle& consumer);

class DataPipe {
 public:
  DataPipe();
  explicit DataPipe(uint32_t capacity_num_bytes);
  explicit DataPipe(const MojoCreateDataPipeOptions& options);
  DataPipe(const DataPipe&) = delete;
  DataPipe& operator=(const DataPipe&) = delete;
  ~DataPipe();

  ScopedDataPipeProducerHandle producer_handle;
  ScopedDataPipeConsumerHandle consumer_handle;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_DATA_PIPE_H_

#include "shell/common/chunked_data_pipe_readable_stream.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/sequenced_task_runner.h"
#include "gin/object_template_builder.h"
#include "net/base/net_errors.h"

namespace kestrune {

namespace {

// The message of a read made while another one waits.
constexpr char kReadPendingMessage[] =
    "Another read of this stream is still pending";

}  // namespace

gin::WrapperInfo ChunkedDataPipeReadableStream::kWrapperInfo = {
    gin::kEmbedderNativeGin};

ChunkedDataPipeReadableStream::ChunkedDataPipeReadableStream(
    v8::Isolate* isolate,
    scoped_refptr<network::ResourceRequestBody> body,
    size_t element_index)
    : isolate_(isolate),
      body_(std::move(body)),
      element_index_(element_index),
      watcher_(
          FROM_HERE_WITH_EXPLICIT_FUNCTION("ChunkedDataPipeReadableStream"),
          mojo::SimpleWatcher::ArmingPolicy::MANUAL,
          base::SequencedTaskRunner::GetCurrentDefault()) {}

ChunkedDataPipeReadableStream::~ChunkedDataPipeReadableStream() {
  // A waiting read's promise is dropped unsettled: nobody holds the stream
  // any more to read on.
  pending_promise_.reset();
  pending_buffer_.Reset();
  watcher_.Cancel();
  pipe_.reset();
  getter_.reset();
}

gin::ObjectTemplateBuilder
ChunkedDataPipeReadableStream::GetObjectTemplateBuilder(v8::Isolate* isolate) {
  return gin::Wrappable<
             ChunkedDataPipeReadableStream>::GetObjectTemplateBuilder(isolate)
      .SetMethod("read", &ChunkedDataPipeReadableStream::Read);
}

const char* ChunkedDataPipeReadableStream::GetTypeName() {
  return "ChunkedDataPipeReadableStream";
}

v8::Local<v8::Promise> ChunkedDataPipeReadableStream::Read(
    v8::Local<v8::ArrayBufferView> buffer) {
  gin_helper::Promise<int> promise(isolate_);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  // One read at a time: a second one would leave the first unsettled for
  // ever, so it is the second that fails.
  if (pending_promise_) {
    promise.RejectWithErrorMessage(kReadPendingMessage);
    return handle;
  }
  int rv = ReadInternal(buffer);
  if (rv == net::ERR_IO_PENDING)
    pending_promise_.emplace(std::move(promise));
  else if (rv < 0)
    promise.RejectWithErrorMessage(net::ErrorToString(rv));
  else
    promise.Resolve(rv);
  return handle;
}

int ChunkedDataPipeReadableStream::WaitWith(
    v8::Local<v8::ArrayBufferView> buffer) {
  pending_buffer_.Reset(isolate_, buffer);
  return net::ERR_IO_PENDING;
}

int ChunkedDataPipeReadableStream::ReadInternal(
    v8::Local<v8::ArrayBufferView> buffer) {
  if (!pipe_.is_valid()) {
    if (!started_) {
      status_ = Start();
    } else {
      // Never started twice: the pipe closed early and the outcome rests
      // on the size.
      if (status_ != net::OK)
        return status_;
      if (IsSizeKnown()) {
        // The size has come and will not come again: the body is either
        // complete or ended short.
        if (bytes_read_ == size_)
          return 0;
        status_ = net::ERR_FAILED;
        return status_;
      }
      return WaitWith(buffer);
    }
  }
  if (status_ != net::OK)
    return status_;
  if (IsSizeKnown() && bytes_read_ == size_) {
    is_eof_ = true;
    return 0;
  }
  if (!watcher_.IsWatching()) {
    watcher_.Watch(
        pipe_.get(),
        MOJO_HANDLE_SIGNAL_READABLE | MOJO_HANDLE_SIGNAL_PEER_CLOSED,
        base::BindRepeating(&ChunkedDataPipeReadableStream::OnHandleReadable,
                            base::Unretained(this)));
  }

  uint64_t capacity = std::min<uint64_t>(buffer->ByteLength(), UINT32_MAX);
  if (IsSizeKnown())
    capacity = std::min(capacity, size_ - bytes_read_);
  uint32_t num_bytes = static_cast<uint32_t>(capacity);
  std::shared_ptr<v8::BackingStore> store = buffer->Buffer()->GetBackingStore();
  // An empty (or detached) view can take no bytes; answering 0 would read
  // as the end of the body.
  if (num_bytes == 0 || !store->Data())
    return net::ERR_INVALID_ARGUMENT;
  char* data = static_cast<char*>(store->Data()) + buffer->ByteOffset();
  MojoResult result =
      pipe_->ReadData(data, &num_bytes, MOJO_READ_DATA_FLAG_NONE);
  if (result == MOJO_RESULT_SHOULD_WAIT) {
    watcher_.ArmOrNotify();
    return WaitWith(buffer);
  }
  if (result == MOJO_RESULT_OK) {
    bytes_read_ += num_bytes;
    if (IsSizeKnown() && bytes_read_ == size_)
      is_eof_ = true;
    return static_cast<int>(num_bytes);
  }
  // The producer is gone (or the pipe broke).
  if (IsSizeKnown())
    return net::ERR_FAILED;
  watcher_.Cancel();
  pipe_.reset();
  return WaitWith(buffer);
}

int ChunkedDataPipeReadableStream::Start() {
  started_ = true;
  std::vector<network::DataElement>& elements = *body_->elements_mutable();
  // Another stream over the same body may have taken the element already.
  if (element_index_ >= elements.size() ||
      elements[element_index_].type() !=
          network::DataElement::Tag::kChunkedDataPipe) {
    return net::ERR_FAILED;
  }
  mojo::PendingRemote<network::mojom::ChunkedDataPipeGetter> pending =
      elements[element_index_]
          .As<network::DataElementChunkedDataPipe>()
          .ReleaseChunkedDataPipeGetter();
  // The body now shows an empty bytes element in its place.
  elements[element_index_] = network::DataElement(network::DataElementBytes());
  if (!pending.is_valid())
    return net::ERR_FAILED;
  getter_.Bind(std::move(pending));
  getter_.set_disconnect_handler(
      base::BindOnce(&ChunkedDataPipeReadableStream::OnDataPipeGetterClosed,
                     weak_factory_.GetWeakPtr()));
  getter_->GetSize(
      base::BindOnce(&ChunkedDataPipeReadableStream::OnSizeReceived,
                     weak_factory_.GetWeakPtr()));
  mojo::ScopedDataPipeProducerHandle producer;
  mojo::ScopedDataPipeConsumerHandle consumer;
  if (mojo::CreateDataPipe(nullptr, producer, consumer) != MOJO_RESULT_OK)
    return net::ERR_INSUFFICIENT_RESOURCES;
  getter_->StartReading(std::move(producer));
  pipe_ = std::move(consumer);
  return net::OK;
}

void ChunkedDataPipeReadableStream::Finish() {
  watcher_.Cancel();
  pipe_.reset();
  pending_buffer_.Reset();
  getter_.reset();
}

void ChunkedDataPipeReadableStream::OnHandleReadable(MojoResult result) {
  if (pending_buffer_.IsEmpty())
    return;
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::ArrayBufferView> buffer = pending_buffer_.Get(isolate_);
  pending_buffer_.Reset();
  int rv = ReadInternal(buffer);
  if (rv != net::ERR_IO_PENDING)
    OnReadCompleted(rv);
}

void ChunkedDataPipeReadableStream::OnDataPipeGetterClosed() {
  if (status_ != net::OK || IsSizeKnown())
    return;
  status_ = net::ERR_FAILED;
  if (!pending_buffer_.IsEmpty()) {
    Finish();
    OnReadCompleted(status_);
  }
}

void ChunkedDataPipeReadableStream::OnSizeReceived(int32_t result,
                                                   uint64_t size) {
  // The getter is another party: a "pending" or positive status from it
  // would leave the read waiting for an answer that never comes.
  if (result == net::ERR_IO_PENDING || result > 0)
    result = net::ERR_FAILED;
  status_ = result;
  const bool waiting = !pending_buffer_.IsEmpty();
  if (result == net::OK) {
    size_ = size;
    size_known_ = true;
    if (size_ == bytes_read_) {
      if (waiting)
        is_eof_ = true;
    } else if (size_ < bytes_read_ || (waiting && !pipe_.is_valid())) {
      status_ = net::ERR_FAILED;
    }
  }
  if (!waiting || (status_ == net::OK && !is_eof_))
    return;
  Finish();
  OnReadCompleted(status_);
}

void ChunkedDataPipeReadableStream::OnReadCompleted(int result) {
  // Settling runs the application's reactions, which may read again.
  if (!pending_promise_)
    return;
  gin_helper::Promise<int> promise = std::move(*pending_promise_);
  pending_promise_.reset();
  if (result >= 0)
    promise.Resolve(result);
  else
    promise.RejectWithErrorMessage(net::ErrorToString(result));
}

}  // namespace kestrune

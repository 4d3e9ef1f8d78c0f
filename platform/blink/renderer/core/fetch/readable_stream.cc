/*
 * Hands a body's bytes to script piece by piece. Taking a reader locks the stream and the body,
 * Read then drains what the body has received, and Cancel stops the load. The stream holds a
 * reference to its owner, and the body points back at the stream without owning it.
 */
#include "blink/renderer/core/fetch/readable_stream.h"

#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/fetch/response.h"

namespace blink {

scoped_refptr<ReadableStream> ReadableStream::Create(scoped_refptr<ScriptWrappable> owner,
                                                     FetchBody* body) {
  return scoped_refptr<ReadableStream>(new ReadableStream(std::move(owner), body));
}

ReadableStream::ReadableStream(scoped_refptr<ScriptWrappable> owner, FetchBody* body)
    : owner_(std::move(owner)), body_(body) {
  body_->stream = this;
}

ReadableStream::~ReadableStream() {
  // Runs before owner_ is released, so body_ can still be written to here.
  body_->stream = nullptr;
}

void ReadableStream::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(owner_.get());
}

scoped_refptr<ReadableStreamDefaultReader> ReadableStream::getReader(ExceptionState& es) {
  if (locked_) {
    es.ThrowTypeError("ReadableStreamDefaultReader constructor can only accept readable streams that are not yet locked to a reader");
    return nullptr;
  }
  locked_ = true;
  body_->Lock();
  return scoped_refptr<ReadableStreamDefaultReader>(new ReadableStreamDefaultReader(this));
}

ReadableStream::ReadResult ReadableStream::Read(std::string* chunk) {
  if (done_)
    return ReadResult::kEnd;
  body_->MarkUsed();
  *chunk = body_->TakeReceived();
  // Received bytes go out before the load's state is looked at, so the last piece is not lost when
  // the load has already ended. An empty chunk therefore means pending, end or error.
  if (!chunk->empty())
    return ReadResult::kChunk;
  if (body_->IsLoading())
    return ReadResult::kPending;
  done_ = true;
  return body_->net_error() == 0 ? ReadResult::kEnd : ReadResult::kError;
}

void ReadableStream::Cancel() {
  done_ = true;
  body_->MarkUsed();
  body_->CancelLoad();
}

void ReadableStreamDefaultReader::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(stream_.get());
}

void ReadableStreamDefaultReader::releaseLock() {
  stream_->Unlock();
}

}  // namespace blink

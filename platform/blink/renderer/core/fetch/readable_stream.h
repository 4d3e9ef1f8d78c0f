#ifndef BLINK_RENDERER_CORE_FETCH_READABLE_STREAM_H_
#define BLINK_RENDERER_CORE_FETCH_READABLE_STREAM_H_

#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class ExceptionState;
class FetchBody;
class ReadableStreamDefaultReader;

// The body of a request or a response as a stream: a whole body comes as
// one chunk, a body still arriving as the pieces its load hands over, then
// the end. Reading it uses the body up.
class ReadableStream final : public ScriptWrappable {
 public:
  // `owner` is the object whose `body` this is.
  static scoped_refptr<ReadableStream> Create(scoped_refptr<ScriptWrappable> owner,
                                              FetchBody* body);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  bool locked() const { return locked_; }
  scoped_refptr<ReadableStreamDefaultReader> getReader(ExceptionState& es);
  enum class ReadResult { kChunk, kEnd, kPending, kError };
  // The next chunk; kPending when the body is still arriving and nothing
  // new has come (its body's observer tells when to ask again).
  ReadResult Read(std::string* chunk);
  FetchBody* body() const { return body_; }
  void Cancel();
  void Unlock() { locked_ = false; }

 private:
  ReadableStream(scoped_refptr<ScriptWrappable> owner, FetchBody* body);
  ~ReadableStream() override;
  scoped_refptr<ScriptWrappable> owner_;
  FetchBody* body_;
  bool locked_ = false;
  bool done_ = false;
};

class ReadableStreamDefaultReader final : public ScriptWrappable {
 public:
  explicit ReadableStreamDefaultReader(scoped_refptr<ReadableStream> stream)
      : stream_(std::move(stream)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  ReadableStream* stream() const { return stream_.get(); }
  void releaseLock();

 private:
  scoped_refptr<ReadableStream> stream_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FETCH_READABLE_STREAM_H_

#ifndef BLINK_RENDERER_CORE_STREAMS_STREAMS_BINDINGS_H_
#define BLINK_RENDERER_CORE_STREAMS_STREAMS_BINDINGS_H_

#include "v8.h"

namespace blink {

// Gives `context` the stream classes (ReadableStream, WritableStream,
// TransformStream, the queuing strategies, CompressionStream,
// DecompressionStream, TextEncoderStream and TextDecoderStream), made on
// first use. Bodies of requests and
// responses read through them.
void InstallStreams(v8::Local<v8::Context> context);
// The stream of `context` that reads `body_stream` (the native stream of a
// request's or response's body); the same one each time. `body_stream`
// itself when the context has no stream classes.
v8::Local<v8::Value> WrapBodyStream(v8::Local<v8::Context> context,
                                    v8::Local<v8::Value> body_stream);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_STREAMS_STREAMS_BINDINGS_H_

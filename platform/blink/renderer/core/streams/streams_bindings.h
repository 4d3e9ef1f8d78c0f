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
// The stream classes of `context` as the engine made them (whatever the
// page did to its globals since).
v8::MaybeLocal<v8::Object> StreamsExports(v8::Local<v8::Context> context);
v8::Local<v8::Value> WrapBodyStream(v8::Local<v8::Context> context,
                                    v8::Local<v8::Value> body_stream);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_STREAMS_STREAMS_BINDINGS_H_

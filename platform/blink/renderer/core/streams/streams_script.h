#ifndef BLINK_RENDERER_CORE_STREAMS_STREAMS_SCRIPT_H_
#define BLINK_RENDERER_CORE_STREAMS_STREAMS_SCRIPT_H_

namespace blink {

// A function expression (native, global) returning the stream classes.
extern const char kStreamsScript[];

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_STREAMS_STREAMS_SCRIPT_H_

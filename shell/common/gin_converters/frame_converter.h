#ifndef SHELL_COMMON_GIN_CONVERTERS_FRAME_CONVERTER_H_
#define SHELL_COMMON_GIN_CONVERTERS_FRAME_CONVERTER_H_

#include "gin/converter.h"
#include "v8.h"

namespace content {
class RenderFrameHost;
}

namespace kestrune {

// The frame's WebFrameMain; null for no frame.
v8::Local<v8::Value> ConvertRenderFrameHostToJS(
    v8::Isolate* isolate,
    content::RenderFrameHost* frame);
// A WebFrameMain, to its frame (null when the frame is gone).
bool ConvertWebFrameMainFromJS(v8::Isolate* isolate,
                               v8::Local<v8::Value> value,
                               content::RenderFrameHost** out);

// An object naming the frame by (process id, routing id) in its two
// internal fields, which does not keep the frame alive; null for no frame.
v8::Local<v8::Value> CreateFrameTokenObject(v8::Isolate* isolate,
                                            content::RenderFrameHost* frame);
// The live frame a token object names; false for anything else and for a
// frame that is gone.
bool FrameTokenObjectToFrameHost(v8::Isolate* isolate,
                                 v8::Local<v8::Value> value,
                                 content::RenderFrameHost** out);

}  // namespace kestrune

namespace gin {

template <>
struct Converter<content::RenderFrameHost*> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   content::RenderFrameHost* val) {
    return kestrune::ConvertRenderFrameHostToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     content::RenderFrameHost** out) {
    return kestrune::ConvertWebFrameMainFromJS(isolate, val, out);
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_CONVERTERS_FRAME_CONVERTER_H_

#ifndef BLINK_RENDERER_BINDINGS_CORE_WINDOW_PROXY_H_
#define BLINK_RENDERER_BINDINGS_CORE_WINDOW_PROXY_H_

#include "v8.h"

namespace blink {

class DOMWrapperWorld;
class LocalDOMWindow;

// Makes and binds the context of a window in one world: the global object
// is an instance of the Window interface, and the global proxy is the
// world's wrapper of the window (window === self === globalThis).
class WindowProxy {
 public:
  static v8::Local<v8::Context> CreateContext(v8::Isolate* isolate,
                                              LocalDOMWindow* window,
                                              DOMWrapperWorld* world);
  static void BindGlobal(v8::Isolate* isolate, v8::Local<v8::Context> context,
                         LocalDOMWindow* window, DOMWrapperWorld* world);
  static void DisposeContext(v8::Isolate* isolate,
                             v8::Local<v8::Context> context);
};

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_WINDOW_PROXY_H_

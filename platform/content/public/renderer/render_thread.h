#ifndef CONTENT_PUBLIC_RENDERER_RENDER_THREAD_H_
#define CONTENT_PUBLIC_RENDERER_RENDER_THREAD_H_

#include "mojo/public/cpp/bindings/generic_pending_receiver.h"
#include "v8.h"

namespace content {

// The renderer process's main thread: where the page engine, the frames
// and the channel to the browser live.
class RenderThread {
 public:
  // Null outside a renderer process.
  static RenderThread* Get();

  // Makes running out of memory in `isolate` (its script heap, or memory
  // the engine needs beyond the renderer's array-buffer limit) end the
  // renderer with the status the browser reports as out of memory. Set when
  // the renderer's isolate is made; setting an isolate up for Node replaces
  // it, so whoever does that sets it again.
  static void SetOutOfMemoryHandler(v8::Isolate* isolate);

  // Sends a receiver of a process-wide interface to the browser, which hands
  // it to its browser client.
  virtual void BindHostReceiver(mojo::GenericPendingReceiver receiver) = 0;
  virtual v8::Isolate* GetIsolate() = 0;

 protected:
  virtual ~RenderThread() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_RENDERER_RENDER_THREAD_H_

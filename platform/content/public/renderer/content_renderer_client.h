#ifndef CONTENT_PUBLIC_RENDERER_CONTENT_RENDERER_CLIENT_H_
#define CONTENT_PUBLIC_RENDERER_CONTENT_RENDERER_CLIENT_H_

#include <string>

#include "v8.h"

namespace mojo {
class BinderMap;
}

namespace content {

class RenderFrame;

// The embedder's hooks in a renderer process. Every hook has a default.
class ContentRendererClient {
 public:
  ContentRendererClient();
  ContentRendererClient(const ContentRendererClient&) = delete;
  ContentRendererClient& operator=(const ContentRendererClient&) = delete;
  virtual ~ContentRendererClient();

  // Once, when the render thread is set up (the page engine and the
  // channel exist; no frame yet).
  virtual void RenderThreadStarted();
  // Process-wide interfaces the browser may bind in this renderer.
  virtual void ExposeInterfacesToBrowser(mojo::BinderMap* binders);
  // Each frame as it is made, before it has a document of its own.
  virtual void RenderFrameCreated(RenderFrame* render_frame);
  // A document's start (before its markup), its end (parsed), and idle
  // (loaded).
  virtual void RunScriptsAtDocumentStart(RenderFrame* render_frame);
  virtual void RunScriptsAtDocumentEnd(RenderFrame* render_frame);
  virtual void RunScriptsAtDocumentIdle(RenderFrame* render_frame);
  // On a dedicated worker's own thread: its context is made and its script
  // is about to run; its context is about to go.
  virtual void WorkerScriptReadyForEvaluationOnWorkerThread(
      v8::Local<v8::Context> context);
  virtual void WillDestroyWorkerContextOnWorkerThread(
      v8::Local<v8::Context> context);
};

}  // namespace content

#endif  // CONTENT_PUBLIC_RENDERER_CONTENT_RENDERER_CLIENT_H_

#ifndef SHELL_RENDERER_RENDERER_CLIENT_BASE_H_
#define SHELL_RENDERER_RENDERER_CLIENT_BASE_H_

#include <cstdint>
#include <string>

#include "content/public/renderer/content_renderer_client.h"
#include "v8.h"

namespace blink {
class WebLocalFrame;
}

namespace content {
class RenderFrame;
}

namespace kestrune {

// What both renderer clients share, everything that does not depend on
// Node: the application's schemes, context ids, the per-frame objects, and
// which frames and worlds get the framework's script environment. One per
// renderer process.
class BaseRendererClient : public content::ContentRendererClient {
 public:
  // The process's client, or null.
  static BaseRendererClient* Get();

  // Registers the schemes of the process's list switches.
  BaseRendererClient();
  BaseRendererClient(const BaseRendererClient&) = delete;
  BaseRendererClient& operator=(const BaseRendererClient&) = delete;
  ~BaseRendererClient() override;

  // content::ContentRendererClient:
  void RenderThreadStarted() override;
  void RenderFrameCreated(content::RenderFrame* render_frame) override;
  // The extensions layer's content scripts at the document's three points.
  void RunScriptsAtDocumentStart(content::RenderFrame* render_frame) override;
  void RunScriptsAtDocumentEnd(content::RenderFrame* render_frame) override;
  void RunScriptsAtDocumentIdle(content::RenderFrame* render_frame) override;
  // Extension bindings in extensions' background service workers.
  void WorkerScriptReadyForEvaluationOnWorkerThread(
      v8::Local<v8::Context> context) override;
  void WillDestroyWorkerContextOnWorkerThread(
      v8::Local<v8::Context> context) override;

  // A script context of a frame the frame set-up observer lets through.
  virtual void DidCreateScriptContext(v8::Local<v8::Context> context,
                                      content::RenderFrame* render_frame) = 0;
  virtual void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                        content::RenderFrame* render_frame) = 0;
  // Makes sure the frame's main world has a context, script or not.
  virtual void DidClearWindowObject(content::RenderFrame* render_frame);
  // In a context-isolated main world: runs the isolated-world bundle for
  // pages that use <webview>.
  virtual void SetupMainWorldOverrides(v8::Local<v8::Context> context,
                                       content::RenderFrame* render_frame);

  // The context that receives the frame's messages and events: the
  // isolated world's with context isolation, else the main world's.
  static v8::Local<v8::Context> GetContext(blink::WebLocalFrame* frame,
                                           v8::Isolate* isolate);
  // Whether `context` of the frame gets the framework's environment and
  // preload scripts.
  bool ShouldLoadPreload(v8::Local<v8::Context> context,
                         content::RenderFrame* render_frame) const;
  // Whether the frame shows the guest of a <webview> of its embedder.
  bool IsWebViewFrame(v8::Local<v8::Context> context,
                      content::RenderFrame* render_frame) const;
  // Gives a new context its id ("<renderer client id>-<n>") and frame facts
  // on its `process` object.
  void BindProcess(v8::Isolate* isolate,
                   v8::Local<v8::Object> process,
                   content::RenderFrame* render_frame);

  const std::string& renderer_client_id() const { return renderer_client_id_; }

 private:
  std::string renderer_client_id_;
  int64_t next_context_id_ = 0;
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_RENDERER_CLIENT_BASE_H_

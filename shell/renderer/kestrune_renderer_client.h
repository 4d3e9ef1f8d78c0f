#ifndef SHELL_RENDERER_KESTRUNE_RENDERER_CLIENT_H_
#define SHELL_RENDERER_KESTRUNE_RENDERER_CLIENT_H_

#include <map>
#include <memory>
#include <set>

#include "shell/common/node_bindings.h"
#include "shell/renderer/renderer_client_base.h"

namespace kestrune {

class KestruneBindings;

// The client of a renderer that runs Node in its pages (the sandbox off):
// every context the frame set-up observer lets through gets a Node
// environment of its own whose main script is the renderer bundle, and the
// frame's document waits until that bundle says the application's code is
// in. All environments share the process's one libuv loop.
class NodeRendererClient : public BaseRendererClient {
 public:
  NodeRendererClient();
  NodeRendererClient(const NodeRendererClient&) = delete;
  NodeRendererClient& operator=(const NodeRendererClient&) = delete;
  ~NodeRendererClient() override;

  // content::ContentRendererClient:
  void RenderFrameCreated(content::RenderFrame* render_frame) override;
  void RunScriptsAtDocumentStart(content::RenderFrame* render_frame) override;
  void RunScriptsAtDocumentEnd(content::RenderFrame* render_frame) override;
  // Node in dedicated workers, with "node-integration-in-worker".
  void WorkerScriptReadyForEvaluationOnWorkerThread(
      v8::Local<v8::Context> context) override;
  void WillDestroyWorkerContextOnWorkerThread(
      v8::Local<v8::Context> context) override;

  // BaseRendererClient:
  void DidCreateScriptContext(v8::Local<v8::Context> context,
                              content::RenderFrame* render_frame) override;
  void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                content::RenderFrame* render_frame) override;

  // The environment of the frame's current context, or null.
  node::Environment* GetEnvironment(content::RenderFrame* render_frame) const;

 private:
  struct Environment {
    NodeBindings::EnvironmentHandle handle;
    // Kept here: the bundle may take `process` off the page's global.
    v8::Global<v8::Object> process;
  };

  // process.emit(name) in the frame's environment, when it has one.
  void EmitProcessEvent(content::RenderFrame* render_frame, const char* name);

  bool node_integration_initialized_ = false;
  std::unique_ptr<NodeBindings> node_bindings_;
  std::unique_ptr<KestruneBindings> kestrune_bindings_;
  std::map<node::Environment*, Environment> environments_;
  std::set<content::RenderFrame*> injected_frames_;
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_KESTRUNE_RENDERER_CLIENT_H_

#ifndef SHELL_RENDERER_KESTRUNE_SANDBOXED_RENDERER_CLIENT_H_
#define SHELL_RENDERER_KESTRUNE_SANDBOXED_RENDERER_CLIENT_H_

#include <memory>
#include <set>

#include "shell/renderer/renderer_client_base.h"

namespace base {
class ProcessMetrics;
}

namespace kestrune {

// The client of a sandboxed renderer: instead of Node, each context that
// gets the framework's environment gets a binding object (native binding
// modules, preload compilation, a small `process`) handed to the sandbox
// bundle, which runs the preload scripts.
class SandboxedRendererClient : public BaseRendererClient {
 public:
  SandboxedRendererClient();
  SandboxedRendererClient(const SandboxedRendererClient&) = delete;
  SandboxedRendererClient& operator=(const SandboxedRendererClient&) = delete;
  ~SandboxedRendererClient() override;

  // content::ContentRendererClient:
  void RenderThreadStarted() override;
  void RenderFrameCreated(content::RenderFrame* render_frame) override;
  void RunScriptsAtDocumentStart(content::RenderFrame* render_frame) override;
  void RunScriptsAtDocumentEnd(content::RenderFrame* render_frame) override;

  // BaseRendererClient:
  void DidCreateScriptContext(v8::Local<v8::Context> context,
                              content::RenderFrame* render_frame) override;
  void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                content::RenderFrame* render_frame) override;

  // Fills the binding object the sandbox bundle is called with.
  void InitializeBindings(v8::Local<v8::Object> binding,
                          v8::Local<v8::Context> context,
                          content::RenderFrame* render_frame);

 private:
  void EmitProcessEvent(content::RenderFrame* render_frame, const char* name);

  std::unique_ptr<base::ProcessMetrics> metrics_;
  std::set<content::RenderFrame*> injected_frames_;
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_KESTRUNE_SANDBOXED_RENDERER_CLIENT_H_

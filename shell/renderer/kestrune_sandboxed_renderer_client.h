#ifndef SHELL_RENDERER_KESTRUNE_SANDBOXED_RENDERER_CLIENT_H_
#define SHELL_RENDERER_KESTRUNE_SANDBOXED_RENDERER_CLIENT_H_

#include "shell/renderer/renderer_client_base.h"

namespace kestrune {

// The client of a sandboxed renderer: its pages get the framework's
// binding object instead of Node.
// The script environment of its contexts is not built yet: contexts the
// frame set-up observer lets through get none so far.
class SandboxedRendererClient : public BaseRendererClient {
 public:
  SandboxedRendererClient();
  SandboxedRendererClient(const SandboxedRendererClient&) = delete;
  SandboxedRendererClient& operator=(const SandboxedRendererClient&) = delete;
  ~SandboxedRendererClient() override;

  // content::ContentRendererClient:
  void RenderFrameCreated(content::RenderFrame* render_frame) override;

  // BaseRendererClient:
  void DidCreateScriptContext(v8::Local<v8::Context> context,
                              content::RenderFrame* render_frame) override;
  void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                content::RenderFrame* render_frame) override;
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_KESTRUNE_SANDBOXED_RENDERER_CLIENT_H_

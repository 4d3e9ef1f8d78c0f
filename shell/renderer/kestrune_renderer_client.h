#ifndef SHELL_RENDERER_KESTRUNE_RENDERER_CLIENT_H_
#define SHELL_RENDERER_KESTRUNE_RENDERER_CLIENT_H_

#include "shell/renderer/renderer_client_base.h"

namespace kestrune {

// The client of a renderer that runs Node in its pages (the sandbox off).
// The script environment of its contexts is not built yet: contexts the
// frame set-up observer lets through get none so far.
class NodeRendererClient : public BaseRendererClient {
 public:
  NodeRendererClient();
  NodeRendererClient(const NodeRendererClient&) = delete;
  NodeRendererClient& operator=(const NodeRendererClient&) = delete;
  ~NodeRendererClient() override;

  // content::ContentRendererClient:
  void RenderFrameCreated(content::RenderFrame* render_frame) override;

  // BaseRendererClient:
  void DidCreateScriptContext(v8::Local<v8::Context> context,
                              content::RenderFrame* render_frame) override;
  void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                content::RenderFrame* render_frame) override;
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_KESTRUNE_RENDERER_CLIENT_H_

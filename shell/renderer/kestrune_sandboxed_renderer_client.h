#ifndef SHELL_RENDERER_KESTRUNE_SANDBOXED_RENDERER_CLIENT_H_
#define SHELL_RENDERER_KESTRUNE_SANDBOXED_RENDERER_CLIENT_H_

#include "content/public/renderer/content_renderer_client.h"

namespace kestrune {

// The client of a sandboxed renderer: no Node environment, only the sandbox
// bundle. Its behaviour arrives with the renderer process.
class SandboxedRendererClient : public content::ContentRendererClient {
 public:
  SandboxedRendererClient();
  SandboxedRendererClient(const SandboxedRendererClient&) = delete;
  SandboxedRendererClient& operator=(const SandboxedRendererClient&) = delete;
  ~SandboxedRendererClient() override;
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_KESTRUNE_SANDBOXED_RENDERER_CLIENT_H_

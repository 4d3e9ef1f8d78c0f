#ifndef SHELL_RENDERER_KESTRUNE_RENDERER_CLIENT_H_
#define SHELL_RENDERER_KESTRUNE_RENDERER_CLIENT_H_

#include "content/public/renderer/content_renderer_client.h"

namespace kestrune {

// The client of a renderer that runs Node in its pages (the sandbox off).
// Its Node environments arrive with the renderer process.
class NodeRendererClient : public content::ContentRendererClient {
 public:
  NodeRendererClient();
  NodeRendererClient(const NodeRendererClient&) = delete;
  NodeRendererClient& operator=(const NodeRendererClient&) = delete;
  ~NodeRendererClient() override;
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_KESTRUNE_RENDERER_CLIENT_H_

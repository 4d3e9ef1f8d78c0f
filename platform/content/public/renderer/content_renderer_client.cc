#include "content/public/renderer/content_renderer_client.h"

namespace content {

ContentRendererClient::ContentRendererClient() = default;
ContentRendererClient::~ContentRendererClient() = default;

}  // namespace content

#include "shell/renderer/kestrune_renderer_client.h"

namespace kestrune {

NodeRendererClient::NodeRendererClient() = default;
NodeRendererClient::~NodeRendererClient() = default;

}  // namespace kestrune

#include "shell/renderer/kestrune_sandboxed_renderer_client.h"

namespace kestrune {

SandboxedRendererClient::SandboxedRendererClient() = default;
SandboxedRendererClient::~SandboxedRendererClient() = default;

}  // namespace kestrune

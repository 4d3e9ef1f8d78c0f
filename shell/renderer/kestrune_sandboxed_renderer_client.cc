#include "shell/renderer/kestrune_sandboxed_renderer_client.h"

#include "shell/renderer/frame_setup_observer.h"

namespace kestrune {

SandboxedRendererClient::SandboxedRendererClient() = default;
SandboxedRendererClient::~SandboxedRendererClient() = default;

void SandboxedRendererClient::RenderFrameCreated(content::RenderFrame* render_frame) {
  // First, so that it sees the frame's contexts before the base's objects.
  new FrameSetupObserver(render_frame, this);
  BaseRendererClient::RenderFrameCreated(render_frame);
}

void SandboxedRendererClient::DidCreateScriptContext(v8::Local<v8::Context> context,
                                  content::RenderFrame* render_frame) {}

void SandboxedRendererClient::WillReleaseScriptContext(v8::Local<v8::Context> context,
                                    content::RenderFrame* render_frame) {}

}  // namespace kestrune

#include "shell/renderer/kestrune_renderer_client.h"

#include "shell/renderer/frame_setup_observer.h"

namespace kestrune {

NodeRendererClient::NodeRendererClient() = default;
NodeRendererClient::~NodeRendererClient() = default;

void NodeRendererClient::RenderFrameCreated(content::RenderFrame* render_frame) {
  // First, so that it sees the frame's contexts before the base's objects.
  new FrameSetupObserver(render_frame, this);
  BaseRendererClient::RenderFrameCreated(render_frame);
}

void NodeRendererClient::DidCreateScriptContext(v8::Local<v8::Context> context,
                                  content::RenderFrame* render_frame) {}

void NodeRendererClient::WillReleaseScriptContext(v8::Local<v8::Context> context,
                                    content::RenderFrame* render_frame) {}

}  // namespace kestrune

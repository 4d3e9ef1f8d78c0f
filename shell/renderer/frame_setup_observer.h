#ifndef SHELL_RENDERER_FRAME_SETUP_OBSERVER_H_
#define SHELL_RENDERER_FRAME_SETUP_OBSERVER_H_

#include "content/public/renderer/render_frame_observer.h"

namespace kestrune {

class BaseRendererClient;

// Decides, for each script context of its frame, whether the renderer
// client sets it up; makes the isolated world with context isolation; holds
// the set-up of a window opened by script until its real page loads; and
// tells the browser of the frame's first visually non-empty layout. Owned
// by its frame.
class FrameSetupObserver : public content::RenderFrameObserver {
 public:
  FrameSetupObserver(content::RenderFrame* render_frame,
                     BaseRendererClient* renderer_client);
  FrameSetupObserver(const FrameSetupObserver&) = delete;
  FrameSetupObserver& operator=(const FrameSetupObserver&) = delete;
  ~FrameSetupObserver() override;

  // Whether the renderer client hears of contexts of `world_id` here.
  bool ShouldNotifyClient(int world_id) const;

  // content::RenderFrameObserver:
  void OnDestruct() override;
  void DidInstallConditionalFeatures(v8::Local<v8::Context> context,
                                     int32_t world_id) override;
  void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                int32_t world_id) override;
  void DidClearWindowObject() override;
  void DidMeaningfulLayout(blink::WebMeaningfulLayout layout_type) override;
  void DraggableRegionsChanged() override;

 private:
  void CreateIsolatedWorldContext();
  bool IsMainFrameOrSubFramesIntegrated() const;

  BaseRendererClient* const renderer_client_;
  bool delayed_initialization_ = false;
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_FRAME_SETUP_OBSERVER_H_

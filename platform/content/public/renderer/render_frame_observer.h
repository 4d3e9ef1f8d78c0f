#ifndef CONTENT_PUBLIC_RENDERER_RENDER_FRAME_OBSERVER_H_
#define CONTENT_PUBLIC_RENDERER_RENDER_FRAME_OBSERVER_H_

#include <stdint.h>

#include <string>

#include "base/observer_list_types.h"
#include "blink/public/web/web_meaningful_layout.h"
#include "mojo/public/cpp/bindings/scoped_interface_endpoint_handle.h"
#include "v8.h"

namespace content {

class RenderFrame;

// Follows one frame of the renderer. Observers that own themselves delete
// themselves in OnDestruct(), which the frame calls as it goes.
class RenderFrameObserver : public base::CheckedObserver {
 public:
  RenderFrameObserver(const RenderFrameObserver&) = delete;
  RenderFrameObserver& operator=(const RenderFrameObserver&) = delete;

  // The frame goes; render_frame() is null afterwards.
  virtual void OnDestruct() = 0;

  // A new document (and window) is in place, before its markup is parsed.
  virtual void DidCommitProvisionalLoad() {}
  // The new window's script contexts were reset; the main world's is made
  // on first use.
  virtual void DidClearWindowObject() {}
  // The new document has its element (its markup about to be parsed).
  virtual void DidCreateDocumentElement() {}
  // A script context of `world_id` was made (0 the main world).
  virtual void DidCreateScriptContext(v8::Local<v8::Context> context,
                                      int32_t world_id) {}
  // The same, once the context's features are installed: where the
  // embedder's set-up of a context belongs.
  virtual void DidInstallConditionalFeatures(v8::Local<v8::Context> context,
                                             int32_t world_id) {}
  virtual void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                        int32_t world_id) {}
  virtual void DidFinishDocumentLoad() {}
  virtual void DidFinishLoad() {}
  virtual void DidMeaningfulLayout(blink::WebMeaningfulLayout layout_type) {}
  virtual void DraggableRegionsChanged() {}
  // The browser asks for an associated interface of the frame by name; true
  // when this observer took `handle`.
  virtual bool OnAssociatedInterfaceRequestForFrame(
      const std::string& interface_name,
      mojo::ScopedInterfaceEndpointHandle* handle);

  RenderFrame* render_frame() const { return render_frame_; }

 protected:
  explicit RenderFrameObserver(RenderFrame* render_frame);
  ~RenderFrameObserver() override;

 private:
  friend class RenderFrameImpl;

  // The frame is gone.
  void RenderFrameGone();

  RenderFrame* render_frame_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_RENDERER_RENDER_FRAME_OBSERVER_H_

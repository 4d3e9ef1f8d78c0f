#ifndef CONTENT_PUBLIC_BROWSER_RENDER_FRAME_HOST_H_
#define CONTENT_PUBLIC_BROWSER_RENDER_FRAME_HOST_H_

#include "content/public/browser/global_routing_id.h"

namespace content {

// The browser's end of one frame of a page. Frames register under their
// (process id, routing id) while they live, so that code holding only the
// id can find them again, or learn that they are gone.
//
// Until pages exist here, a frame is made directly by whoever needs one (the
// page model creates them later); nothing renders into it.
class RenderFrameHost {
 public:
  // Registers the frame under (process_id, routing_id), which must be
  // free.
  RenderFrameHost(int process_id, int routing_id);
  RenderFrameHost(const RenderFrameHost&) = delete;
  RenderFrameHost& operator=(const RenderFrameHost&) = delete;
  virtual ~RenderFrameHost();

  // The live frame with that id; null when there is none (any more). UI
  // thread only.
  static RenderFrameHost* FromID(int render_process_id, int render_frame_id);
  static RenderFrameHost* FromID(const GlobalRenderFrameHostId& id);

  GlobalRenderFrameHostId GetGlobalId() const { return id_; }
  int GetRoutingID() const { return id_.frame_routing_id; }

 private:
  const GlobalRenderFrameHostId id_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_RENDER_FRAME_HOST_H_

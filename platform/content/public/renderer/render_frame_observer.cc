/*
 * Registers an observer with its frame on construction and removes it again on destruction or when
 * the frame goes, whichever comes first.
 */
#include "content/public/renderer/render_frame_observer.h"

#include "content/public/renderer/render_frame.h"

namespace content {

RenderFrameObserver::RenderFrameObserver(RenderFrame* render_frame)
    : render_frame_(render_frame) {
  if (render_frame_)
    render_frame_->AddObserver(this);
}

RenderFrameObserver::~RenderFrameObserver() {
  if (render_frame_)
    render_frame_->RemoveObserver(this);
}

bool RenderFrameObserver::OnAssociatedInterfaceRequestForFrame(
    const std::string& interface_name,
    mojo::ScopedInterfaceEndpointHandle* handle) {
  return false;
}

void RenderFrameObserver::RenderFrameGone() {
  RenderFrame* frame = render_frame_;
  // Cleared first: if OnDestruct() deletes this, the destructor sees null and does not remove the
  // observer again.
  render_frame_ = nullptr;
  frame->RemoveObserver(this);
  // May delete this.
  OnDestruct();
}

}  // namespace content

/*
 * Keeps one map from id to live frame, filled by the constructor, emptied by the destructor and
 * searched by FromID, with no lock.
 */
#include "content/public/browser/render_frame_host.h"

#include <map>

#include "base/check.h"
#include "base/no_destructor.h"

namespace content {

namespace {

std::map<GlobalRenderFrameHostId, RenderFrameHost*>& Frames() {
  // Never destroyed, so a frame that dies late in exit can still erase itself.
  static base::NoDestructor<std::map<GlobalRenderFrameHostId, RenderFrameHost*>>
      frames;
  return *frames;
}

}  // namespace

RenderFrameHost::RenderFrameHost(int process_id, int routing_id)
    : id_(process_id, routing_id) {
  bool inserted = Frames().emplace(id_, this).second;
  // emplace keeps the existing entry on a clash, and this frame's destructor would then erase the
  // other's.
  CHECK(inserted) << "two frames with one id";
}

RenderFrameHost::~RenderFrameHost() {
  Frames().erase(id_);
}

// static
RenderFrameHost* RenderFrameHost::FromID(int render_process_id,
                                         int render_frame_id) {
  return FromID(GlobalRenderFrameHostId(render_process_id, render_frame_id));
}

// static
RenderFrameHost* RenderFrameHost::FromID(const GlobalRenderFrameHostId& id) {
  auto it = Frames().find(id);
  return it == Frames().end() ? nullptr : it->second;
}

}  // namespace content

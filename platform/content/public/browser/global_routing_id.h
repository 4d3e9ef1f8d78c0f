#ifndef CONTENT_PUBLIC_BROWSER_GLOBAL_ROUTING_ID_H_
#define CONTENT_PUBLIC_BROWSER_GLOBAL_ROUTING_ID_H_

#include <tuple>

namespace content {

// The routing id that names no frame.
inline constexpr int kMsgRoutingNone = -2;

// A frame, named across processes by its renderer process id and its
// routing id in that process.
struct GlobalRenderFrameHostId {
  constexpr GlobalRenderFrameHostId() = default;
  constexpr GlobalRenderFrameHostId(int child_id, int frame_routing_id)
      : child_id(child_id), frame_routing_id(frame_routing_id) {}

  int child_id = 0;
  int frame_routing_id = kMsgRoutingNone;

  friend bool operator==(const GlobalRenderFrameHostId&,
                         const GlobalRenderFrameHostId&) = default;
  friend bool operator<(const GlobalRenderFrameHostId& a,
                        const GlobalRenderFrameHostId& b) {
    return std::tie(a.child_id, a.frame_routing_id) <
           std::tie(b.child_id, b.frame_routing_id);
  }
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_GLOBAL_ROUTING_ID_H_

#ifndef CONTENT_COMMON_ROUTING_IDS_H_
#define CONTENT_COMMON_ROUTING_IDS_H_

namespace content {

// Frame routing ids are unique within a renderer process. The browser
// numbers the main frames it makes from 1; the renderer numbers the
// sub-frames its documents make from here, so the two never meet. The
// browser refuses a renderer's id below this (or one in use).
inline constexpr int kFirstRendererRoutingId = 1 << 30;

}  // namespace content

#endif  // CONTENT_COMMON_ROUTING_IDS_H_

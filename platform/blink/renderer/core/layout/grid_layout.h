#ifndef BLINK_RENDERER_CORE_LAYOUT_GRID_LAYOUT_H_
#define BLINK_RENDERER_CORE_LAYOUT_GRID_LAYOUT_H_

#include <litehtml/litehtml.h>

#include "blink/renderer/core/layout/flex_layout.h"

namespace blink {

// At most this many tracks per axis, explicit and implicit together;
// lines past it are clamped to the last one, so hostile templates and
// placements cost bounded time and memory.
inline constexpr int kMaxGridTracks = 10000;

// Lays the in-flow children of `container` (a `display: grid` box) out as
// grid items, setting their positions relative to the container's content
// box. Reads the grid-template-*, grid-auto-* and placement properties,
// gaps and the box alignment properties.
FlexLayoutResult LayOutGridItems(litehtml::element& container,
                                 const FlexContainerBox& box);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_GRID_LAYOUT_H_

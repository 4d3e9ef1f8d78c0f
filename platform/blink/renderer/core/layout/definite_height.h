#ifndef BLINK_RENDERER_CORE_LAYOUT_DEFINITE_HEIGHT_H_
#define BLINK_RENDERER_CORE_LAYOUT_DEFINITE_HEIGHT_H_

#include <litehtml/litehtml.h>

namespace blink {

// Whether giving the flex or grid container `el`, just laid out with an
// auto height, the definite content height it already has can lay any of
// its boxes out differently: only percentages of that height read it (its
// own row tracks and gaps, its items' heights, bases and offsets, and,
// through items stretched to a definite height, theirs). When it cannot,
// the stretched layout is the one it has.
bool DefiniteHeightIsRead(const litehtml::element& el);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_DEFINITE_HEIGHT_H_

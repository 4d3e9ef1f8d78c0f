#ifndef BLINK_RENDERER_CORE_LAYOUT_BIDI_REORDER_H_
#define BLINK_RENDERER_CORE_LAYOUT_BIDI_REORDER_H_

#include <string_view>

#include <litehtml/litehtml.h>

namespace blink {

// Whether `text` has a character written right to left (Hebrew, Arabic...).
bool HasRightToLeftText(std::string_view text);

// The direction dir=auto gives `el`: that of the first character with a
// strong direction in its text, leaving out what has a direction of its
// own (descendants with a dir attribute, bdi, scripts, styles, text
// fields). False (left to right) when none has one.
bool FirstStrongIsRightToLeft(const litehtml::element& el);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_BIDI_REORDER_H_

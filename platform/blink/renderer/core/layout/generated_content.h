#ifndef BLINK_RENDERER_CORE_LAYOUT_GENERATED_CONTENT_H_
#define BLINK_RENDERER_CORE_LAYOUT_GENERATED_CONTENT_H_

#include <string>
#include <string_view>

namespace blink {

// A CSS string of a `content` value (with its quotes) in the form the
// layout engine reads: it takes double-quoted strings alone, and of the
// escapes only hexadecimal ones. Single-quoted strings and every escape
// become a double-quoted string of the characters themselves, with `"`
// and `\` as hexadecimal escapes.
std::string ContentStringForEngine(std::string_view quoted);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_GENERATED_CONTENT_H_

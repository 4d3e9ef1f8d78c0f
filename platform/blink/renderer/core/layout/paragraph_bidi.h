#ifndef BLINK_RENDERER_CORE_LAYOUT_PARAGRAPH_BIDI_H_
#define BLINK_RENDERER_CORE_LAYOUT_PARAGRAPH_BIDI_H_

#include <vector>

#include <litehtml/litehtml.h>

namespace blink {

// What an inline box's unicode-bidi (with its direction) makes of the
// text inside it.
enum class BidiIsolation {
  kNone,          // normal
  kEmbed,         // embed
  kIsolate,       // isolate
  kOverride,      // bidi-override
  kIsolateOverride,
  kPlaintext,     // plaintext: its own direction from its first strong letter
};
BidiIsolation ReadBidiIsolation(const litehtml::element& el);

// The line boxes of one paragraph of `block` (consecutive lines between
// block-level children), each its items in the order of the text: the
// Unicode bidirectional algorithm runs over the paragraph's whole text,
// with the embeddings, isolates and overrides its inline boxes ask for,
// and each line's items move to where the resolved levels show them,
// within the span they took. `rtl` is the paragraph's direction; `detect`
// takes it from the first strong letter instead (unicode-bidi:
// plaintext). Overridden words are told to draw their letters in the
// forced order.
void ReorderParagraph(const litehtml::element& block,
                      const std::vector<litehtml::elements_vector>& lines,
                      bool rtl, bool detect);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_PARAGRAPH_BIDI_H_

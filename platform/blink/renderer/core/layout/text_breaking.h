#ifndef BLINK_RENDERER_CORE_LAYOUT_TEXT_BREAKING_H_
#define BLINK_RENDERER_CORE_LAYOUT_TEXT_BREAKING_H_

// Where lines may break inside the page's text beyond the engine's own
// rules (spaces and the pieces words were split into when made):
// word-break, hyphens, white-space: break-spaces and tab-size.

#include <cstdint>
#include <functional>
#include <string>

#include <litehtml/litehtml.h>

namespace blink {

class PageContainer;

// Bits of an element's style that change how its text breaks.
enum TextBreakingBits : uint8_t {
  kTextBreakAll = 1 << 0,     // word-break: break-all
  kTextKeepAll = 1 << 1,      // word-break: keep-all
  kTextNoHyphens = 1 << 2,    // hyphens: none
  kTextBreakSpaces = 1 << 3,  // white-space: break-spaces
};

// A white-space declaration's longhands (added before it): its value kept
// under a name of ours, since the engine drops values it does not know;
// `engine_value` is what the engine reads (break-spaces keeps spaces as
// pre-wrap does).
std::string WhiteSpaceDeclarations(const std::string& value,
                                   std::string* engine_value);

// The bits of `el`'s computed style.
uint8_t ReadTextBreaking(const litehtml::element& el);

// What a box's text children looked like after they were last regrouped,
// so that an unchanged box is not regrouped again.
struct TextGrouping {
  uint8_t bits = 0;
  litehtml::elements_vector kids;
};

// Before `block`'s lines are laid out: gives the text pieces of the block
// and of the inline boxes in it the breaks their parents' bits ask for
// (`bits_of` gives them; `grouping_of` the record kept for a parent, or
// null). Pieces regrouped earlier go back to the pieces they came from
// first, so a style that changed back restores the text as it was made.
// True when any piece changed.
bool RegroupText(
    litehtml::html_tag* block,
    const std::function<uint8_t(const litehtml::element&)>& bits_of,
    const std::function<TextGrouping*(const litehtml::element&)>& grouping_of);

// After a line is laid out (its items in the order of the text): tabs
// reach the next tab stop, and a soft hyphen the line ends at shows.
void FinishLine(const litehtml::elements_vector& items, int line_left,
                PageContainer& container);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_TEXT_BREAKING_H_

#ifndef BLINK_RENDERER_CORE_HTML_PARSER_HTML_NESTING_LIMITER_H_
#define BLINK_RENDERER_CORE_HTML_PARSER_HTML_NESTING_LIMITER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace blink {

// gumbo walks its stack of open elements for most tags (scope checks, the
// formatting elements), so markup nested N deep costs it N^2: a page of
// 100,000 nested divs would parse for minutes. Elements deeper than
// HTMLParser::kMaxTreeDepth become siblings at that depth anyway, so the
// markup gumbo sees never nests deeper than `limit`: this pass follows the
// stack of open elements as the tree builder keeps it (closely enough to
// know its depth) and, once `limit` elements are open, ends the innermost
// one (an end tag put into the markup) before the next opens. The end tag
// the page wrote for an element ended that way is left out, or ends what
// gumbo has open in its place, so that later markup goes where it would
// have gone. With `limit` well above the depth cap the document's tree is
// the same.
//
// Returns the markup to parse instead, or nullopt when it never nests that
// deep (nearly every page).
std::optional<std::string> BoundNesting(std::string_view markup,
                                        size_t limit);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_PARSER_HTML_NESTING_LIMITER_H_

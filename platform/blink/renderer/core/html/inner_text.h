#ifndef BLINK_RENDERER_CORE_HTML_INNER_TEXT_H_
#define BLINK_RENDERER_CORE_HTML_INNER_TEXT_H_

#include <string>

namespace blink {

class Element;

// innerText: the element's text as it is rendered. Subtrees that are not
// rendered (display: none) give nothing, hidden ones (visibility) only
// their visible parts; white space collapses as white-space says; block
// boxes are separated by line feeds (two around a <p>), <br> is a line
// feed, table cells are separated by tabs and rows by line feeds. An
// element that is not rendered itself gives its text content.
std::string RenderedTextOf(const Element& element);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_INNER_TEXT_H_

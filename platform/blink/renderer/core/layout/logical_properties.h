#ifndef BLINK_RENDERER_CORE_LAYOUT_LOGICAL_PROPERTIES_H_
#define BLINK_RENDERER_CORE_LAYOUT_LOGICAL_PROPERTIES_H_

#include <string>
#include <string_view>

namespace blink {

// Flow-relative box properties (margin-inline-start, padding-block,
// inset-inline, inline-size...) as the physical ones the layout engine
// reads, for horizontal left-to-right writing (the sheets are read before
// any element's direction is known).

// The physical longhand for a flow-relative one, or null.
const char* PhysicalLonghand(std::string_view property);
// For a flow-relative shorthand: its physical declarations with `value`
// ("padding-left:1px;padding-right:2px"); false for other properties.
bool PhysicalShorthand(std::string_view property, std::string_view value,
                       std::string* out);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_LOGICAL_PROPERTIES_H_

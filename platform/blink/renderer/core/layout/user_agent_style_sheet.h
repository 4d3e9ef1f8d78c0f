#ifndef BLINK_RENDERER_CORE_LAYOUT_USER_AGENT_STYLE_SHEET_H_
#define BLINK_RENDERER_CORE_LAYOUT_USER_AGENT_STYLE_SHEET_H_

namespace blink {

// The default styles of HTML elements, applied before the page's own.
const char* UserAgentStyleSheet();

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_USER_AGENT_STYLE_SHEET_H_

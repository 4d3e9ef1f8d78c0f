#ifndef BLINK_RENDERER_CORE_SCRIPT_SCRIPT_MIME_TYPES_H_
#define BLINK_RENDERER_CORE_SCRIPT_SCRIPT_MIME_TYPES_H_

#include <string_view>

namespace blink {

// A JavaScript MIME type ("text/javascript" and its legacy synonyms),
// without parameters, in any case.
bool IsJavaScriptMimeType(std::string_view mime_type);

// Types a classic script is never run from, whatever it contains (as
// browsers refuse them).
bool IsBlockedClassicScriptMimeType(std::string_view mime_type);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_SCRIPT_SCRIPT_MIME_TYPES_H_

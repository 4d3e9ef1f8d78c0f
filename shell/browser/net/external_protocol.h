#ifndef SHELL_BROWSER_NET_EXTERNAL_PROTOCOL_H_
#define SHELL_BROWSER_NET_EXTERNAL_PROTOCOL_H_

#include <optional>
#include <string>

#include "content/public/browser/global_routing_id.h"
#include "url/gurl.h"

namespace kestrune {

// A URL's text as it may be handed to the desktop's handler of its scheme:
// blanks, quotes, angle brackets, backslashes, carets, backquotes, braces,
// bars, control characters and bytes past ASCII percent-escaped; existing
// escapes and the URL's delimiters stay as they are.
std::string EscapeExternalHandlerValue(const std::string& text);

// Opens a URL of a scheme nothing loads with the desktop's handler, once
// the page's session grants "openExternal" (asked for the document that
// started the navigation while it lives, else the page's main frame).
// Posts the work to the UI thread; pages gone meanwhile drop it.
void HandleExternalProtocolUrl(
    const GURL& url,
    int frame_tree_node_id,
    bool has_user_gesture,
    std::optional<content::GlobalRenderFrameHostId> initiator_document);

}  // namespace kestrune

#endif  // SHELL_BROWSER_NET_EXTERNAL_PROTOCOL_H_

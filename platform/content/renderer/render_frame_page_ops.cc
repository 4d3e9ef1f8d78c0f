// What the browser asks of the page for the user: finding text and the
// editing commands.
#include <utility>

#include "base/strings/utf_string_conversions.h"
#include "blink/public/web/web_local_frame.h"
#include "content/renderer/render_frame_impl.h"

namespace content {

// The callback runs with or without a frame, so the caller gets an answer either way; with no
// frame the values are those of a freshly constructed result.
void RenderFrameImpl::Find(const std::u16string& text,
                           bool forward,
                           bool match_case,
                           bool new_session,
                           FindCallback callback) {
  blink::WebFindResult result;
  if (web_frame_)
    result = web_frame_->Find(text, forward, match_case, new_session);
  std::move(callback).Run(result.matches, result.active_match_ordinal, result.x,
                          result.y, result.width, result.height);
}

void RenderFrameImpl::StopFinding(int32_t action) {
  if (!web_frame_) return;
  // 1 keeps the selection and 2 activates it; any other number, such as 0 or 7, clears it, so an
  // unknown action still ends the search.
  web_frame_->StopFinding(
      action == 1   ? blink::StopFindAction::kKeepSelection
      : action == 2 ? blink::StopFindAction::kActivateSelection
                    : blink::StopFindAction::kClearSelection);
}

void RenderFrameImpl::ExecuteEditCommand(const std::string& command,
                                         const std::u16string& value) {
  // The value arrives as UTF-16 but the frame takes UTF-8; the command passes unchanged.
  if (web_frame_)
    web_frame_->ExecuteEditCommand(command, base::UTF16ToUTF8(value));
}

}  // namespace content

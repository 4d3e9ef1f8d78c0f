// What the browser asks of the page for the user: finding text and the
// editing commands.
#include <utility>

#include "base/strings/utf_string_conversions.h"
#include "blink/public/web/web_local_frame.h"
#include "content/renderer/render_frame_impl.h"

namespace content {

void RenderFrameImpl::FindMatches(const std::u16string& text,
                                  bool match_case,
                                  FindMatchesCallback callback) {
  std::move(callback).Run(web_frame_ ? web_frame_->FindMatches(text, match_case)
                                     : 0);
}

void RenderFrameImpl::ActivateFindMatch(int32_t index,
                                        ActivateFindMatchCallback callback) {
  blink::WebFindResult result;
  if (web_frame_) result = web_frame_->ActivateFindMatch(index);
  std::move(callback).Run(result.active_match_ordinal > 0, result.x, result.y,
                          result.width, result.height);
}

void RenderFrameImpl::StopFinding(int32_t action) {
  if (!web_frame_) return;
  web_frame_->StopFinding(
      action == 1   ? blink::StopFindAction::kKeepSelection
      : action == 2 ? blink::StopFindAction::kActivateSelection
                    : blink::StopFindAction::kClearSelection);
}

void RenderFrameImpl::ExecuteEditCommand(const std::string& command,
                                         const std::u16string& value) {
  if (web_frame_)
    web_frame_->ExecuteEditCommand(command, base::UTF16ToUTF8(value));
}

}  // namespace content

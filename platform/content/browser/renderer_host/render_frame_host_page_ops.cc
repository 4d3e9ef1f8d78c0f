// Finding text and editing commands, sent to the frame's renderer.
#include <algorithm>
#include <utility>

#include "content/browser/renderer_host/render_frame_host_impl.h"

namespace content {

void RenderFrameHostImpl::Find(const std::u16string& text,
                               bool forward,
                               bool match_case,
                               bool new_session,
                               FindCallback done) {
  if (!frame_.is_bound() || !render_frame_live_) return;
  frame_->Find(text, forward, match_case, new_session,
               base::BindOnce(
                   [](FindCallback done, int32_t matches, int32_t active,
                      int32_t x, int32_t y, int32_t width, int32_t height) {
                     // The renderer's numbers are its own: nothing it
                     // answers is more than a count, an ordinal within it
                     // and a rectangle.
                     matches = std::max(matches, 0);
                     active = std::clamp(active, 0, matches);
                     std::move(done).Run(
                         matches, active,
                         gfx::Rect(x, y, std::max(width, 0), std::max(height, 0)));
                   },
                   std::move(done)));
}

void RenderFrameHostImpl::StopFinding(int action) {
  if (frame_.is_bound() && render_frame_live_) frame_->StopFinding(action);
}

void RenderFrameHostImpl::ExecuteEditCommand(const std::string& command,
                                             const std::u16string& value) {
  if (frame_.is_bound() && render_frame_live_)
    frame_->ExecuteEditCommand(command, value);
}

}  // namespace content

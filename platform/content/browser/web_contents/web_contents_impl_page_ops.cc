// Finding text and editing commands of a page: the primary main frame's
// renderer does them (it hands editing to the focused frame itself).
#include "base/memory/weak_ptr.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/web_contents_delegate.h"
#include "content/public/browser/web_contents_observer.h"

namespace content {

// Find, StopFinding and ExecuteEditCommand pass a command down to the primary main frame and do
// nothing when there is none. UpdatePageFacts runs the other way, from a frame up to the
// observers. A search's result comes back later, through a callback that hands it to the delegate
// under the caller's request_id.
void WebContentsImpl::Find(int request_id,
                           const std::u16string& search_text,
                           const FindOptions& options,
                           bool skip_delay) {
  auto* frame = static_cast<RenderFrameHostImpl*>(GetPrimaryMainFrame());
  // An empty search text ends here without a FindReply, so a caller must not wait for one.
  if (!frame || search_text.empty()) return;
  frame->Find(search_text, options.forward, options.match_case,
              options.new_session,
              base::BindOnce(
                  [](base::WeakPtr<WebContentsImpl> contents, int request_id,
                     int matches, int active, const gfx::Rect& rect) {
                    // The page may be gone, or its delegate detached, by the time the result
                    // arrives; it is then dropped.
                    if (contents && contents->GetDelegate())
                      contents->GetDelegate()->FindReply(
                          contents.get(), request_id, matches, rect, active,
                          true);
                  },
                  weak_factory_.GetWeakPtr(), request_id));
}

void WebContentsImpl::StopFinding(StopFindAction action) {
  if (auto* frame = static_cast<RenderFrameHostImpl*>(GetPrimaryMainFrame()))
    frame->StopFinding(static_cast<int>(action));
}

void WebContentsImpl::ExecuteEditCommand(const std::string& command,
                                         const std::u16string& value) {
  if (auto* frame = static_cast<RenderFrameHostImpl*>(GetPrimaryMainFrame()))
    frame->ExecuteEditCommand(command, value);
}

void WebContentsImpl::UpdatePageFacts(RenderFrameHostImpl* frame,
                                      std::optional<uint32_t> theme_color,
                                      const std::vector<GURL>& favicons) {
  if (!frame->IsInPrimaryMainFrame()) return;
  base::WeakPtr<WebContentsImpl> self = weak_factory_.GetWeakPtr();
  // Going from a colour to none counts as a change too; the same colour twice notifies once. The
  // new value is stored first, so observers that read it back see it.
  if (theme_color != theme_color_) {
    theme_color_ = theme_color;
    for (WebContentsObserver& observer : observers_) observer.DidChangeThemeColor();
  }
  // An observer may have destroyed this page, and observers_ with it.
  if (!self) return;
  // Icons are not compared with earlier ones: observers hear of every report, even an empty list.
  for (WebContentsObserver& observer : observers_)
    observer.DidUpdateFaviconURL(frame, favicons);
}

}  // namespace content

// Finding text and editing commands of a page: the primary main frame's
// renderer does them (it hands editing to the focused frame itself).
#include <algorithm>
#include <memory>
#include <vector>

#include "base/functional/callback_helpers.h"
#include "base/memory/weak_ptr.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/web_contents_delegate.h"
#include "content/public/browser/web_contents_observer.h"

namespace content {

namespace {

void CollectFrames(FrameTreeNode* node, std::vector<RenderFrameHostImpl*>* out) {
  if (RenderFrameHostImpl* host = node->current_frame_host())
    out->push_back(host);
  for (const std::unique_ptr<FrameTreeNode>& child : node->children())
    CollectFrames(child.get(), out);
}

}  // namespace

// The matches of every frame count, in the frames' tree order: the first
// of a new search is the first match of the first frame that has one
// (the last match of the last one going back), and the next ones move
// from frame to frame.
void WebContentsImpl::Find(int request_id,
                           const std::u16string& search_text,
                           const FindOptions& options,
                           bool skip_delay) {
  if (search_text.empty() || !root()) return;
  const uint64_t generation = ++find_.generation;
  const bool same_search = !options.new_session &&
                           search_text == find_.text &&
                           options.match_case == find_.match_case &&
                           find_.total > 0;
  if (same_search) {
    const int next = (find_.active + (options.forward ? 1 : find_.total - 1)) %
                     find_.total;
    ActivateFindMatch(request_id, generation, next);
    return;
  }
  // A new search: every frame finds its matches again.
  for (FindFrame& frame : find_.frames)
    if (frame.frame) frame.frame->ActivateFindMatch(-1, base::DoNothing());
  find_.text = search_text;
  find_.match_case = options.match_case;
  find_.frames.clear();
  find_.total = 0;
  find_.active = -1;
  std::vector<RenderFrameHostImpl*> hosts;
  CollectFrames(root(), &hosts);
  auto pending = std::make_shared<size_t>(hosts.size());
  for (RenderFrameHostImpl* host : hosts)
    find_.frames.push_back({host->GetWeakPtr(), 0});
  for (size_t i = 0; i < hosts.size(); ++i) {
    hosts[i]->FindMatches(
        search_text, options.match_case,
        base::BindOnce(
            [](base::WeakPtr<WebContentsImpl> contents, int request_id,
               uint64_t generation, bool forward, size_t index,
               std::shared_ptr<size_t> pending, int matches) {
              if (!contents || contents->find_.generation != generation)
                return;
              contents->find_.frames[index].matches = matches;
              if (--*pending == 0)
                contents->FindMatchesCollected(request_id, generation, forward);
            },
            weak_factory_.GetWeakPtr(), request_id, generation,
            options.forward, i, pending));
  }
}

void WebContentsImpl::FindMatchesCollected(int request_id, uint64_t generation,
                                           bool forward) {
  int total = 0;
  for (const FindFrame& frame : find_.frames) {
    // No page holds more matches than this; a renderer claiming more
    // cannot make the sum overflow.
    constexpr int kMaxMatches = 1 << 24;
    total = std::min(total + std::min(frame.matches, kMaxMatches), kMaxMatches);
  }
  find_.total = total;
  ActivateFindMatch(request_id, generation, total == 0 ? -1
                                            : forward  ? 0
                                                       : total - 1);
}

void WebContentsImpl::ActivateFindMatch(int request_id, uint64_t generation,
                                        int active) {
  base::WeakPtr<WebContentsImpl> self = weak_factory_.GetWeakPtr();
  auto reply = [](base::WeakPtr<WebContentsImpl> contents, int request_id,
                  uint64_t generation, const gfx::Rect& rect) {
    if (!contents || contents->find_.generation != generation) return;
    if (contents->GetDelegate())
      contents->GetDelegate()->FindReply(contents.get(), request_id,
                                         contents->find_.total, rect,
                                         contents->find_.active + 1, true);
  };
  // The frame that holds match `active`, and its own index of it.
  const int previous = find_.active;
  find_.active = active;
  RenderFrameHostImpl* target = nullptr;
  int local = -1;
  int first = 0;
  for (FindFrame& frame : find_.frames) {
    const bool holds = active >= first && active < first + frame.matches;
    const bool held = previous >= first && previous < first + frame.matches;
    if (holds && frame.frame) {
      target = frame.frame.get();
      local = active - first;
    } else if (held && frame.frame) {
      // Its match is no longer the active one.
      frame.frame->ActivateFindMatch(-1, base::DoNothing());
    }
    first += frame.matches;
  }
  if (!target) {
    // No match, or its frame went: an answer all the same.
    find_.active = -1;
    reply(self, request_id, generation, gfx::Rect());
    return;
  }
  target->ActivateFindMatch(local, base::BindOnce(reply, self, request_id,
                                                  generation));
}

void WebContentsImpl::StopFinding(StopFindAction action) {
  ++find_.generation;
  find_.text.clear();
  find_.frames.clear();
  find_.total = 0;
  find_.active = -1;
  std::vector<RenderFrameHostImpl*> hosts;
  if (root()) CollectFrames(root(), &hosts);
  // The frame of the active match keeps or activates it; the others
  // only lose their highlights (and, when clearing, their selections).
  for (RenderFrameHostImpl* host : hosts)
    host->StopFinding(static_cast<int>(action));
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
  if (theme_color != theme_color_) {
    theme_color_ = theme_color;
    for (WebContentsObserver& observer : observers_) observer.DidChangeThemeColor();
  }
  if (!self) return;
  for (WebContentsObserver& observer : observers_)
    observer.DidUpdateFaviconURL(frame, favicons);
}

}  // namespace content

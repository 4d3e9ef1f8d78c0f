// Finding text and editing commands, sent to the frame's renderer.
#include <algorithm>
#include <utility>

#include "base/strings/utf_string_conversions.h"
#include "blink/public/common/context_menu_data/context_menu_data.h"
#include "blink/public/mojom/forms/form_control_type.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/context_menu_params.h"
#include "content/public/browser/web_contents_delegate.h"

namespace content {

void RenderFrameHostImpl::Find(const std::u16string& text,
                               bool forward,
                               bool match_case,
                               bool new_session,
                               FindCallback done) {
  if (!frame_.is_bound() || !render_frame_live_) return;
  // The reply is bound to the caller's callback alone and not to this host, so it does not matter
  // to the reply whether the frame is still there when it comes.
  frame_->Find(text, forward, match_case, new_session,
               base::BindOnce(
                   [](FindCallback done, int32_t matches, int32_t active,
                      int32_t x, int32_t y, int32_t width, int32_t height) {
                     // The renderer's numbers are its own: nothing it
                     // answers is more than a count, an ordinal within it
                     // and a rectangle.
                     matches = std::max(matches, 0);
                     // matches is raised to zero first because std::clamp needs its low bound not
                     // to exceed its high one. With 4 matches an active of 9 becomes 4; with -3
                     // matches both end up 0.
                     active = std::clamp(active, 0, matches);
                     std::move(done).Run(
                         matches, active,
                         gfx::Rect(x, y, std::max(width, 0), std::max(height, 0)));
                   },
                   std::move(done)));
}

// The action is passed through as a plain number, without being read here.
void RenderFrameHostImpl::StopFinding(int action) {
  if (frame_.is_bound() && render_frame_live_) frame_->StopFinding(action);
}

void RenderFrameHostImpl::ExecuteEditCommand(const std::string& command,
                                             const std::u16string& value) {
  if (frame_.is_bound() && render_frame_live_)
    frame_->ExecuteEditCommand(command, value);
}

namespace {

// A URL the page named, when it is one.
GURL ValidURL(const std::string& spec) {
  // An invalid GURL can still carry the text it failed to parse. Returning an empty one keeps that
  // text from going further.
  GURL url(spec);
  return url.is_valid() ? url : GURL();
}

}  // namespace

void RenderFrameHostImpl::ShowContextMenu(mojom::ContextMenuParamsPtr params) {
  WebContentsImpl* contents = web_contents();
  // Without a delegate there is nobody to show a menu, so the request is dropped before anything
  // is copied.
  if (!contents || !contents->GetDelegate() || !params) return;
  // What the renderer says is only what its types allow: kinds and flags
  // out of range become none.
  ContextMenuParams menu;
  menu.x = params->x;
  menu.y = params->y;
  menu.link_url = ValidURL(params->link_url);
  menu.link_text = params->link_text;
  menu.src_url = ValidURL(params->src_url);
  // The range is tested on the integer, before the cast, so that the enum never holds a value it
  // does not define. Out of range, the default of ContextMenuParams stays.
  if (params->media_type >= 0 &&
      params->media_type <=
          static_cast<int>(blink::mojom::ContextMenuDataMediaType::kPlugin)) {
    menu.media_type =
        static_cast<blink::mojom::ContextMenuDataMediaType>(params->media_type);
  }
  // This follows from the media type just checked, so the two cannot disagree.
  menu.has_image_contents =
      menu.media_type == blink::mojom::ContextMenuDataMediaType::kImage;
  menu.is_editable = params->is_editable;
  constexpr int kKnownEditFlags =
      blink::kCanUndo | blink::kCanRedo | blink::kCanCut | blink::kCanCopy |
      blink::kCanPaste | blink::kCanDelete | blink::kCanSelectAll |
      blink::kCanEditRichly;
  // Bits outside the known commands are masked away and the known ones are kept, so one odd bit
  // does not lose the rest.
  menu.edit_flags = params->edit_flags & kKnownEditFlags;
  menu.selection_text = params->selection_text;
  menu.title_text = params->title_text;
  menu.alt_text = params->alt_text;
  // Both addresses come from the browser's own record of what was committed, not from the message.
  // They differ when the menu is opened in a subframe with another URL.
  menu.page_url = contents->GetLastCommittedURL();
  menu.frame_url = GetLastCommittedURL();
  menu.frame_charset = "UTF-8";
  // The same test before the cast as for the media type; kMaxValue itself is in range.
  if (params->form_control_type >= 0 &&
      params->form_control_type <=
          static_cast<int>(blink::mojom::FormControlType::kMaxValue)) {
    menu.form_control_type =
        static_cast<blink::mojom::FormControlType>(params->form_control_type);
  }
  // A word, not a text: the suggestions are looked up for it.
  if (params->misspelled_word.size() <= 256)
    menu.misspelled_word = params->misspelled_word;
  menu.spellcheck_enabled = params->spellcheck_enabled;
  menu.source_type = ui::MENU_SOURCE_MOUSE;
  contents->GetDelegate()->HandleContextMenu(*this, menu);
}

// A url that does not parse still reaches the delegate, as an empty GURL, so a target shown
// earlier is not silently left standing.
void RenderFrameHostImpl::UpdateTargetURL(const std::string& url) {
  WebContentsImpl* contents = web_contents();
  if (contents && contents->GetDelegate())
    contents->GetDelegate()->UpdateTargetURL(contents, ValidURL(url));
}

void RenderFrameHostImpl::UpdatePageFacts(
    bool has_theme_color,
    uint32_t theme_color,
    const std::vector<std::string>& favicon_urls) {
  WebContentsImpl* contents = web_contents();
  if (!contents) return;
  // Only URLs, and no more of them than a page can mean.
  std::vector<GURL> icons;
  // Invalid entries are skipped and do not count towards the 64. Order and duplicates are kept: of
  // 70 valid URLs the first 64 go on.
  for (const std::string& spec : favicon_urls) {
    GURL url = ValidURL(spec);
    if (url.is_valid() && icons.size() < 64) icons.push_back(url);
  }
  // The optional keeps "no theme color" apart from a color whose value is 0, which is a value like
  // any other.
  contents->UpdatePageFacts(
      this, has_theme_color ? std::optional<uint32_t>(theme_color) : std::nullopt,
      icons);
}

}  // namespace content

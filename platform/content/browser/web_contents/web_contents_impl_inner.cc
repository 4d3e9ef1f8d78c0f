// Pages shown inside other pages (webview guests): the outer page's view
// holds the inner page's view as a child at the place the outer renderer
// reports for the element of the frame the inner page is attached at.
// Each page keeps its own renderer; the outer one never sees the inner
// one's pixels or input, and the browser composites the two.
#include <algorithm>

#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/page_view.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "ui/gfx/geometry/rect.h"

namespace content {

bool WebContentsImpl::AttachInnerWebContents(WebContents* inner,
                                             RenderFrameHost* outer_frame) {
  auto* page = static_cast<WebContentsImpl*>(inner);
  auto* frame = static_cast<RenderFrameHostImpl*>(outer_frame);
  if (!page || !frame || being_destroyed_ || page->being_destroyed_ ||
      frame->web_contents() != this || !frame->GetParent()) {
    return false;
  }
  // A page cannot show itself or a page it is shown in.
  for (WebContentsImpl* outer = this; outer; outer = outer->outer_page_.get()) {
    if (outer == page)
      return false;
  }
  page->DetachFromOuterWebContents();
  InnerPage entry{page->GetWeakPtr(), frame->GetFrameTreeNodeId()};
  inner_pages_.push_back(entry);
  page->outer_page_ = GetWeakPtr();
  views::View* inner_view = page->GetPageView();
  GetPageView()->AddChildView(inner_view);
  PlaceInnerPage(entry);
  return true;
}

WebContents* WebContentsImpl::GetOuterWebContents() {
  return outer_page_.get();
}

void WebContentsImpl::DetachFromOuterWebContents() {
  WebContentsImpl* outer = outer_page_.get();
  outer_page_.reset();
  if (!outer)
    return;
  std::erase_if(outer->inner_pages_, [this](const InnerPage& entry) {
    return !entry.page || entry.page.get() == this;
  });
  if (page_view_ && page_view_->parent())
    page_view_->parent()->RemoveChildView(page_view_.get());
}

std::vector<WebContents*> WebContentsImpl::GetInnerWebContents() {
  std::vector<WebContents*> pages;
  for (const InnerPage& entry : inner_pages_) {
    if (entry.page)
      pages.push_back(entry.page.get());
  }
  return pages;
}

void WebContentsImpl::DetachInnerPagesAt(int frame_tree_node_id) {
  std::vector<base::WeakPtr<WebContentsImpl>> leaving;
  for (const InnerPage& entry : inner_pages_) {
    if (frame_tree_node_id < 0 || entry.frame_tree_node_id == frame_tree_node_id)
      leaving.push_back(entry.page);
  }
  for (const base::WeakPtr<WebContentsImpl>& page : leaving) {
    if (page)
      page->DetachFromOuterWebContents();
  }
  std::erase_if(inner_pages_, [](const InnerPage& entry) { return !entry.page; });
}

void WebContentsImpl::EmbeddedRectChanged(RenderFrameHostImpl* frame) {
  for (const InnerPage& entry : inner_pages_) {
    if (entry.page && entry.frame_tree_node_id == frame->GetFrameTreeNodeId())
      PlaceInnerPage(entry);
  }
}

void WebContentsImpl::PlaceInnerPages() {
  for (const InnerPage& entry : inner_pages_) {
    if (entry.page)
      PlaceInnerPage(entry);
  }
}

void WebContentsImpl::PlaceInnerPage(const InnerPage& entry) {
  WebContentsImpl* page = entry.page.get();
  FrameTreeNode* node = FrameTreeNode::FromFrameTreeNodeId(entry.frame_tree_node_id);
  if (!page || !page->page_view_ || !page_view_)
    return;
  RenderFrameHostImpl* frame = node ? node->current_frame_host() : nullptr;
  const gfx::Rect css = frame ? frame->embedded_rect() : gfx::Rect();
  // The outer page's CSS pixels are `zoom` of its view's pixels.
  const double zoom = page_view_->zoom_factor();
  const int x = static_cast<int>(css.x() * zoom);
  const int y = static_cast<int>(css.y() * zoom);
  const int right = static_cast<int>((css.x() + css.width()) * zoom);
  const int bottom = static_cast<int>((css.y() + css.height()) * zoom);
  const gfx::Rect bounds(x, y, std::max(0, right - x), std::max(0, bottom - y));
  page->page_view_->SetVisible(!bounds.IsEmpty());
  page->page_view_->SetBoundsRect(bounds);
  // Its element is gone from sight: so is the page for its documents.
  if (bounds.IsEmpty())
    page->WasHidden();
  else if (page->GetVisibility() != Visibility::VISIBLE)
    page->WasShown();
}

}  // namespace content

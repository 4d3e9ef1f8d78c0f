/*
 * Builds and tears down the tree of a page's frames and finds any node by its id. Each node owns
 * its children, its current frame host and its navigation under way, while a global map holds
 * plain pointers that the constructor adds and the destructor removes. Teardown runs in a fixed
 * order, because the page's observers are told of each end while the node can still be found.
 */
#include "content/browser/renderer_host/frame_tree_node.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/no_destructor.h"
#include "base/unguessable_token.h"
#include "content/browser/renderer_host/navigation_request.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"

namespace content {

namespace {

// Counts up and is not reused, so an id kept after its node died finds nothing rather than another
// frame.
int g_next_frame_tree_node_id = 1;

// Does not own the nodes; an entry is valid from a node's construction until late in its
// destructor.
std::map<int, FrameTreeNode*>& Nodes() {
  static base::NoDestructor<std::map<int, FrameTreeNode*>> nodes;
  return *nodes;
}

}  // namespace

FrameTreeNode::FrameTreeNode(WebContentsImpl* web_contents,
                             FrameTreeNode* parent,
                             std::string name)
    : id_(g_next_frame_tree_node_id++),
      devtools_frame_token_(base::UnguessableToken::Create().ToString()),
      web_contents_(web_contents),
      parent_(parent),
      name_(std::move(name)) {
  Nodes()[id_] = this;
}

FrameTreeNode::~FrameTreeNode() {
  // A navigation under way finishes (as aborted) while its frame still is.
  navigation_request_.reset();
  RemoveAllChildren();
  // Told before the host is destroyed, since the observers are handed a pointer to it. A host
  // without a live frame is dropped without this notice.
  if (current_frame_host_ && current_frame_host_->IsRenderFrameLive())
    web_contents_->RenderFrameDeleted(current_frame_host_.get());
  current_frame_host_.reset();
  // Erased only now, so that lookups by id still work during the notices above; FrameDeleted gets
  // just the number.
  Nodes().erase(id_);
  web_contents_->FrameDeleted(id_);
}

// static
FrameTreeNode* FrameTreeNode::FromFrameTreeNodeId(int frame_tree_node_id) {
  auto it = Nodes().find(frame_tree_node_id);
  return it == Nodes().end() ? nullptr : it->second;
}

std::unique_ptr<RenderFrameHostImpl> FrameTreeNode::SetCurrentFrameHost(
    std::unique_ptr<RenderFrameHostImpl> host) {
  // After the swap the parameter holds the former host, null the first time; a caller that ignores
  // the result destroys it.
  std::swap(host, current_frame_host_);
  return host;
}

FrameTreeNode* FrameTreeNode::AddChild(std::unique_ptr<FrameTreeNode> child) {
  children_.push_back(std::move(child));
  return children_.back().get();
}

void FrameTreeNode::RemoveChild(FrameTreeNode* child) {
  auto it = std::find_if(
      children_.begin(), children_.end(),
      [child](const std::unique_ptr<FrameTreeNode>& node) {
        return node.get() == child;
      });
  if (it == children_.end())
    return;
  // Out of the list first: observers told of its end see it gone.
  std::unique_ptr<FrameTreeNode> removed = std::move(*it);
  children_.erase(it);
  removed.reset();
}

void FrameTreeNode::RemoveAllChildren() {
  // Each round removes the last child, so the loop ends and no iterator is held across the
  // observers' calls.
  while (!children_.empty())
    RemoveChild(children_.back().get());
}

void FrameTreeNode::SetNavigationRequest(
    std::unique_ptr<NavigationRequest> request) {
  // The replaced one finishes as aborted when it goes.
  std::unique_ptr<NavigationRequest> previous = std::move(navigation_request_);
  // The new request is in place before the old one is destroyed, so code run by that ending sees
  // the new one as current.
  navigation_request_ = std::move(request);
  previous.reset();
}

std::unique_ptr<NavigationRequest> FrameTreeNode::TakeNavigationRequest() {
  // Moving out leaves the member null, so the node no longer counts as navigating.
  return std::move(navigation_request_);
}

}  // namespace content

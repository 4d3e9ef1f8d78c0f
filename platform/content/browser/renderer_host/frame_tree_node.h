#ifndef CONTENT_BROWSER_RENDERER_HOST_FRAME_TREE_NODE_H_
#define CONTENT_BROWSER_RENDERER_HOST_FRAME_TREE_NODE_H_

#include <memory>
#include <string>
#include <vector>

namespace content {

class NavigationRequest;
class RenderFrameHostImpl;
class WebContentsImpl;

// A frame's place in its page: the main frame or an <iframe>'s frame. It
// outlives the frame hosts that show it (a cross-site navigation of the
// main frame swaps in a host of another process) and keeps its id, unique
// within the browser.
class FrameTreeNode {
 public:
  FrameTreeNode(WebContentsImpl* web_contents,
                FrameTreeNode* parent,
                std::string name);
  FrameTreeNode(const FrameTreeNode&) = delete;
  FrameTreeNode& operator=(const FrameTreeNode&) = delete;
  // Children first, then the frame hosts; each frame's end is told to the
  // page's observers.
  ~FrameTreeNode();

  static FrameTreeNode* FromFrameTreeNodeId(int frame_tree_node_id);

  int frame_tree_node_id() const { return id_; }
  // The frame's id in the DevTools protocol: kept while the node lives,
  // whichever process shows it.
  const std::string& devtools_frame_token() const {
    return devtools_frame_token_;
  }
  WebContentsImpl* web_contents() const { return web_contents_; }
  FrameTreeNode* parent() const { return parent_; }
  bool IsMainFrame() const { return !parent_; }
  const std::string& frame_name() const { return name_; }
  const std::vector<std::unique_ptr<FrameTreeNode>>& children() const {
    return children_;
  }

  RenderFrameHostImpl* current_frame_host() const {
    return current_frame_host_.get();
  }
  // Makes `host` the current one; returns the one it replaces.
  std::unique_ptr<RenderFrameHostImpl> SetCurrentFrameHost(
      std::unique_ptr<RenderFrameHostImpl> host);

  FrameTreeNode* AddChild(std::unique_ptr<FrameTreeNode> child);
  void RemoveChild(FrameTreeNode* child);
  void RemoveAllChildren();

  NavigationRequest* navigation_request() const {
    return navigation_request_.get();
  }
  // Replaces the navigation under way (which then finishes as aborted).
  void SetNavigationRequest(std::unique_ptr<NavigationRequest> request);
  // Gives up the navigation under way without finishing it.
  std::unique_ptr<NavigationRequest> TakeNavigationRequest();

 private:
  const int id_;
  const std::string devtools_frame_token_;
  WebContentsImpl* const web_contents_;
  FrameTreeNode* const parent_;
  const std::string name_;
  std::unique_ptr<RenderFrameHostImpl> current_frame_host_;
  std::vector<std::unique_ptr<FrameTreeNode>> children_;
  std::unique_ptr<NavigationRequest> navigation_request_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_FRAME_TREE_NODE_H_

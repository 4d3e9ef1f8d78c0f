#ifndef CONTENT_TEST_SUPPORT_TEST_RENDER_FRAME_HOST_H_
#define CONTENT_TEST_SUPPORT_TEST_RENDER_FRAME_HOST_H_

#include <string>
#include <vector>

#include "content/public/browser/render_frame_host.h"

namespace content {

// A frame registered under its ids and nothing else: no page, process or
// renderer; for tests of code that only finds frames by id. Each has a
// frame-tree node id of its own.
class TestRenderFrameHost : public RenderFrameHost {
 public:
  TestRenderFrameHost(int process_id, int routing_id);
  ~TestRenderFrameHost() override;

  int GetFrameTreeNodeId() const override;
  RenderProcessHost* GetProcess() const override;
  SiteInstance* GetSiteInstance() const override;
  RenderFrameHost* GetParent() const override;
  RenderFrameHost* GetMainFrame() override;
  std::vector<RenderFrameHost*> GetChildren() const override;
  bool IsInPrimaryMainFrame() const override;
  const std::string& GetFrameName() const override;
  const GURL& GetLastCommittedURL() const override;
  const url::Origin& GetLastCommittedOrigin() const override;
  bool IsRenderFrameLive() const override;
  blink::AssociatedInterfaceProvider* GetRemoteAssociatedInterfaces() override;
  // No renderer: scripts end as kFrameGone, nothing reloads, and the frame
  // counts as hidden.
  void ExecuteJavaScript(const std::u16string& code,
                         bool has_user_gesture,
                         JavaScriptResultCallback callback) override;
  bool Reload() override;
  PageVisibilityState GetVisibilityState() override;

 private:
  const int frame_tree_node_id_;
  std::string name_;
  GURL url_;
  url::Origin origin_;
};

}  // namespace content

#endif  // CONTENT_TEST_SUPPORT_TEST_RENDER_FRAME_HOST_H_

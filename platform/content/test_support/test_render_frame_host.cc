/*
 * Gives tests a frame whose answers are fixed: the base class gets the two ids, and the overrides
 * report a lone main frame with no process behind it. Only the frame-tree node id differs by
 * construction order. Scripts still answer through their callback, so code that waits for a result
 * can go on.
 */
#include "content/test_support/test_render_frame_host.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/task/sequenced_task_runner.h"

namespace content {

namespace {
// Below the ids of real frames, which count up from 1.
int g_last_test_frame_tree_node_id = 0;
}  // namespace

// The counter is decremented before use, so the first frame gets -1 and the second -2; ids are not
// reused after a frame is destroyed.
TestRenderFrameHost::TestRenderFrameHost(int process_id, int routing_id)
    : RenderFrameHost(process_id, routing_id),
      frame_tree_node_id_(--g_last_test_frame_tree_node_id) {}

TestRenderFrameHost::~TestRenderFrameHost() = default;

int TestRenderFrameHost::GetFrameTreeNodeId() const {
  return frame_tree_node_id_;
}

RenderProcessHost* TestRenderFrameHost::GetProcess() const {
  return nullptr;
}

SiteInstance* TestRenderFrameHost::GetSiteInstance() const {
  return nullptr;
}

RenderFrameHost* TestRenderFrameHost::GetParent() const {
  return nullptr;
}

// With no parent, the frame is the root of its own tree.
RenderFrameHost* TestRenderFrameHost::GetMainFrame() {
  return this;
}

std::vector<RenderFrameHost*> TestRenderFrameHost::GetChildren() const {
  return {};
}

bool TestRenderFrameHost::IsInPrimaryMainFrame() const {
  return true;
}

const std::string& TestRenderFrameHost::GetFrameName() const {
  return name_;
}

const GURL& TestRenderFrameHost::GetLastCommittedURL() const {
  return url_;
}

const url::Origin& TestRenderFrameHost::GetLastCommittedOrigin() const {
  return origin_;
}

bool TestRenderFrameHost::IsRenderFrameLive() const {
  return false;
}

blink::AssociatedInterfaceProvider*
TestRenderFrameHost::GetRemoteAssociatedInterfaces() {
  return nullptr;
}

void TestRenderFrameHost::ExecuteJavaScript(const std::u16string& code,
                                            bool has_user_gesture,
                                            JavaScriptResultCallback callback) {
  // The callback is posted, not run inside this call, so the caller sees an asynchronous answer as
  // with a real renderer. The calling thread therefore needs a current default task runner, and
  // its loop must run before the result arrives.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(std::move(callback),
                                JavaScriptResultType::kFrameGone,
                                base::Value()));
}

bool TestRenderFrameHost::Reload() {
  return false;
}

PageVisibilityState TestRenderFrameHost::GetVisibilityState() {
  return PageVisibilityState::kHidden;
}

}  // namespace content

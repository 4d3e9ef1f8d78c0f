#ifndef CONTENT_BROWSER_DEVTOOLS_WEB_CONTENTS_DEVTOOLS_AGENT_HOST_H_
#define CONTENT_BROWSER_DEVTOOLS_WEB_CONTENTS_DEVTOOLS_AGENT_HOST_H_

#include <map>
#include <utility>
#include <vector>
#include <string>

#include "content/browser/devtools/devtools_agent_host_impl.h"
#include "content/common/devtools_agent.mojom.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/web_contents_observer.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/remote.h"

namespace content {

// The host of one page. It lives while the page lives (the page keeps a
// reference) and longer while clients hold theirs; when the page goes,
// every client is told AgentHostClosed.
class WebContentsDevToolsAgentHost : public DevToolsAgentHostImpl,
                                     public WebContentsObserver,
                                     public mojom::DevToolsAgentHost {
 public:
  static WebContentsDevToolsAgentHost* FromWebContents(WebContents* contents);
  static scoped_refptr<WebContentsDevToolsAgentHost> GetOrCreate(
      WebContents* contents);

  // DevToolsAgentHost:
  std::string GetType() override;
  std::string GetTitle() override;
  GURL GetURL() override;
  WebContents* GetWebContents() override;
  void DisconnectWebContents() override;
  void ConnectWebContents(WebContents* web_contents) override;
  bool Activate() override;
  void Reload() override;
  bool Close() override;
  void InspectElement(RenderFrameHost* frame, int x, int y) override;

 protected:
  explicit WebContentsDevToolsAgentHost(WebContents* contents);
  ~WebContentsDevToolsAgentHost() override;

  // DevToolsAgentHostImpl:
  void AttachSession(DevToolsSession* session) override;
  void DetachSession(DevToolsSession* session) override;
  void HandleCommand(DevToolsSession* session, DevToolsCommand command,
                     const std::string& raw_message) override;

  // WebContentsObserver:
  void WebContentsDestroyed() override;
  void RenderFrameCreated(RenderFrameHost* frame) override;
  void RenderFrameHostChanged(RenderFrameHost* old_host,
                              RenderFrameHost* new_host) override;
  void PrimaryMainFrameRenderProcessGone(
      base::TerminationStatus status) override;

  // mojom::DevToolsAgentHost (from the renderer; untrusted):
  void DispatchProtocolMessage(int32_t session_id, int32_t call_id,
                               const std::string& message) override;

 private:
  // Connects to the agent of the current main frame when not connected to
  // it yet; every session is attached there anew. False without a live
  // frame.
  bool EnsureAgent();
  // The same for `frame` (a main frame about to take the page over).
  bool ConnectAgent(RenderFrameHost* frame);
  void DropAgent();
  bool HandleBrowserSideCommand(DevToolsSession* session,
                                DevToolsCommand& command);
  void CaptureScreenshot(DevToolsSession* session,
                         const DevToolsCommand& command);
  void DispatchMouseEvent(DevToolsSession* session,
                          const DevToolsCommand& command);
  void DispatchKeyEvent(DevToolsSession* session,
                        const DevToolsCommand& command);
  // Answers once the page has handled the input sent so far.
  void RespondAfterInput(DevToolsSession* session, int id,
                         const std::string& session_id);

  mojo::Remote<mojom::DevToolsAgent> agent_;
  mojo::AssociatedReceiver<mojom::DevToolsAgentHost> agent_host_receiver_{this};
  GlobalRenderFrameHostId agent_frame_;
  std::map<DevToolsSession*, int> session_ids_;
  // Per session, the domains it enabled ("Page.enable" and the like, with
  // their parameters), in order: a new renderer of the page gets them
  // again, so the session goes on as it was.
  std::map<DevToolsSession*, std::vector<std::pair<std::string, std::string>>>
      enabled_domains_;
  int next_session_id_ = 1;
  base::WeakPtrFactory<WebContentsDevToolsAgentHost> weak_factory_{this};

  // The last known URL and title, kept for the listing after the page is
  // disconnected.
  GURL url_;
  std::string title_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_DEVTOOLS_WEB_CONTENTS_DEVTOOLS_AGENT_HOST_H_

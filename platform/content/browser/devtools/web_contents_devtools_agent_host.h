#ifndef CONTENT_BROWSER_DEVTOOLS_WEB_CONTENTS_DEVTOOLS_AGENT_HOST_H_
#define CONTENT_BROWSER_DEVTOOLS_WEB_CONTENTS_DEVTOOLS_AGENT_HOST_H_

#include <string>

#include "content/browser/devtools/devtools_agent_host_impl.h"
#include "content/public/browser/web_contents_observer.h"

namespace content {

// The host of one page. It lives while the page lives (the page keeps a
// reference) and longer while clients hold theirs; when the page goes,
// every client is told AgentHostClosed.
class WebContentsDevToolsAgentHost : public DevToolsAgentHostImpl,
                                     public WebContentsObserver {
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

 protected:
  explicit WebContentsDevToolsAgentHost(WebContents* contents);
  ~WebContentsDevToolsAgentHost() override;

  // WebContentsObserver:
  void WebContentsDestroyed() override;

 private:
  // The last known URL and title, kept for the listing after the page is
  // disconnected.
  GURL url_;
  std::string title_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_DEVTOOLS_WEB_CONTENTS_DEVTOOLS_AGENT_HOST_H_

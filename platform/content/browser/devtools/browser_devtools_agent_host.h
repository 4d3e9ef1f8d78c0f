#ifndef CONTENT_BROWSER_DEVTOOLS_BROWSER_DEVTOOLS_AGENT_HOST_H_
#define CONTENT_BROWSER_DEVTOOLS_BROWSER_DEVTOOLS_AGENT_HOST_H_

#include <map>
#include <memory>
#include <string>

#include "content/browser/devtools/devtools_agent_host_impl.h"

namespace content {

// The browser target: Browser and Target domains, and the sessions with
// other targets that its clients open through Target.attachToTarget (each
// message of such a session carries its "sessionId").
class BrowserDevToolsAgentHost : public DevToolsAgentHostImpl {
 public:
  BrowserDevToolsAgentHost();

  // DevToolsAgentHost:
  std::string GetType() override;
  std::string GetTitle() override;
  GURL GetURL() override;

 protected:
  ~BrowserDevToolsAgentHost() override;

  // DevToolsAgentHostImpl:
  void DetachSession(DevToolsSession* session) override;
  void HandleCommand(DevToolsSession* session, DevToolsCommand command,
                     const std::string& raw_message) override;

 private:
  class ChildSession;

  std::map<std::string, std::unique_ptr<ChildSession>> children_;
};

// Answers the commands every target knows (Browser.getVersion and the
// Target listing); false for others.
bool HandleCommonCommand(DevToolsAgentHost* host, DevToolsSession* session,
                         const DevToolsCommand& command);
// The product's "Name/version".
std::string DevToolsProduct();
// A target as "/json/list" and Target.getTargets describe it.
base::Value::Dict DescribeTargetInfo(DevToolsAgentHost* host);

}  // namespace content

#endif  // CONTENT_BROWSER_DEVTOOLS_BROWSER_DEVTOOLS_AGENT_HOST_H_

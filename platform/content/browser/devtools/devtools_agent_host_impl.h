#ifndef CONTENT_BROWSER_DEVTOOLS_DEVTOOLS_AGENT_HOST_IMPL_H_
#define CONTENT_BROWSER_DEVTOOLS_DEVTOOLS_AGENT_HOST_IMPL_H_

#include <memory>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "content/browser/devtools/devtools_session.h"
#include "content/public/browser/devtools_agent_host.h"

namespace content {

class DevToolsManagerDelegate;

// What every kind of host shares: the sessions of its clients, the id, the
// registry by id, and the embedder's first look at each command.
class DevToolsAgentHostImpl : public DevToolsAgentHost {
 public:
  // The embedder's delegate (made on first use; may be null).
  static DevToolsManagerDelegate* GetManagerDelegate();
  // Every live host, in the order they were made.
  static std::vector<DevToolsAgentHostImpl*> GetAllHosts();

  // DevToolsAgentHost:
  bool AttachClient(DevToolsAgentHostClient* client) override;
  bool DetachClient(DevToolsAgentHostClient* client) override;
  void DispatchProtocolMessage(DevToolsAgentHostClient* client,
                               base::span<const uint8_t> message) override;
  bool IsAttached() override;
  std::string GetId() override;
  std::string GetParentId() override;
  WebContents* GetWebContents() override;
  void DisconnectWebContents() override;
  void ConnectWebContents(WebContents* web_contents) override;
  void InspectElement(RenderFrameHost* frame, int x, int y) override;
  bool Activate() override;
  void Reload() override;
  bool Close() override;
  void ForceDetachAllClients() override;

  DevToolsSession* SessionForClient(DevToolsAgentHostClient* client);
  const std::vector<std::unique_ptr<DevToolsSession>>& sessions() const {
    return sessions_;
  }
  // An event to every attached session.
  void BroadcastEvent(const std::string& method,
                      const base::Value::Dict& params);

 protected:
  DevToolsAgentHostImpl();
  explicit DevToolsAgentHostImpl(std::string id);
  ~DevToolsAgentHostImpl() override;

  // A new session is attached / one is about to go.
  virtual void AttachSession(DevToolsSession* session) {}
  virtual void DetachSession(DevToolsSession* session) {}
  // A well-formed command the embedder left to us; answer it through the
  // session, now or later. The default knows no method.
  virtual void HandleCommand(DevToolsSession* session,
                             DevToolsCommand command,
                             const std::string& raw_message);

 private:
  void DispatchUnhandled(DevToolsAgentHostClient* client,
                         const std::string& message);

  const std::string id_;
  std::vector<std::unique_ptr<DevToolsSession>> sessions_;
  base::WeakPtrFactory<DevToolsAgentHostImpl> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_DEVTOOLS_DEVTOOLS_AGENT_HOST_IMPL_H_

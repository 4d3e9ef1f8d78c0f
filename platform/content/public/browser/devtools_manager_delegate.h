#ifndef CONTENT_PUBLIC_BROWSER_DEVTOOLS_MANAGER_DELEGATE_H_
#define CONTENT_PUBLIC_BROWSER_DEVTOOLS_MANAGER_DELEGATE_H_

#include <stdint.h>

#include <string>

#include "base/containers/span.h"
#include "base/functional/callback.h"

namespace content {

class DevToolsAgentHost;
class DevToolsAgentHostClient;

// The embedder's say in the protocol: browser-level commands it handles
// itself and the discovery page of the remote-debugging server. Handed out
// by ContentBrowserClient::CreateDevToolsManagerDelegate.
class DevToolsManagerDelegate {
 public:
  // Hands the message back for the default handling.
  using NotHandledCallback =
      base::OnceCallback<void(base::span<const uint8_t> message)>;

  virtual ~DevToolsManagerDelegate() = default;

  // Every command a client sends to an agent host passes here first; the
  // delegate either answers it itself (possibly with no response) or runs
  // `callback` with the message.
  virtual void HandleCommand(DevToolsAgentHost* agent_host,
                             DevToolsAgentHostClient* client,
                             base::span<const uint8_t> message,
                             NotHandledCallback callback);

  // HTML served at "/" of the remote-debugging server; empty: a plain
  // listing of the targets.
  virtual std::string GetDiscoveryPageHTML();
  // "Name/version" of the product for "/json/version" and
  // Browser.getVersion; empty: the user agent's last product.
  virtual std::string GetProduct();
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_DEVTOOLS_MANAGER_DELEGATE_H_

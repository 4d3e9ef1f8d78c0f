#ifndef CONTENT_PUBLIC_BROWSER_DEVTOOLS_AGENT_HOST_CLIENT_H_
#define CONTENT_PUBLIC_BROWSER_DEVTOOLS_AGENT_HOST_CLIENT_H_

#include <stdint.h>

#include "base/containers/span.h"
#include "url/gurl.h"

namespace content {

class DevToolsAgentHost;

// One protocol client of an agent host: a DevTools front end, the
// webContents.debugger object, or a remote-debugging connection. UI thread
// only. A client is attached to at most one session per host.
class DevToolsAgentHostClient {
 public:
  virtual ~DevToolsAgentHostClient() = default;

  // One protocol message (a response or an event, JSON text) for this
  // client.
  virtual void DispatchProtocolMessage(DevToolsAgentHost* agent_host,
                                       base::span<const uint8_t> message) = 0;

  // The host detached this client for good (its target went away, or the
  // host was closed). The client must not call the host for this session
  // again; it may attach anew.
  virtual void AgentHostClosed(DevToolsAgentHost* agent_host) = 0;

  // Asked before attaching and on each navigation of the target; a false
  // answer detaches the client (with AgentHostClosed).
  virtual bool MayAttachToURL(const GURL& url, bool is_webui) { return true; }
  // Whether commands that read or write local files are allowed for it.
  virtual bool MayReadLocalFiles() { return true; }
  virtual bool MayWriteLocalFiles() { return true; }
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_DEVTOOLS_AGENT_HOST_CLIENT_H_

#ifndef CONTENT_PUBLIC_BROWSER_DEVTOOLS_AGENT_HOST_H_
#define CONTENT_PUBLIC_BROWSER_DEVTOOLS_AGENT_HOST_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "base/containers/span.h"
#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/ref_counted.h"
#include "base/memory/scoped_refptr.h"
#include "url/gurl.h"

namespace content {

class DevToolsAgentHostClient;
class DevToolsSocketFactory;
class RenderFrameHost;
class WebContents;

// One debuggable target (a page, a worker, the browser process's Node or
// the browser itself) and the protocol sessions of its clients. Clients
// attach, send protocol commands (JSON text) and receive responses and
// events through DevToolsAgentHostClient. Several clients may be attached
// at once, each with its own session. UI thread only.
class DevToolsAgentHost : public base::RefCounted<DevToolsAgentHost> {
 public:
  // Target types as GetType reports them.
  static constexpr char kTypePage[] = "page";
  static constexpr char kTypeFrame[] = "iframe";
  static constexpr char kTypeDedicatedWorker[] = "worker";
  static constexpr char kTypeSharedWorker[] = "shared_worker";
  static constexpr char kTypeServiceWorker[] = "service_worker";
  static constexpr char kTypeBrowser[] = "browser";
  static constexpr char kTypeNode[] = "node";
  static constexpr char kTypeOther[] = "other";

  // The protocol version served ("1.3").
  static std::string GetProtocolVersion();
  // Whether a client may ask for `version` ("1.0" up to the served one).
  static bool IsSupportedProtocolVersion(const std::string& version);

  // The host of a target by its id; null when there is none.
  static scoped_refptr<DevToolsAgentHost> GetForId(const std::string& id);
  // The host of a page; made on first use and kept while the page lives.
  // Null when the page can have no agent (a page being destroyed).
  static scoped_refptr<DevToolsAgentHost> GetOrCreateFor(
      WebContents* web_contents);
  // Whether a page already has a host.
  static bool HasFor(WebContents* web_contents);
  // A host for the browser target (Target and Browser domains); each call
  // makes a new one.
  static scoped_refptr<DevToolsAgentHost> CreateForBrowser();
  // Every target there is now: pages first in the order they were made,
  // then the other kinds.
  static std::vector<scoped_refptr<DevToolsAgentHost>> GetOrCreateAll();

  // The remote-debugging server: HTTP listing ("/json/version",
  // "/json/list") and WebSocket sessions ("/devtools/page/<id>",
  // "/devtools/browser/<id>") on the socket the factory makes. Writes
  // "DevToolsActivePort" (port, newline, browser path) into
  // `active_port_output_directory` when that is not empty. At most one
  // server runs; a second start replaces nothing and is ignored.
  static void StartRemoteDebuggingServer(
      std::unique_ptr<DevToolsSocketFactory> server_socket_factory,
      const base::FilePath& active_port_output_directory,
      const base::FilePath& debug_frontend_dir);
  static void StopRemoteDebuggingServer();
  // The browser target over file descriptors 3 (commands in) and 4
  // (responses out), each message ended by a NUL byte. `on_disconnect`
  // runs once when the other end closes.
  static void StartRemoteDebuggingPipeHandler(base::OnceClosure on_disconnect);
  static void StopRemoteDebuggingPipeHandler();

  // Attaches `client` with a new session; false when it is attached
  // already or refused (MayAttachToURL).
  virtual bool AttachClient(DevToolsAgentHostClient* client) = 0;
  // Ends the client's session (no AgentHostClosed for it); false when it
  // was not attached.
  virtual bool DetachClient(DevToolsAgentHostClient* client) = 0;
  // Sends one command of an attached client. Malformed messages are
  // answered with a protocol error; a client that is not attached is
  // ignored.
  virtual void DispatchProtocolMessage(DevToolsAgentHostClient* client,
                                       base::span<const uint8_t> message) = 0;
  // Whether any client is attached.
  virtual bool IsAttached() = 0;

  // Unique, stable for the host's life; used in URLs of the server.
  virtual std::string GetId() = 0;
  // One of the kType... values.
  virtual std::string GetType() = 0;
  virtual std::string GetTitle() = 0;
  virtual GURL GetURL() = 0;
  // Id of the target this one belongs to (a page for its frames and
  // dedicated workers); empty for none.
  virtual std::string GetParentId() = 0;

  // The page of a page host, while it lives; null for other kinds.
  virtual WebContents* GetWebContents() = 0;
  // Moves a page host away from its page and onto another (the debugger
  // module keeps its session across page swaps); sessions stay attached.
  virtual void DisconnectWebContents() = 0;
  virtual void ConnectWebContents(WebContents* web_contents) = 0;

  // Asks the attached clients' front ends to select the element at (x, y)
  // of `frame` (page hosts only): they get "Overlay.inspectNodeRequested"
  // with the node's backend id.
  virtual void InspectElement(RenderFrameHost* frame, int x, int y) = 0;
  // Brings the target to the front; false when it cannot.
  virtual bool Activate() = 0;
  // Reloads a page; nothing for other kinds.
  virtual void Reload() = 0;
  // Closes the target (a page is closed as window.close would); false
  // when it cannot.
  virtual bool Close() = 0;
  // Detaches every client, each with AgentHostClosed.
  virtual void ForceDetachAllClients() = 0;

 protected:
  friend class base::RefCounted<DevToolsAgentHost>;
  DevToolsAgentHost() = default;
  virtual ~DevToolsAgentHost() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_DEVTOOLS_AGENT_HOST_H_

/*
 * Keeps the sessions between a debugging target and its clients, and carries each incoming message
 * to the code that answers it. A message from an attached client goes to the embedder's delegate
 * first; whatever the delegate hands back is parsed and given to the virtual HandleCommand, whose
 * default reports an unknown method. Hosts enter a process-wide registry on construction and leave
 * it on destruction, which is how they are found by id. Clients are held as raw pointers, so a
 * client must detach before it is destroyed.
 */
#include "content/browser/devtools/devtools_agent_host_impl.h"

#include <algorithm>

#include "base/functional/bind.h"
#include "base/no_destructor.h"
#include "base/unguessable_token.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/devtools_agent_host_client.h"
#include "content/public/browser/devtools_manager_delegate.h"

namespace content {

namespace {

// The pointers hold no reference: a host adds itself in its constructor and removes itself in its
// destructor. The vector is never destroyed, so a host released late in shutdown can still remove
// itself.
std::vector<DevToolsAgentHostImpl*>& Registry() {
  static base::NoDestructor<std::vector<DevToolsAgentHostImpl*>> hosts;
  return *hosts;
}

}  // namespace

// By default the message goes straight back unchanged, which makes the host handle it itself.
void DevToolsManagerDelegate::HandleCommand(DevToolsAgentHost* agent_host,
                                            DevToolsAgentHostClient* client,
                                            base::span<const uint8_t> message,
                                            NotHandledCallback callback) {
  std::move(callback).Run(message);
}

// Empty makes the HTTP server build its own plain list of targets.
std::string DevToolsManagerDelegate::GetDiscoveryPageHTML() {
  return std::string();
}

// Empty makes DevToolsProduct fall back to the end of the user agent.
std::string DevToolsManagerDelegate::GetProduct() {
  return std::string();
}

// static
std::string DevToolsAgentHost::GetProtocolVersion() {
  return "1.3";
}

// static
bool DevToolsAgentHost::IsSupportedProtocolVersion(const std::string& version) {
  return version == "1.0" || version == "1.1" || version == "1.2" ||
         version == "1.3";
}

// static
scoped_refptr<DevToolsAgentHost> DevToolsAgentHost::GetForId(
    const std::string& id) {
  // Searches in creation order. The result holds a reference, so the host outlives whatever the
  // caller does with it.
  for (DevToolsAgentHostImpl* host : Registry()) {
    if (host->GetId() == id)
      return scoped_refptr<DevToolsAgentHost>(host);
  }
  return nullptr;
}

// static
DevToolsManagerDelegate* DevToolsAgentHostImpl::GetManagerDelegate() {
  // Asked for once, on the first call; a null answer is kept too and not asked for again.
  static base::NoDestructor<std::unique_ptr<DevToolsManagerDelegate>> delegate(
      GetBrowserClient()->CreateDevToolsManagerDelegate());
  return delegate->get();
}

// static
std::vector<DevToolsAgentHostImpl*> DevToolsAgentHostImpl::GetAllHosts() {
  // A copy, so hosts that come or go do not disturb a caller's loop; the pointers in it still hold
  // no reference.
  return Registry();
}

DevToolsAgentHostImpl::DevToolsAgentHostImpl()
    : DevToolsAgentHostImpl(base::UnguessableToken::Create().ToString()) {}

// For hosts that need an id of their own choosing. Uniqueness is not checked here: with
// duplicates, GetForId returns the one made first.
DevToolsAgentHostImpl::DevToolsAgentHostImpl(std::string id)
    : id_(std::move(id)) {
  Registry().push_back(this);
}

DevToolsAgentHostImpl::~DevToolsAgentHostImpl() {
  auto& hosts = Registry();
  hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
}

DevToolsSession* DevToolsAgentHostImpl::SessionForClient(
    DevToolsAgentHostClient* client) {
  for (auto& session : sessions_) {
    if (session->client() == client)
      return session.get();
  }
  return nullptr;
}

bool DevToolsAgentHostImpl::AttachClient(DevToolsAgentHostClient* client) {
  // One session per client at most, which is what lets SessionForClient identify a session by its
  // client alone.
  if (!client || SessionForClient(client))
    return false;
  // The client decides from the target's URL; the second argument tells it whether the scheme is
  // devtools.
  if (!client->MayAttachToURL(GetURL(), GetURL().SchemeIs("devtools")))
    return false;
  // The session is in the list before the hook runs, so an override already sees IsAttached() as
  // true.
  sessions_.push_back(std::make_unique<DevToolsSession>(this, client));
  AttachSession(sessions_.back().get());
  return true;
}

bool DevToolsAgentHostImpl::DetachClient(DevToolsAgentHostClient* client) {
  auto it = std::find_if(sessions_.begin(), sessions_.end(),
                         [client](const std::unique_ptr<DevToolsSession>& s) {
                           return s->client() == client;
                         });
  if (it == sessions_.end())
    return false;
  // Keep ourselves alive: the last reference may be the client's.
  scoped_refptr<DevToolsAgentHost> protect(this);
  // The hook runs while the session is still listed and intact, so an override can clean up what
  // depends on it.
  DetachSession(it->get());
  // Moved to a local, which leaves a null slot for the find below. The session is thus destroyed
  // on return, after leaving the list but before protect lets the host go.
  std::unique_ptr<DevToolsSession> session = std::move(*it);
  sessions_.erase(std::find(sessions_.begin(), sessions_.end(), nullptr));
  return true;
}

void DevToolsAgentHostImpl::ForceDetachAllClients() {
  scoped_refptr<DevToolsAgentHost> protect(this);
  // Starts from the front again each round, because a client may change the list while being told.
  // Detaching comes before AgentHostClosed, since the client may delete itself there; the pointer
  // is not used afterwards.
  while (!sessions_.empty()) {
    DevToolsAgentHostClient* client = sessions_.front()->client();
    DetachClient(client);
    client->AgentHostClosed(this);
  }
}

void DevToolsAgentHostImpl::DispatchProtocolMessage(
    DevToolsAgentHostClient* client, base::span<const uint8_t> message) {
  if (!SessionForClient(client))
    return;
  DevToolsManagerDelegate* delegate = GetManagerDelegate();
  if (!delegate) {
    DispatchUnhandled(client, std::string(message.begin(), message.end()));
    return;
  }
  // The delegate may run the callback later, when the host is gone; the weak pointer then turns it
  // into a no-op. The client pointer may be stale too, but DispatchUnhandled only compares it with
  // the attached clients.
  base::WeakPtr<DevToolsAgentHostImpl> weak = weak_factory_.GetWeakPtr();
  delegate->HandleCommand(
      this, client, message,
      base::BindOnce(
          [](base::WeakPtr<DevToolsAgentHostImpl> host,
             DevToolsAgentHostClient* client,
             base::span<const uint8_t> unhandled) {
            if (host)
              host->DispatchUnhandled(
                  client, std::string(unhandled.begin(), unhandled.end()));
          },
          weak, client));
}

void DevToolsAgentHostImpl::DispatchUnhandled(DevToolsAgentHostClient* client,
                                              const std::string& message) {
  DevToolsSession* session = SessionForClient(client);
  if (!session)
    return;
  DevToolsCommand command;
  if (!ParseDevToolsCommand(message, session, &command))
    return;
  // The raw text goes along with the parsed command because the browser target needs it to forward
  // a message to a child session.
  HandleCommand(session, std::move(command), message);
}

void DevToolsAgentHostImpl::HandleCommand(DevToolsSession* session,
                                          DevToolsCommand command,
                                          const std::string& raw_message) {
  session->SendError(command.id, kProtocolMethodNotFound,
                     "'" + command.method + "' wasn't found",
                     command.session_id);
}

void DevToolsAgentHostImpl::BroadcastEvent(const std::string& method,
                                           const base::Value::Dict& params) {
  // A client may detach itself while handling the event.
  std::vector<DevToolsAgentHostClient*> clients;
  for (auto& session : sessions_)
    clients.push_back(session->client());
  for (DevToolsAgentHostClient* client : clients) {
    // Looked up again for each client, as handling an earlier event may have detached this one.
    // Each session gets its own clone of the parameters.
    if (DevToolsSession* session = SessionForClient(client))
      session->SendEvent(method, params.Clone());
  }
}

bool DevToolsAgentHostImpl::IsAttached() {
  return !sessions_.empty();
}

std::string DevToolsAgentHostImpl::GetId() {
  return id_;
}

// Empty means no parent; the target descriptions then leave the key out.
std::string DevToolsAgentHostImpl::GetParentId() {
  return std::string();
}

WebContents* DevToolsAgentHostImpl::GetWebContents() {
  return nullptr;
}

void DevToolsAgentHostImpl::DisconnectWebContents() {}

void DevToolsAgentHostImpl::ConnectWebContents(WebContents* web_contents) {}

void DevToolsAgentHostImpl::InspectElement(RenderFrameHost* frame, int x,
                                           int y) {}

// False says that this kind of target cannot do it, which the HTTP server reports as an error.
// Close below follows the same rule.
bool DevToolsAgentHostImpl::Activate() {
  return false;
}

void DevToolsAgentHostImpl::Reload() {}

bool DevToolsAgentHostImpl::Close() {
  return false;
}

}  // namespace content

/*
 * Answers protocol commands sent to the browser target and relays traffic between its clients and
 * other targets. A command with a session id goes to the matching ChildSession, which acts as a
 * client of the other target and tags that target's messages with the id before passing them to
 * the parent session. Commands without one are tried against the shared set first, then the Target
 * methods here, and finally the base class, which reports an unknown method. children_ ties this
 * together: it owns the child sessions by id, and an entry must go before its parent session does.
 */
#include "content/browser/devtools/browser_devtools_agent_host.h"

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/unguessable_token.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/devtools_agent_host_client.h"
#include "content/public/browser/devtools_manager_delegate.h"
#include "v8.h"

namespace content {

// A non-empty name from the embedder's delegate wins. Otherwise the last space-separated token of
// the user agent is used, so "Mozilla/5.0 (X11) Foo/1.2" gives "Foo/1.2"; a user agent without a
// space is returned whole.
std::string DevToolsProduct() {
  if (DevToolsManagerDelegate* delegate =
          DevToolsAgentHostImpl::GetManagerDelegate()) {
    std::string product = delegate->GetProduct();
    if (!product.empty())
      return product;
  }
  std::string user_agent = GetBrowserClient()->GetUserAgent();
  size_t space = user_agent.rfind(' ');
  return space == std::string::npos ? user_agent
                                    : user_agent.substr(space + 1);
}

base::Value::Dict DescribeTargetInfo(DevToolsAgentHost* host) {
  base::Value::Dict info;
  info.Set("targetId", host->GetId());
  info.Set("type", host->GetType());
  info.Set("title", host->GetTitle());
  info.Set("url", host->GetURL().spec());
  info.Set("attached", host->IsAttached());
  info.Set("canAccessOpener", false);
  // An empty parent id means there is no parent, and the key is then left out rather than sent as
  // an empty string.
  if (!host->GetParentId().empty())
    info.Set("openerId", host->GetParentId());
  return info;
}

// True means the command has been answered, with an error as much as with a result, so the caller
// must not answer it again. Each reply carries command.session_id back, which lets the client
// match it to the session it used.
bool HandleCommonCommand(DevToolsAgentHost* host, DevToolsSession* session,
                         const DevToolsCommand& command) {
  if (command.method == "Browser.getVersion") {
    base::Value::Dict result;
    result.Set("protocolVersion", DevToolsAgentHost::GetProtocolVersion());
    result.Set("product", DevToolsProduct());
    result.Set("revision", "");
    result.Set("userAgent", GetBrowserClient()->GetUserAgent());
    result.Set("jsVersion", v8::V8::GetVersion());
    session->SendResponse(command.id, std::move(result), command.session_id);
    return true;
  }
  if (command.method == "Target.getTargets") {
    base::Value::List infos;
    for (auto& target : DevToolsAgentHost::GetOrCreateAll())
      infos.Append(DescribeTargetInfo(target.get()));
    base::Value::Dict result;
    result.Set("targetInfos", std::move(infos));
    session->SendResponse(command.id, std::move(result), command.session_id);
    return true;
  }
  if (command.method == "Target.getTargetInfo") {
    const std::string* id = command.params.FindString("targetId");
    // Without a targetId the host describes itself; an id that matches no live host leads to the
    // error below, not to this fallback.
    scoped_refptr<DevToolsAgentHost> target =
        id ? DevToolsAgentHost::GetForId(*id)
           : scoped_refptr<DevToolsAgentHost>(host);
    if (!target) {
      session->SendError(command.id, kProtocolInvalidParams,
                         "No target with given id found", command.session_id);
      return true;
    }
    base::Value::Dict result;
    result.Set("targetInfo", DescribeTargetInfo(target.get()));
    session->SendResponse(command.id, std::move(result), command.session_id);
    return true;
  }
  return false;
}

// One client's session with another target, carried over the browser
// target's session.
class BrowserDevToolsAgentHost::ChildSession : public DevToolsAgentHostClient {
 public:
  // Construction does not attach, because attaching can be refused; the creator calls Attach and
  // keeps the object only if that succeeds. Each ChildSession is a separate client to its target,
  // so one parent can hold several sessions with the same target under different ids.
  ChildSession(BrowserDevToolsAgentHost* owner, DevToolsSession* parent,
               scoped_refptr<DevToolsAgentHost> target, std::string id)
      : owner_(owner),
        parent_(parent),
        target_(std::move(target)),
        id_(std::move(id)) {}
  ~ChildSession() override {
    // target_ is null when the target itself ended the session, as AgentHostClosed clears it;
    // there is nothing left to detach then.
    if (target_)
      target_->DetachClient(this);
  }

  bool Attach() { return target_->AttachClient(this); }
  DevToolsSession* parent() const { return parent_; }
  DevToolsAgentHost* target() const { return target_.get(); }
  void Send(const std::string& message) {
    target_->DispatchProtocolMessage(this, base::as_byte_span(message));
  }

  // DevToolsAgentHostClient:
  void DispatchProtocolMessage(DevToolsAgentHost* host,
                               base::span<const uint8_t> message) override {
    // Replies and events from the target both come through here. The JSON is parsed so that the id
    // can be added at the top level: {"id":7,"result":{}} leaves with a "sessionId" member beside
    // those two. Anything that is not a JSON object is dropped.
    std::optional<base::Value> value = base::JSONReader::Read(
        std::string_view(reinterpret_cast<const char*>(message.data()),
                         message.size()));
    if (!value || !value->is_dict())
      return;
    value->GetDict().Set("sessionId", id_);
    parent_->SendMessage(base::WriteJson(*value).value_or("{}"));
  }
  void AgentHostClosed(DevToolsAgentHost* host) override {
    // Cleared first so that the destructor, run by the erase below, does not detach from a host
    // that has already dropped this client.
    target_ = nullptr;
    base::Value::Dict params;
    params.Set("sessionId", id_);
    params.Set("targetId", host->GetId());
    // These are copied to locals because the erase destroys this object; no member may be read
    // after it. The event goes out last, when the id no longer names a session.
    DevToolsSession* parent = parent_;
    BrowserDevToolsAgentHost* owner = owner_;
    std::string id = id_;
    owner->children_.erase(id);  // Deletes this.
    parent->SendEvent("Target.detachedFromTarget", std::move(params));
  }

 private:
  // A raw pointer is enough: the owner holds this object in children_ and clears that map in its
  // destructor.
  BrowserDevToolsAgentHost* const owner_;
  // Valid because DetachSession erases the children of a session before DetachClient destroys that
  // session.
  DevToolsSession* const parent_;
  // Holds a reference, so the target stays alive while the session is open.
  scoped_refptr<DevToolsAgentHost> target_;
  // The same string as this object's key in children_; AgentHostClosed relies on that to erase
  // itself.
  const std::string id_;
};

BrowserDevToolsAgentHost::BrowserDevToolsAgentHost() = default;

BrowserDevToolsAgentHost::~BrowserDevToolsAgentHost() {
  // Each child's destructor detaches from its target, and this happens while the parent sessions
  // in the base class still exist.
  children_.clear();
}

// static
scoped_refptr<DevToolsAgentHost> DevToolsAgentHost::CreateForBrowser() {
  // Each call makes a new host with its own random id, registered by the base constructor, so two
  // callers do not share sessions.
  return scoped_refptr<DevToolsAgentHost>(new BrowserDevToolsAgentHost());
}

std::string BrowserDevToolsAgentHost::GetType() {
  return kTypeBrowser;
}

std::string BrowserDevToolsAgentHost::GetTitle() {
  return std::string();
}

// The base AttachClient passes this empty URL to the client's MayAttachToURL.
GURL BrowserDevToolsAgentHost::GetURL() {
  return GURL();
}

// Runs while the session still exists. Every child opened through it is erased here, which also
// detaches it from its target; one left behind would keep a dangling parent_. The iterator comes
// from erase because the erased one is no longer valid.
void BrowserDevToolsAgentHost::DetachSession(DevToolsSession* session) {
  for (auto it = children_.begin(); it != children_.end();) {
    if (it->second->parent() == session)
      it = children_.erase(it);
    else
      ++it;
  }
}

void BrowserDevToolsAgentHost::HandleCommand(DevToolsSession* session,
                                             DevToolsCommand command,
                                             const std::string& raw_message) {
  // Routing comes before any method is looked at, so even Browser.getVersion goes to the child's
  // target when it carries a session id.
  if (!command.session_id.empty()) {
    auto it = children_.find(command.session_id);
    // An id that belongs to another client's session gets the same error as an unknown one, so
    // clients cannot use each other's sessions.
    if (it == children_.end() || it->second->parent() != session) {
      session->SendError(command.id, kProtocolServerError,
                         "Session with given id not found.",
                         command.session_id);
      return;
    }
    // The target answers as if the command were its own; the child
    // session puts the session id back on the way out.
    std::optional<base::Value> value = base::JSONReader::Read(raw_message);
    value->GetDict().Remove("sessionId");
    it->second->Send(base::WriteJson(*value).value_or("{}"));
    return;
  }
  if (HandleCommonCommand(this, session, command))
    return;
  const std::string& method = command.method;
  if (method == "Target.attachToTarget") {
    const std::string* id = command.params.FindString("targetId");
    scoped_refptr<DevToolsAgentHost> target =
        id ? DevToolsAgentHost::GetForId(*id) : nullptr;
    // The browser target cannot be attached to itself; asking for that reads as an unknown id.
    if (!target || target.get() == this) {
      session->SendError(command.id, kProtocolInvalidParams,
                         "No target with given id found");
      return;
    }
    std::string session_id = base::UnguessableToken::Create().ToString();
    auto child = std::make_unique<ChildSession>(this, session, target,
                                                session_id);
    // On failure the child is destroyed on return, having never entered children_, and the client
    // sees only the error.
    if (!child->Attach()) {
      session->SendError(command.id, kProtocolServerError,
                         "Failed to attach to target");
      return;
    }
    // Stored before the event is sent, so a command naming the new session can be routed from the
    // moment the client learns the id.
    children_[session_id] = std::move(child);
    base::Value::Dict event;
    event.Set("sessionId", session_id);
    event.Set("targetInfo", DescribeTargetInfo(target.get()));
    event.Set("waitingForDebugger", false);
    session->SendEvent("Target.attachedToTarget", std::move(event));
    base::Value::Dict result;
    result.Set("sessionId", session_id);
    session->SendResponse(command.id, std::move(result));
    return;
  }
  if (method == "Target.detachFromTarget") {
    const std::string* id = command.params.FindString("sessionId");
    // A missing sessionId is treated like an unknown one: both give the end iterator and the error
    // below.
    auto it = id ? children_.find(*id) : children_.end();
    if (it == children_.end() || it->second->parent() != session) {
      session->SendError(command.id, kProtocolServerError,
                         "No session with given id");
      return;
    }
    // Read before the erase, which destroys the child and drops its reference to the target. A
    // child found in the map still has its target, since AgentHostClosed clears the pointer and
    // erases the entry in one go.
    std::string target_id = it->second->target()->GetId();
    children_.erase(it);
    base::Value::Dict event;
    event.Set("sessionId", *id);
    event.Set("targetId", target_id);
    session->SendEvent("Target.detachedFromTarget", std::move(event));
    session->SendResponse(command.id, base::Value::Dict());
    return;
  }
  if (method == "Target.closeTarget" || method == "Target.activateTarget") {
    const std::string* id = command.params.FindString("targetId");
    // The reference keeps the host alive through Close, even if closing drops the others.
    scoped_refptr<DevToolsAgentHost> target =
        id ? DevToolsAgentHost::GetForId(*id) : nullptr;
    if (!target) {
      session->SendError(command.id, kProtocolInvalidParams,
                         "No target with given id found");
      return;
    }
    base::Value::Dict result;
    // Only closeTarget reports its outcome; the reply to activateTarget is an empty result
    // whatever Activate returned.
    if (method == "Target.closeTarget")
      result.Set("success", target->Close());
    else
      target->Activate();
    session->SendResponse(command.id, std::move(result));
    return;
  }
  if (method == "Target.setDiscoverTargets") {
    // The reply precedes the events. With "discover" true, one targetCreated follows for each
    // target that exists now; false or missing gets the reply alone.
    session->SendResponse(command.id, base::Value::Dict());
    if (command.params.FindBool("discover").value_or(false)) {
      for (auto& target : DevToolsAgentHost::GetOrCreateAll()) {
        base::Value::Dict event;
        event.Set("targetInfo", DescribeTargetInfo(target.get()));
        session->SendEvent("Target.targetCreated", std::move(event));
      }
    }
    return;
  }
  // None of the methods above matched, so the base class answers with method-not-found.
  DevToolsAgentHostImpl::HandleCommand(session, std::move(command),
                                       raw_message);
}

}  // namespace content

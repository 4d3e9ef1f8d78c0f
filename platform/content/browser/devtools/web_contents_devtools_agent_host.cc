#include "content/browser/devtools/web_contents_devtools_agent_host.h"

#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/web_contents.h"
#include "content/public/browser/web_contents_user_data.h"

namespace content {

namespace {

// The page's reference to its host.
class HostHolder : public WebContentsUserData<HostHolder> {
 public:
  HostHolder(WebContents& contents,
             scoped_refptr<WebContentsDevToolsAgentHost> host)
      : WebContentsUserData<HostHolder>(contents), host(std::move(host)) {}
  scoped_refptr<WebContentsDevToolsAgentHost> host;
};

}  // namespace

// static
scoped_refptr<DevToolsAgentHost> DevToolsAgentHost::GetOrCreateFor(
    WebContents* web_contents) {
  return WebContentsDevToolsAgentHost::GetOrCreate(web_contents);
}

// static
bool DevToolsAgentHost::HasFor(WebContents* web_contents) {
  return WebContentsDevToolsAgentHost::FromWebContents(web_contents) != nullptr;
}

// static
std::vector<scoped_refptr<DevToolsAgentHost>>
DevToolsAgentHost::GetOrCreateAll() {
  std::vector<scoped_refptr<DevToolsAgentHost>> result;
  for (WebContents* contents : WebContents::GetAllWebContents()) {
    if (auto host = WebContentsDevToolsAgentHost::GetOrCreate(contents))
      result.push_back(host);
  }
  for (DevToolsAgentHostImpl* host : DevToolsAgentHostImpl::GetAllHosts()) {
    std::string type = host->GetType();
    if (type == kTypePage || type == kTypeBrowser)
      continue;
    result.push_back(scoped_refptr<DevToolsAgentHost>(host));
  }
  return result;
}

// static
WebContentsDevToolsAgentHost* WebContentsDevToolsAgentHost::FromWebContents(
    WebContents* contents) {
  HostHolder* holder = HostHolder::FromWebContents(contents);
  return holder ? holder->host.get() : nullptr;
}

// static
scoped_refptr<WebContentsDevToolsAgentHost>
WebContentsDevToolsAgentHost::GetOrCreate(WebContents* contents) {
  if (!contents)
    return nullptr;
  if (WebContentsDevToolsAgentHost* host = FromWebContents(contents))
    return scoped_refptr<WebContentsDevToolsAgentHost>(host);
  if (contents->IsBeingDestroyed())
    return nullptr;
  scoped_refptr<WebContentsDevToolsAgentHost> host(
      new WebContentsDevToolsAgentHost(contents));
  contents->SetUserData(HostHolder::UserDataKey(),
                        std::make_unique<HostHolder>(*contents, host));
  return host;
}

WebContentsDevToolsAgentHost::WebContentsDevToolsAgentHost(
    WebContents* contents)
    : WebContentsObserver(contents) {}

WebContentsDevToolsAgentHost::~WebContentsDevToolsAgentHost() = default;

std::string WebContentsDevToolsAgentHost::GetType() {
  return kTypePage;
}

std::string WebContentsDevToolsAgentHost::GetTitle() {
  if (WebContents* contents = web_contents()) {
    title_ = base::UTF16ToUTF8(contents->GetTitle());
    if (title_.empty())
      title_ = GetURL().spec();
  }
  return title_;
}

GURL WebContentsDevToolsAgentHost::GetURL() {
  if (WebContents* contents = web_contents()) {
    url_ = contents->GetVisibleURL();
    if (url_.is_empty())
      url_ = contents->GetLastCommittedURL();
  }
  return url_;
}

WebContents* WebContentsDevToolsAgentHost::GetWebContents() {
  return web_contents();
}

void WebContentsDevToolsAgentHost::DisconnectWebContents() {
  Observe(nullptr);
}

void WebContentsDevToolsAgentHost::ConnectWebContents(
    WebContents* web_contents) {
  Observe(web_contents);
}

bool WebContentsDevToolsAgentHost::Activate() {
  return web_contents() != nullptr;
}

void WebContentsDevToolsAgentHost::Reload() {
  if (WebContents* contents = web_contents())
    contents->GetController().Reload(NavigationController::ReloadType::NORMAL,
                                     false);
}

bool WebContentsDevToolsAgentHost::Close() {
  WebContents* contents = web_contents();
  if (!contents)
    return false;
  contents->ClosePage();
  return true;
}

void WebContentsDevToolsAgentHost::WebContentsDestroyed() {
  scoped_refptr<DevToolsAgentHost> protect(this);
  GetURL();
  GetTitle();
  Observe(nullptr);
  ForceDetachAllClients();
}

}  // namespace content

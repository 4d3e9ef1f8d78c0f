/*
 * Groups pages by site and ties each group to one renderer process host. GetSiteForURL reduces a
 * URL to its site, and SetSite, the lookup and the comparison all go through it, so they agree on
 * what a site is. The constructor creates the process host and holds a keep-alive on it until
 * destruction, while the site may be set later, and only once. Registering needs that site first.
 */
#include "content/browser/site_instance_impl.h"

#include <map>
#include <string>
#include <utility>

#include "base/no_destructor.h"

#include "content/browser/renderer_host/render_process_host_impl.h"
#include "net/base/registry_controlled_domain.h"

namespace content {

namespace {

int g_next_site_instance_id = 1;

// The instances pages of a process-per-site site join, by browser context
// and site.
std::map<std::pair<BrowserContext*, GURL>, SiteInstanceImpl*>&
ProcessPerSiteInstances() {
  // Never destroyed, so an instance that dies late during shutdown can still look itself up.
  static base::NoDestructor<
      std::map<std::pair<BrowserContext*, GURL>, SiteInstanceImpl*>>
      instances;
  return *instances;
}

}  // namespace

// static
GURL SiteInstance::GetSiteForURL(const GURL& url) {
  if (!url.is_valid() || url.SchemeIs("about"))
    return GURL();
  if (url.SchemeIsFile())
    return GURL("file:///");
  // For example, "data:text/html,x" becomes "data:".
  if (url.host().empty())
    return GURL(url.scheme() + ":");
  // A scheme without domains (an extension's, whose host is its id): each
  // host is a site of its own, never one for the whole scheme.
  if (!url.IsStandard())
    return GURL(url.scheme() + "://" + url.host() + "/");
  std::string domain =
      net::registry_controlled_domains::GetDomainAndRegistry(url.host());
  // IP addresses and names such as localhost have no registrable domain, so the host itself
  // serves.
  if (domain.empty())
    domain = url.host();
  return GURL(url.scheme() + "://" + domain + "/");
}

// static
scoped_refptr<SiteInstanceImpl> SiteInstanceImpl::Create(
    BrowserContext* browser_context) {
  return base::WrapRefCounted(new SiteInstanceImpl(browser_context));
}

// static
scoped_refptr<SiteInstanceImpl> SiteInstanceImpl::CreateForURL(
    BrowserContext* browser_context,
    const GURL& url) {
  scoped_refptr<SiteInstanceImpl> instance = Create(browser_context);
  instance->SetSite(url);
  return instance;
}

SiteInstanceImpl::SiteInstanceImpl(BrowserContext* browser_context)
    : id_(g_next_site_instance_id++),
      process_(new RenderProcessHostImpl(browser_context)) {
  process_->IncrementKeepAliveRefCount();
}

SiteInstanceImpl::~SiteInstanceImpl() {
  if (registered_for_site_) {
    auto& instances = ProcessPerSiteInstances();
    // A later instance may have taken over the entry, so only its own is erased. This comes before
    // the keep-alive is released because GetBrowserContext reads process_.
    auto it = instances.find({GetBrowserContext(), site_});
    if (it != instances.end() && it->second == this) instances.erase(it);
  }
  process_->DecrementKeepAliveRefCount();
}

// static
SiteInstanceImpl* SiteInstanceImpl::FindForProcessPerSite(
    BrowserContext* browser_context,
    const GURL& url) {
  const GURL site = GetSiteForURL(url);
  if (site.is_empty()) return nullptr;
  auto& instances = ProcessPerSiteInstances();
  auto it = instances.find({browser_context, site});
  // An entry with a dead process stays in the map until it is replaced or its instance goes.
  if (it == instances.end() ||
      !it->second->process()->IsInitializedAndNotDead())
    return nullptr;
  return it->second;
}

void SiteInstanceImpl::RegisterForProcessPerSite() {
  if (site_.is_empty() || registered_for_site_) return;
  registered_for_site_ = true;
  // Replaces any earlier instance of the same site. The map holds a plain pointer and does not
  // keep the instance alive.
  ProcessPerSiteInstances()[{GetBrowserContext(), site_}] = this;
}

void SiteInstanceImpl::SetSite(const GURL& url) {
  if (site_.is_empty())
    site_ = GetSiteForURL(url);
}

int SiteInstanceImpl::GetId() const {
  return id_;
}

const GURL& SiteInstanceImpl::GetSiteURL() const {
  return site_;
}

bool SiteInstanceImpl::HasSite() const {
  return !site_.is_empty();
}

RenderProcessHost* SiteInstanceImpl::GetProcess() {
  return process_;
}

BrowserContext* SiteInstanceImpl::GetBrowserContext() const {
  return process_->GetBrowserContext();
}

bool SiteInstanceImpl::IsSameSiteWithURL(const GURL& url) const {
  const GURL site = GetSiteForURL(url);
  // A URL without a site, such as about:blank, fits every instance.
  return site.is_empty() || site == site_;
}

}  // namespace content

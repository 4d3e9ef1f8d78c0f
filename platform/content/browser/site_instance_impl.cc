#include "content/browser/site_instance_impl.h"

#include <string>

#include "content/browser/renderer_host/render_process_host_impl.h"
#include "net/base/registry_controlled_domain.h"

namespace content {

namespace {

int g_next_site_instance_id = 1;

}  // namespace

// static
GURL SiteInstance::GetSiteForURL(const GURL& url) {
  if (!url.is_valid() || url.SchemeIs("about"))
    return GURL();
  if (url.SchemeIsFile())
    return GURL("file:///");
  if (!url.IsStandard() || url.host().empty())
    return GURL(url.scheme() + ":");
  std::string domain =
      net::registry_controlled_domains::GetDomainAndRegistry(url.host());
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
  process_->DecrementKeepAliveRefCount();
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
  return site.is_empty() || site == site_;
}

}  // namespace content

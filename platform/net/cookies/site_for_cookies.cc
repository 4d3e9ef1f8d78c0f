/*
 * Reduces a URL to its scheme and registrable domain, and builds a URL back from that pair.
 */
#include "net/cookies/site_for_cookies.h"

#include "net/base/registry_controlled_domain.h"

namespace net {

SiteForCookies::SiteForCookies() = default;
SiteForCookies::SiteForCookies(const SiteForCookies&) = default;
SiteForCookies& SiteForCookies::operator=(const SiteForCookies&) = default;
SiteForCookies::~SiteForCookies() = default;

// static
SiteForCookies SiteForCookies::FromUrl(const GURL& url) {
  SiteForCookies site;
  // Returning before the scheme is set is what makes the result null.
  if (!url.is_valid() || !url.has_host())
    return site;
  std::string domain =
      registry_controlled_domains::GetDomainAndRegistry(url.host_piece());
  site.scheme_ = url.scheme();
  site.registrable_domain_ = domain.empty() ? url.host() : domain;
  return site;
}

GURL SiteForCookies::RepresentativeUrl() const {
  if (IsNull())
    return GURL();
  return GURL(scheme_ + "://" + registrable_domain_ + "/");
}

}  // namespace net

#ifndef NET_COOKIES_SITE_FOR_COOKIES_H_
#define NET_COOKIES_SITE_FOR_COOKIES_H_

#include <string>

#include "url/gurl.h"

namespace net {

// The site a request is made for, against which cookies are judged
// first-party: a scheme and a registrable domain (the host itself when it
// has none, such as "localhost" or an IP address). Null for URLs without a
// host.
class SiteForCookies {
 public:
  SiteForCookies();
  SiteForCookies(const SiteForCookies&);
  SiteForCookies& operator=(const SiteForCookies&);
  ~SiteForCookies();

  static SiteForCookies FromUrl(const GURL& url);

  bool IsNull() const { return scheme_.empty(); }

  // "scheme://registrable-domain/"; an empty GURL when null.
  GURL RepresentativeUrl() const;

  friend bool operator==(const SiteForCookies& a, const SiteForCookies& b) {
    return a.scheme_ == b.scheme_ &&
           a.registrable_domain_ == b.registrable_domain_;
  }

 private:
  std::string scheme_;
  std::string registrable_domain_;
};

}  // namespace net

#endif  // NET_COOKIES_SITE_FOR_COOKIES_H_

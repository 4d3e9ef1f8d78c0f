#ifndef NET_URL_REQUEST_REDIRECT_INFO_H_
#define NET_URL_REQUEST_REDIRECT_INFO_H_

#include <string>

#include "net/cookies/site_for_cookies.h"
#include "url/gurl.h"

namespace net {

// Where a redirect leads and how the follow-up request differs.
struct RedirectInfo {
  int status_code = -1;
  std::string new_method;
  GURL new_url;
  SiteForCookies new_site_for_cookies;
  std::string new_referrer;
  bool insecure_scheme_was_upgraded = false;
  bool is_signed_exchange_fallback_redirect = false;
};

}  // namespace net

#endif  // NET_URL_REQUEST_REDIRECT_INFO_H_

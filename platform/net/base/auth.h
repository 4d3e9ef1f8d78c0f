#ifndef NET_BASE_AUTH_H_
#define NET_BASE_AUTH_H_

#include <string>

#include "url/scheme_host_port.h"

namespace net {

// An authentication challenge of a server or proxy, as the "login" events
// show it.
struct AuthChallengeInfo {
  bool is_proxy = false;
  // The server or proxy that asked.
  url::SchemeHostPort challenger;
  // The authentication scheme in lower case ("basic", "digest", ...).
  std::string scheme;
  std::string realm;
};

}  // namespace net

#endif  // NET_BASE_AUTH_H_

#ifndef SERVICES_NETWORK_PUBLIC_CPP_SECURE_ORIGIN_ALLOWLIST_H_
#define SERVICES_NETWORK_PUBLIC_CPP_SECURE_ORIGIN_ALLOWLIST_H_

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "url/gurl.h"
#include "url/origin.h"

namespace network {

// Origins that the user asked to be treated as secure although their
// scheme is not: exact origins ("http://example.test:8080") and host
// patterns whose leading "*." stands for any subdomain
// ("http://*.example.test", which does not cover example.test itself).
// Entries with a path, a query, a user name or a wildcard anywhere else
// are refused, and so are patterns over a public suffix ("*.test",
// "*.co.uk") or an address range: they would make far more than the user
// meant secure.
class SecureOriginAllowlist {
 public:
  // The comma-separated `value`, spaces around entries trimmed; each
  // refused entry is logged as a warning naming it.
  explicit SecureOriginAllowlist(std::string_view value);
  SecureOriginAllowlist(const SecureOriginAllowlist&);
  SecureOriginAllowlist& operator=(const SecureOriginAllowlist&);
  ~SecureOriginAllowlist();

  // This process's list, read from its own
  // "unsafely-treat-insecure-origin-as-secure" switch at the first call
  // and kept for the process's life. Any thread.
  static const SecureOriginAllowlist& GetInstance();
  // Makes the next GetInstance() read the switch again (tests).
  static void ResetForTesting();

  // The canonical text of each accepted entry, in the given order, each
  // once.
  const std::vector<std::string>& GetCurrentAllowlist() const {
    return canonical_;
  }
  bool IsOriginAllowlisted(const url::Origin& origin) const;

 private:
  struct Entry {
    std::string scheme;
    // The whole host, or for a pattern what follows the "*.".
    std::string host;
    uint16_t port = 0;
    bool subdomains_only = false;
  };

  std::vector<Entry> entries_;
  std::vector<std::string> canonical_;
};

// Whether content from `url` may count as from a secure context: the
// secure schemes (https, wss, about, data and those the application made
// secure), local files, the loopback hosts ("localhost" and its
// subdomains, 127.0.0.0/8, [::1]) and the process's allow list.
bool IsUrlPotentiallyTrustworthy(const GURL& url);

}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_CPP_SECURE_ORIGIN_ALLOWLIST_H_

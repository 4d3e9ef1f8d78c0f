#ifndef URL_ORIGIN_H_
#define URL_ORIGIN_H_

#include <stdint.h>

#include <ostream>
#include <string>
#include <string_view>

#include "url/gurl.h"

namespace url {

// The origin of a URL: (scheme, host, port) for URLs with an authority
// (http, https, ws, wss, ftp and other schemes written "scheme://host"),
// opaque for everything else (data:, about:, file:, invalid URLs). Two
// opaque origins are never the same origin, except an origin with itself
// (each carries its own nonce).
class Origin {
 public:
  // A new opaque origin.
  Origin();
  Origin(const Origin&);
  Origin& operator=(const Origin&);
  ~Origin();

  static Origin Create(const GURL& url);

  bool opaque() const { return opaque_; }
  // Empty for an opaque origin.
  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  // 0 for an opaque origin; else the URL's effective port (0 when the scheme
  // has no default).
  uint16_t port() const { return port_; }

  // "scheme://host[:port]" with the port only when it is not the scheme's
  // default; "null" for an opaque origin.
  std::string Serialize() const;
  // The URL of the serialization; an empty GURL for an opaque origin.
  GURL GetURL() const;

  bool IsSameOriginWith(const Origin& other) const;
  bool IsSameOriginWith(const GURL& url) const;

  friend bool operator==(const Origin& a, const Origin& b) {
    return a.IsSameOriginWith(b);
  }
  friend bool operator!=(const Origin& a, const Origin& b) { return !(a == b); }
  // A strict weak order (opaque origins by their nonce), for maps.
  friend bool operator<(const Origin& a, const Origin& b);

 private:
  Origin(std::string scheme, std::string host, uint16_t port);

  bool opaque_ = true;
  uint64_t nonce_ = 0;
  std::string scheme_;
  std::string host_;
  uint16_t port_ = 0;
};

std::ostream& operator<<(std::ostream& out, const Origin& origin);

}  // namespace url

#endif  // URL_ORIGIN_H_

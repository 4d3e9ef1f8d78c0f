#ifndef URL_SCHEME_HOST_PORT_H_
#define URL_SCHEME_HOST_PORT_H_

#include <stdint.h>

#include <string>

#include "url/gurl.h"

namespace url {

// The (scheme, host, port) of a URL with an authority; invalid (empty
// scheme and host, port 0) for any other URL.
class SchemeHostPort {
 public:
  SchemeHostPort() = default;
  SchemeHostPort(std::string scheme, std::string host, uint16_t port)
      : scheme_(std::move(scheme)), host_(std::move(host)), port_(port) {}
  explicit SchemeHostPort(const GURL& url) {
    if (!url.is_valid() || !url.has_host())
      return;
    int port = url.EffectiveIntPort();
    scheme_ = url.scheme();
    host_ = url.host();
    port_ = static_cast<uint16_t>(port < 0 ? 0 : port);
  }

  bool IsValid() const { return !scheme_.empty(); }
  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }

 private:
  std::string scheme_;
  std::string host_;
  uint16_t port_ = 0;
};

}  // namespace url

#endif  // URL_SCHEME_HOST_PORT_H_

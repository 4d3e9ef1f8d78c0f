#ifndef NET_DNS_PUBLIC_DNS_OVER_HTTPS_CONFIG_H_
#define NET_DNS_PUBLIC_DNS_OVER_HTTPS_CONFIG_H_

#include <optional>
#include <string_view>
#include <vector>

#include "net/dns/public/dns_over_https_server_config.h"

namespace net {

// The DNS-over-HTTPS servers to use, in order.
class DnsOverHttpsConfig {
 public:
  DnsOverHttpsConfig();
  explicit DnsOverHttpsConfig(std::vector<DnsOverHttpsServerConfig> servers);
  DnsOverHttpsConfig(const DnsOverHttpsConfig&);
  DnsOverHttpsConfig& operator=(const DnsOverHttpsConfig&);
  ~DnsOverHttpsConfig();

  // Whitespace-separated templates; templates that do not parse are left
  // out.
  static DnsOverHttpsConfig FromStringLax(std::string_view doh_config);

  const std::vector<DnsOverHttpsServerConfig>& servers() const {
    return servers_;
  }
  bool operator==(const DnsOverHttpsConfig& other) const = default;

 private:
  std::vector<DnsOverHttpsServerConfig> servers_;
};

}  // namespace net

#endif  // NET_DNS_PUBLIC_DNS_OVER_HTTPS_CONFIG_H_

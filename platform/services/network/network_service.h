#ifndef SERVICES_NETWORK_NETWORK_SERVICE_H_
#define SERVICES_NETWORK_NETWORK_SERVICE_H_

#include "net/dns/public/dns_over_https_config.h"
#include "net/dns/public/secure_dns_mode.h"

namespace network {

// The process's network service, as far as it exists here: it keeps the
// stub resolver's configuration, which the host resolver of the networking
// layer follows once there is one. Any thread.
class NetworkService {
 public:
  struct StubResolverConfig {
    bool insecure_dns_client_enabled = false;
    net::SecureDnsMode secure_dns_mode = net::SecureDnsMode::kOff;
    net::DnsOverHttpsConfig dns_over_https_config;
    bool additional_dns_types_enabled = true;
  };

  static NetworkService* GetInstance();

  // Replaces the whole configuration.
  void ConfigureStubHostResolver(
      bool insecure_dns_client_enabled,
      net::SecureDnsMode secure_dns_mode,
      const net::DnsOverHttpsConfig& dns_over_https_config,
      bool additional_dns_types_enabled);
  StubResolverConfig stub_resolver_config() const;
  // How many times it was configured.
  int stub_resolver_config_count() const;
};

}  // namespace network

#endif  // SERVICES_NETWORK_NETWORK_SERVICE_H_

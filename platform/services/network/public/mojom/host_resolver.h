#ifndef SERVICES_NETWORK_PUBLIC_MOJOM_HOST_RESOLVER_H_
#define SERVICES_NETWORK_PUBLIC_MOJOM_HOST_RESOLVER_H_

#include <stdint.h>

#include <memory>

// The options of one host resolution (network.mojom.ResolveHostParameters),
// as far as applications set them. The numbers are the wire values.

namespace network {
namespace mojom {

class HostResolver;

enum class DnsQueryType : int32_t {
  kUnspecified = 0,
  kA = 1,
  kAAAA = 2,
};

enum class SecureDnsPolicy : int32_t {
  kAllow = 0,
  kDisable = 1,
};

struct ResolveHostParameters {
  enum class Source : int32_t {
    kAny = 0,
    kSystem = 1,
    kDns = 2,
    kMulticastDns = 3,
    kLocalOnly = 4,
  };

  enum class CacheUsage : int32_t {
    kAllowed = 0,
    kStaleAllowed = 1,
    kDisallowed = 2,
  };

  DnsQueryType dns_query_type = DnsQueryType::kUnspecified;
  Source source = Source::kAny;
  CacheUsage cache_usage = CacheUsage::kAllowed;
  SecureDnsPolicy secure_dns_policy = SecureDnsPolicy::kAllow;
};

using ResolveHostParametersPtr = std::unique_ptr<ResolveHostParameters>;

}  // namespace mojom
}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_MOJOM_HOST_RESOLVER_H_

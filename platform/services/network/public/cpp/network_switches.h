#ifndef SERVICES_NETWORK_PUBLIC_CPP_NETWORK_SWITCHES_H_
#define SERVICES_NETWORK_PUBLIC_CPP_NETWORK_SWITCHES_H_

namespace network::switches {

// Comma-separated origins ("http://example.test:8080") and host patterns
// ("http://*.example.test") that count as secure although their scheme is
// not.
inline constexpr char kUnsafelyTreatInsecureOriginAsSecure[] =
    "unsafely-treat-insecure-origin-as-secure";

}  // namespace network::switches

#endif  // SERVICES_NETWORK_PUBLIC_CPP_NETWORK_SWITCHES_H_

#ifndef NET_DNS_PUBLIC_SECURE_DNS_MODE_H_
#define NET_DNS_PUBLIC_SECURE_DNS_MODE_H_

namespace net {

// Whether names are resolved over HTTPS: never, when a server for the
// current resolver is known (falling back to plain DNS), or only that way.
enum class SecureDnsMode : int {
  kOff = 0,
  kAutomatic = 1,
  kSecure = 2,
};

}  // namespace net

#endif  // NET_DNS_PUBLIC_SECURE_DNS_MODE_H_

#ifndef URL_URL_CANON_IP_H_
#define URL_URL_CANON_IP_H_

#include <stdint.h>

#include <string>

namespace url {

// The canonical text of a 16-byte IPv6 address (RFC 5952: lower-case
// hexadecimal groups without leading zeros, the first longest run of two
// or more zero groups written "::"), without brackets.
std::string IPv6AddressToString(const uint8_t bytes[16]);

}  // namespace url

#endif  // URL_URL_CANON_IP_H_

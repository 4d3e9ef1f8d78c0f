/*
 * Keeps an IP address as raw bytes whose count alone tells the family, and converts it to and from
 * text. An endpoint pairs such an address with a port and derives its family from the address.
 */
#include "net/base/ip_endpoint.h"

#include <arpa/inet.h>

#include <utility>

#include "url/url_canon_ip.h"

namespace net {

IPAddress::IPAddress() = default;
// Takes any length unchecked; a count other than 4 or 16 yields an address that reports itself
// invalid and prints as empty.
IPAddress::IPAddress(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
IPAddress::IPAddress(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
    : bytes_{b0, b1, b2, b3} {}
IPAddress::IPAddress(const IPAddress&) = default;
IPAddress& IPAddress::operator=(const IPAddress&) = default;
IPAddress::~IPAddress() = default;

std::string IPAddress::ToString() const {
  if (IsIPv4()) {
    std::string out;
    for (uint8_t b : bytes_) {
      if (!out.empty())
        out.push_back('.');
      out += std::to_string(b);
    }
    return out;
  }
  // The IPv6 formatter receives a bare pointer without a length, so the 16 bytes must be assured
  // first.
  if (!IsIPv6())
    return std::string();
  return url::IPv6AddressToString(bytes_.data());
}

// Parses into a local buffer and touches `bytes_` only on success, which is what keeps the old
// address after a failure.
bool IPAddress::AssignFromIPLiteral(const std::string& literal) {
  uint8_t buffer[16];
  if (inet_pton(AF_INET, literal.c_str(), buffer) == 1) {
    bytes_.assign(buffer, buffer + 4);
    return true;
  }
  if (inet_pton(AF_INET6, literal.c_str(), buffer) == 1) {
    bytes_.assign(buffer, buffer + 16);
    return true;
  }
  return false;
}

IPEndPoint::IPEndPoint() = default;
IPEndPoint::IPEndPoint(const IPAddress& address, uint16_t port)
    : address_(address), port_(port) {}
IPEndPoint::IPEndPoint(const IPEndPoint&) = default;
IPEndPoint& IPEndPoint::operator=(const IPEndPoint&) = default;
IPEndPoint::~IPEndPoint() = default;

AddressFamily IPEndPoint::GetFamily() const {
  if (address_.IsIPv4())
    return ADDRESS_FAMILY_IPV4;
  if (address_.IsIPv6())
    return ADDRESS_FAMILY_IPV6;
  return ADDRESS_FAMILY_UNSPECIFIED;
}

}  // namespace net

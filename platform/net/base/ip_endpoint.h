#ifndef NET_BASE_IP_ENDPOINT_H_
#define NET_BASE_IP_ENDPOINT_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace net {

enum AddressFamily {
  ADDRESS_FAMILY_UNSPECIFIED,
  ADDRESS_FAMILY_IPV4,
  ADDRESS_FAMILY_IPV6,
};

// An IPv4 (4 bytes) or IPv6 (16 bytes) address; any other length is
// invalid (and empty for a default-constructed one).
class IPAddress {
 public:
  IPAddress();
  explicit IPAddress(std::vector<uint8_t> bytes);
  IPAddress(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
  IPAddress(const IPAddress&);
  IPAddress& operator=(const IPAddress&);
  ~IPAddress();

  bool IsIPv4() const { return bytes_.size() == 4; }
  bool IsIPv6() const { return bytes_.size() == 16; }
  bool IsValid() const { return IsIPv4() || IsIPv6(); }
  bool empty() const { return bytes_.empty(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // Dotted decimal for IPv4, the RFC 5952 text for IPv6 (lower case, the
  // longest run of zero groups as "::", no brackets); empty when invalid.
  std::string ToString() const;
  // Parses either form (IPv6 without brackets); false leaves it unchanged.
  [[nodiscard]] bool AssignFromIPLiteral(const std::string& literal);

  friend bool operator==(const IPAddress& a, const IPAddress& b) {
    return a.bytes_ == b.bytes_;
  }

 private:
  std::vector<uint8_t> bytes_;
};

class IPEndPoint {
 public:
  IPEndPoint();
  IPEndPoint(const IPAddress& address, uint16_t port);
  IPEndPoint(const IPEndPoint&);
  IPEndPoint& operator=(const IPEndPoint&);
  ~IPEndPoint();

  const IPAddress& address() const { return address_; }
  uint16_t port() const { return port_; }
  AddressFamily GetFamily() const;
  // The address without the port.
  std::string ToStringWithoutPort() const { return address_.ToString(); }

 private:
  IPAddress address_;
  uint16_t port_ = 0;
};

}  // namespace net

#endif  // NET_BASE_IP_ENDPOINT_H_

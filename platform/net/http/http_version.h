#ifndef NET_HTTP_HTTP_VERSION_H_
#define NET_HTTP_HTTP_VERSION_H_

#include <stdint.h>

namespace net {

// An HTTP version packed in one 32-bit value: the major version in the high
// 16 bits, the minor one in the low 16 bits.
class HttpVersion {
 public:
  constexpr HttpVersion() = default;
  constexpr HttpVersion(uint16_t major, uint16_t minor)
      : value_(static_cast<uint32_t>(major) << 16 | minor) {}

  constexpr uint16_t major_value() const { return value_ >> 16; }
  constexpr uint16_t minor_value() const { return value_ & 0xFFFF; }

  friend constexpr bool operator==(HttpVersion a, HttpVersion b) {
    return a.value_ == b.value_;
  }

 private:
  uint32_t value_ = 0;
};

}  // namespace net

#endif  // NET_HTTP_HTTP_VERSION_H_

#ifndef BLINK_PUBLIC_COMMON_STORAGE_STORAGE_AREA_QUOTA_H_
#define BLINK_PUBLIC_COMMON_STORAGE_STORAGE_AREA_QUOTA_H_

#include <cstddef>
#include <string>

namespace blink {

// The web's quota of one localStorage or sessionStorage area: its keys and
// values, in UTF-16 code units. The renderer's copy and the browser's area
// count alike.
inline constexpr size_t kStorageAreaQuota = 5 * 1024 * 1024;

// UTF-16 code units of `utf8`.
inline size_t StorageUnits(const std::string& utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;
    // A four-byte sequence is a surrogate pair.
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_STORAGE_STORAGE_AREA_QUOTA_H_

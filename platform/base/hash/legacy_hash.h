#ifndef BASE_HASH_LEGACY_HASH_H_
#define BASE_HASH_LEGACY_HASH_H_

#include <stddef.h>
#include <stdint.h>

#include <string_view>

namespace base::legacy {

// CityHash64 in its first published form (1.0.x), without seed. Keys of
// stored data are made with it, so its values must never change: later
// revisions of the function give other values and are not this.
uint64_t CityHash64(std::string_view data);

}  // namespace base::legacy

#endif  // BASE_HASH_LEGACY_HASH_H_

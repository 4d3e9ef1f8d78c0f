/*
 * Forwards both forms of RandBytes() to base::RandBytes(), which does the work.
 */
#include "crypto/random.h"

#include "base/rand_util.h"

namespace crypto {

void RandBytes(void* bytes, size_t length) {
  base::RandBytes(bytes, length);
}

void RandBytes(base::span<uint8_t> bytes) {
  base::RandBytes(bytes);
}

}  // namespace crypto

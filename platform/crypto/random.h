#ifndef CRYPTO_RANDOM_H_
#define CRYPTO_RANDOM_H_

#include <stddef.h>
#include <stdint.h>

#include "base/containers/span.h"

namespace crypto {

// Cryptographically strong random bytes (the kernel CSPRNG).
void RandBytes(void* bytes, size_t length);
void RandBytes(base::span<uint8_t> bytes);

}  // namespace crypto

#endif  // CRYPTO_RANDOM_H_

#ifndef CRYPTO_SHA2_H_
#define CRYPTO_SHA2_H_

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <string>
#include <string_view>

#include "base/containers/span.h"

namespace crypto {

inline constexpr size_t kSHA256Length = 32;
inline constexpr size_t kSHA512Length = 64;

// One-shot SHA-256 / SHA-512. The string forms return the raw digest bytes
// (not hex); use base::HexEncode for a printable form.
std::array<uint8_t, kSHA256Length> SHA256Hash(base::span<const uint8_t> input);
std::string SHA256HashString(std::string_view str);
// Writes the first min(len, kSHA256Length) digest bytes to `output`.
void SHA256HashString(std::string_view str, void* output, size_t len);

std::array<uint8_t, kSHA512Length> SHA512Hash(base::span<const uint8_t> input);
std::string SHA512HashString(std::string_view str);

}  // namespace crypto

#endif  // CRYPTO_SHA2_H_

/*
 * Offers one-shot SHA-256 and SHA-512 as a thin layer over SecureHash: create, one update, finish.
 * The forms differ only in how they take input and hand back the raw digest.
 */
#include "crypto/sha2.h"

#include "crypto/secure_hash.h"

namespace crypto {

namespace {

// N must equal the digest length of `algorithm`: a smaller one truncates, and a larger one leaves
// the tail of `result` uninitialised.
template <size_t N>
std::array<uint8_t, N> Digest(SecureHash::Algorithm algorithm,
                              const void* data,
                              size_t size) {
  std::unique_ptr<SecureHash> hash = SecureHash::Create(algorithm);
  hash->Update(data, size);
  std::array<uint8_t, N> result;
  hash->Finish(result.data(), result.size());
  return result;
}

}  // namespace

std::array<uint8_t, kSHA256Length> SHA256Hash(base::span<const uint8_t> input) {
  return Digest<kSHA256Length>(SecureHash::SHA256, input.data(), input.size());
}

std::string SHA256HashString(std::string_view str) {
  auto digest =
      Digest<kSHA256Length>(SecureHash::SHA256, str.data(), str.size());
  return std::string(digest.begin(), digest.end());
}

// Goes to SecureHash directly because `len` is known only at run time, while Digest() needs its
// size as a template argument.
void SHA256HashString(std::string_view str, void* output, size_t len) {
  std::unique_ptr<SecureHash> hash = SecureHash::Create(SecureHash::SHA256);
  hash->Update(str.data(), str.size());
  hash->Finish(output, len);
}

std::array<uint8_t, kSHA512Length> SHA512Hash(base::span<const uint8_t> input) {
  return Digest<kSHA512Length>(SecureHash::SHA512, input.data(), input.size());
}

std::string SHA512HashString(std::string_view str) {
  auto digest =
      Digest<kSHA512Length>(SecureHash::SHA512, str.data(), str.size());
  return std::string(digest.begin(), digest.end());
}

}  // namespace crypto

#ifndef CRYPTO_SECURE_HASH_H_
#define CRYPTO_SECURE_HASH_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string_view>

#include "base/containers/span.h"

namespace crypto {

// Incremental hashing for data that arrives in pieces:
//
//   auto hash = crypto::SecureHash::Create(crypto::SecureHash::SHA256);
//   hash->Update(chunk1); hash->Update(chunk2);
//   uint8_t digest[crypto::kSHA256Length];
//   hash->Finish(digest, sizeof(digest));
//
// After Finish() the object may only be destroyed.
class SecureHash {
 public:
  enum Algorithm {
    SHA256,
    SHA512,
  };

  static std::unique_ptr<SecureHash> Create(Algorithm type);

  SecureHash(const SecureHash&) = delete;
  SecureHash& operator=(const SecureHash&) = delete;
  virtual ~SecureHash() = default;

  virtual void Update(const void* input, size_t len) = 0;
  void Update(base::span<const uint8_t> input) {
    Update(input.data(), input.size());
  }
  void Update(std::string_view input) { Update(input.data(), input.size()); }

  // Writes the first min(len, GetHashLength()) bytes of the digest.
  virtual void Finish(void* output, size_t len) = 0;
  void Finish(base::span<uint8_t> output) {
    Finish(output.data(), output.size());
  }

  // An independent copy of the current state, e.g. to hash a common prefix
  // once and several suffixes from there.
  virtual std::unique_ptr<SecureHash> Clone() const = 0;
  virtual size_t GetHashLength() const = 0;

 protected:
  SecureHash() = default;
};

}  // namespace crypto

#endif  // CRYPTO_SECURE_HASH_H_

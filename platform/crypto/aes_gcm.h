#ifndef CRYPTO_AES_GCM_H_
#define CRYPTO_AES_GCM_H_

#include <optional>
#include <string>
#include <string_view>

namespace crypto {

// AES-256-GCM with a random 96-bit nonce per message, through NSS.
// A sealed message is nonce || ciphertext || 128-bit tag, so any change to
// it, to the key or to the associated data makes Open() fail.
inline constexpr size_t kAesGcmKeySize = 32;
inline constexpr size_t kAesGcmNonceSize = 12;
inline constexpr size_t kAesGcmTagSize = 16;

// Empty when `key` is not kAesGcmKeySize bytes or NSS fails.
std::optional<std::string> AesGcmSeal(std::string_view key,
                                      std::string_view plaintext,
                                      std::string_view associated_data);
// Empty when the message is malformed or does not authenticate.
std::optional<std::string> AesGcmOpen(std::string_view key,
                                      std::string_view sealed,
                                      std::string_view associated_data);

}  // namespace crypto

#endif  // CRYPTO_AES_GCM_H_

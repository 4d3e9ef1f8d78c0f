#ifndef BLINK_RENDERER_CORE_CRYPTO_WEB_CRYPTO_OPS_H_
#define BLINK_RENDERER_CORE_CRYPTO_WEB_CRYPTO_OPS_H_

// The byte-level operations behind crypto.subtle, on NSS.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace blink::webcrypto {

using Bytes = std::vector<uint8_t>;

enum class Hash { kSha1, kSha256, kSha384, kSha512 };

// "SHA-256" and the like, in any case; none for others.
std::optional<Hash> HashFromName(const std::string& name);
const char* HashName(Hash hash);
size_t HashLength(Hash hash);
size_t HashBlockSize(Hash hash);

Bytes Digest(Hash hash, const Bytes& data);
Bytes Hmac(Hash hash, const Bytes& key, const Bytes& data);
// Constant-time comparison (signatures).
bool EqualBytes(const Bytes& a, const Bytes& b);
// `bits` a multiple of 8; none when it is 0 or the inputs are out of range.
std::optional<Bytes> Pbkdf2(Hash hash, const Bytes& password, const Bytes& salt,
                            uint32_t iterations, size_t bits);
std::optional<Bytes> Hkdf(Hash hash, const Bytes& key, const Bytes& salt,
                          const Bytes& info, size_t bits);

enum class AesMode { kGcm, kCbc, kCtr };
struct AesParams {
  Bytes iv;  // the counter block for CTR
  Bytes additional_data;
  unsigned tag_bits = 128;
  unsigned counter_bits = 64;
};
// None when the operation fails (a wrong tag, bad padding, bad sizes).
std::optional<Bytes> Aes(AesMode mode, bool encrypt, const Bytes& key,
                         const AesParams& params, const Bytes& data);

// The key wrap of RFC 3394 (AES-KW): `data` a multiple of 8 bytes, at
// least 16 to wrap and 24 to unwrap; none when the sizes are wrong or the
// wrapped data does not check out under `key`.
std::optional<Bytes> AesKeyWrap(bool wrap, const Bytes& key, const Bytes& data);

}  // namespace blink::webcrypto

#endif  // BLINK_RENDERER_CORE_CRYPTO_WEB_CRYPTO_OPS_H_

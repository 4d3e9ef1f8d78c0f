#ifndef BLINK_RENDERER_CORE_CRYPTO_WEB_CRYPTO_OKP_H_
#define BLINK_RENDERER_CORE_CRYPTO_WEB_CRYPTO_OKP_H_

// Ed25519 signatures and X25519 agreement behind crypto.subtle, on the
// system's libcrypto. Keys travel as DER of RFC 8410: SubjectPublicKeyInfo
// for public keys, PKCS #8 for private ones.

#include <optional>

#include "blink/renderer/core/crypto/web_crypto_ops.h"

namespace blink::webcrypto {

enum class OkpCurve { kEd25519, kX25519 };

struct OkpKey {
  OkpCurve curve;
  Bytes public_key;   // 32 bytes
  Bytes private_key;  // 32 bytes; empty for a public key
};

Bytes OkpSpki(const OkpKey& key);
Bytes OkpPkcs8(const OkpKey& key);
// Reads DER (or a raw public key) from a page: none when it is not a key
// of `curve` in the one form RFC 8410 gives.
std::optional<OkpKey> ReadOkpSpki(OkpCurve curve, const Bytes& der);
std::optional<OkpKey> ReadOkpPkcs8(OkpCurve curve, const Bytes& der);
std::optional<OkpKey> OkpFromRaw(OkpCurve curve, const Bytes& public_key,
                                 const Bytes& private_key);

std::optional<OkpKey> GenerateOkp(OkpCurve curve);
std::optional<Bytes> Ed25519Sign(const OkpKey& key, const Bytes& data);
bool Ed25519Verify(const OkpKey& key, const Bytes& signature, const Bytes& data);
// None when `peer` is a small-order point (the secret would be all zeros).
std::optional<Bytes> X25519Secret(const OkpKey& private_key, const OkpKey& peer);

}  // namespace blink::webcrypto

#endif  // BLINK_RENDERER_CORE_CRYPTO_WEB_CRYPTO_OKP_H_

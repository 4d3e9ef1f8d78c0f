#ifndef BLINK_RENDERER_CORE_CRYPTO_WEB_CRYPTO_KEYS_H_
#define BLINK_RENDERER_CORE_CRYPTO_WEB_CRYPTO_KEYS_H_

// The public-key operations behind crypto.subtle (ECDSA, ECDH, RSA
// signatures and RSA-OAEP), on NSS. Keys travel as DER: SubjectPublicKeyInfo
// for public keys, PKCS #8 for private ones, always in the one form these
// functions write (so that reading them back cannot fail).

#include <optional>
#include <string>

#include "blink/renderer/core/crypto/web_crypto_ops.h"

namespace blink::webcrypto {

enum class Curve { kP256, kP384, kP521 };
std::optional<Curve> CurveFromName(const std::string& name);
const char* CurveName(Curve curve);
// The size of a coordinate (and of a private value) in bytes.
size_t CurveBytes(Curve curve);

struct EcKey {
  Curve curve;
  Bytes point;  // uncompressed: 04, x, y
  Bytes d;      // empty for a public key
};

struct RsaKey {
  Bytes n, e;              // big-endian, no leading zeros
  Bytes d, p, q, dp, dq, qi;  // empty for a public key
  bool is_private() const { return !d.empty(); }
};

// DER of each key; the private forms carry the public parts too.
Bytes EcSpki(const EcKey& key);
Bytes EcPkcs8(const EcKey& key);
Bytes RsaSpki(const RsaKey& key);
Bytes RsaPkcs8(const RsaKey& key);

// Reads DER from a page: none when it is not a well-formed key of the
// kind (or NSS refuses it). An EC private key without its public point
// gets it from NSS.
std::optional<EcKey> ReadEcSpki(const Bytes& der);
std::optional<EcKey> ReadEcPkcs8(const Bytes& der);
std::optional<RsaKey> ReadRsaSpki(const Bytes& der);
std::optional<RsaKey> ReadRsaPkcs8(const Bytes& der);
// A public point of `curve` given as x and y, or as raw bytes; checked to
// be on the curve.
bool EcPointValid(Curve curve, const Bytes& point);

std::optional<EcKey> GenerateEc(Curve curve);
// `public_exponent` big-endian; bits 1024 to 16384, a multiple of 8.
std::optional<RsaKey> GenerateRsa(unsigned modulus_bits, const Bytes& public_exponent);

// Signatures as the web gives them: r and s side by side for ECDSA.
std::optional<Bytes> EcdsaSign(Hash hash, const EcKey& key, const Bytes& data);
bool EcdsaVerify(Hash hash, const EcKey& key, const Bytes& signature, const Bytes& data);
// The x coordinate of the shared point; none when `peer` is not usable.
std::optional<Bytes> EcdhSecret(const EcKey& private_key, const EcKey& peer);

enum class RsaPadding { kPkcs1, kPss };
std::optional<Bytes> RsaSign(RsaPadding padding, Hash hash, unsigned salt_length,
                             const RsaKey& key, const Bytes& data);
bool RsaVerify(RsaPadding padding, Hash hash, unsigned salt_length, const RsaKey& key,
               const Bytes& signature, const Bytes& data);
std::optional<Bytes> RsaOaep(bool encrypt, Hash hash, const Bytes& label, const RsaKey& key,
                             const Bytes& data);

}  // namespace blink::webcrypto

#endif  // BLINK_RENDERER_CORE_CRYPTO_WEB_CRYPTO_KEYS_H_

/*
 * Turns 32-byte Ed25519 and X25519 keys into DER and back, makes new ones, and signs, verifies and
 * agrees on secrets with them through libcrypto's EVP interface. Keys stay plain bytes in OkpKey
 * between calls; an EVP_PKEY is built from them for one operation and freed at its end, so the
 * functions share no state. The DER readers strip a fixed prefix and hand the rest to OkpFromRaw,
 * which checks the key and derives the public half from a private one.
 */
#include "blink/renderer/core/crypto/web_crypto_okp.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace blink::webcrypto {

namespace {

constexpr size_t kKeyBytes = 32;

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct PkeyCtxDeleter {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// A two-way choice: a curve other than kEd25519 maps to X25519, as in OidByte, so a further curve
// needs a case in both.
int TypeOf(OkpCurve curve) {
  return curve == OkpCurve::kEd25519 ? EVP_PKEY_ED25519 : EVP_PKEY_X25519;
}

// The last byte of the algorithm identifier's OID (1.3.101.110 or .112).
uint8_t OidByte(OkpCurve curve) { return curve == OkpCurve::kEd25519 ? 0x70 : 0x6e; }

// The DER before the key bytes: the only form of each key RFC 8410 allows
// (no parameters, no attributes).
Bytes SpkiPrefix(OkpCurve curve) {
  // The lengths inside are fixed for a 32-byte key: these 12 bytes and the key make 44 in all. A
  // key of another size would make the DER disagree with itself.
  return {0x30, 0x2a, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, OidByte(curve), 0x03, 0x21, 0x00};
}
Bytes Pkcs8Prefix(OkpCurve curve) {
  return {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06, 0x03, 0x2b,
          0x65, OidByte(curve), 0x04, 0x22, 0x04, 0x20};
}

std::optional<Bytes> AfterPrefix(const Bytes& der, const Bytes& prefix) {
  // The exact size is tested first, so that std::equal stays inside `der` and trailing bytes are
  // refused.
  if (der.size() != prefix.size() + kKeyBytes ||
      !std::equal(prefix.begin(), prefix.end(), der.begin()))
    return std::nullopt;
  return Bytes(der.begin() + static_cast<long>(prefix.size()), der.end());
}

Pkey PrivatePkey(const OkpKey& key) {
  return Pkey(EVP_PKEY_new_raw_private_key(TypeOf(key.curve), nullptr, key.private_key.data(),
                                           key.private_key.size()));
}
Pkey PublicPkey(const OkpKey& key) {
  return Pkey(EVP_PKEY_new_raw_public_key(TypeOf(key.curve), nullptr, key.public_key.data(),
                                          key.public_key.size()));
}

std::optional<Bytes> PublicOf(EVP_PKEY* pkey) {
  Bytes out(kKeyBytes);
  size_t length = out.size();
  if (EVP_PKEY_get_raw_public_key(pkey, out.data(), &length) != 1 || length != kKeyBytes)
    return std::nullopt;
  return out;
}

}  // namespace

Bytes OkpSpki(const OkpKey& key) {
  Bytes out = SpkiPrefix(key.curve);
  out.insert(out.end(), key.public_key.begin(), key.public_key.end());
  return out;
}

// Needs a key with its private half, because the prefix already states that 32 bytes follow. The
// public half is not written; ReadOkpPkcs8 gets it back by derivation.
Bytes OkpPkcs8(const OkpKey& key) {
  Bytes out = Pkcs8Prefix(key.curve);
  out.insert(out.end(), key.private_key.begin(), key.private_key.end());
  return out;
}

std::optional<OkpKey> OkpFromRaw(OkpCurve curve, const Bytes& public_key,
                                 const Bytes& private_key) {
  // An empty private key means a public key. With both halves empty the size test fails and
  // nothing is returned.
  if (private_key.empty()) {
    OkpKey key{curve, public_key, {}};
    if (public_key.size() != kKeyBytes || !PublicPkey(key)) return std::nullopt;
    return key;
  }
  if (private_key.size() != kKeyBytes) return std::nullopt;
  OkpKey key{curve, {}, private_key};
  Pkey pkey = PrivatePkey(key);
  if (!pkey) return std::nullopt;
  std::optional<Bytes> derived = PublicOf(pkey.get());
  // A public half given with the private one must be its own.
  if (!derived || (!public_key.empty() && public_key != *derived)) return std::nullopt;
  key.public_key = std::move(*derived);
  return key;
}

std::optional<OkpKey> ReadOkpSpki(OkpCurve curve, const Bytes& der) {
  std::optional<Bytes> raw = AfterPrefix(der, SpkiPrefix(curve));
  if (!raw) return std::nullopt;
  return OkpFromRaw(curve, *raw, {});
}

std::optional<OkpKey> ReadOkpPkcs8(OkpCurve curve, const Bytes& der) {
  std::optional<Bytes> raw = AfterPrefix(der, Pkcs8Prefix(curve));
  if (!raw) return std::nullopt;
  // No public half is passed, so OkpFromRaw derives it and has nothing to compare.
  return OkpFromRaw(curve, {}, *raw);
}

std::optional<OkpKey> GenerateOkp(OkpCurve curve) {
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> ctx(
      EVP_PKEY_CTX_new_id(TypeOf(curve), nullptr));
  EVP_PKEY* made = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1)
    return std::nullopt;
  // Owned from here on, so that the early returns below free it.
  Pkey pkey(made);
  OkpKey key{curve, Bytes(kKeyBytes), Bytes(kKeyBytes)};
  size_t length = kKeyBytes;
  if (EVP_PKEY_get_raw_private_key(pkey.get(), key.private_key.data(), &length) != 1 ||
      length != kKeyBytes)
    return std::nullopt;
  std::optional<Bytes> public_key = PublicOf(pkey.get());
  if (!public_key) return std::nullopt;
  key.public_key = std::move(*public_key);
  return key;
}

std::optional<Bytes> Ed25519Sign(const OkpKey& key, const Bytes& data) {
  Pkey pkey = PrivatePkey(key);
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  // No digest is named, since Ed25519 does its own hashing. For the same reason the message goes
  // in whole, with one EVP_DigestSign call instead of a series of updates.
  if (!pkey || !ctx ||
      EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    return std::nullopt;
  Bytes signature(64);
  size_t length = signature.size();
  if (EVP_DigestSign(ctx.get(), signature.data(), &length, data.data(), data.size()) != 1 ||
      length != signature.size())
    return std::nullopt;
  return signature;
}

bool Ed25519Verify(const OkpKey& key, const Bytes& signature, const Bytes& data) {
  if (signature.size() != 64) return false;
  Pkey pkey = PublicPkey(key);
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx ||
      EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    return false;
  // Compared with 1 because libcrypto can also return a negative value for an error, which must
  // not count as a match.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(),
                          data.size()) == 1;
}

std::optional<Bytes> X25519Secret(const OkpKey& private_key, const OkpKey& peer) {
  // Uses the private half of one key and the public half of the other. The two must be of the same
  // type, or setting the peer below fails.
  Pkey mine = PrivatePkey(private_key);
  Pkey theirs = PublicPkey(peer);
  if (!mine || !theirs) return std::nullopt;
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> ctx(EVP_PKEY_CTX_new(mine.get(), nullptr));
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
      EVP_PKEY_derive_set_peer(ctx.get(), theirs.get()) != 1)
    return std::nullopt;
  Bytes secret(kKeyBytes);
  size_t length = secret.size();
  // libcrypto refuses an all-zero secret (a small-order peer) here.
  if (EVP_PKEY_derive(ctx.get(), secret.data(), &length) != 1 || length != kKeyBytes)
    return std::nullopt;
  // The same test made on the bytes themselves, so the refusal does not depend on what the derive
  // call does.
  if (std::all_of(secret.begin(), secret.end(), [](uint8_t b) { return b == 0; }))
    return std::nullopt;
  return secret;
}

}  // namespace blink::webcrypto

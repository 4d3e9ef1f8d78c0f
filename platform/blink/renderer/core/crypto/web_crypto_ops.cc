/*
 * Computes digests, HMAC, PBKDF2, HKDF, AES and AES key wrap over plain byte vectors. NSS supplies
 * the hashes and the ciphers, while HMAC is built here from two hash runs, and both key
 * derivations are built on that HMAC. Each call makes its own NSS contexts and keys and frees them
 * on return, so nothing is kept between calls. Functions that touch NSS contexts or slots first
 * make sure that NSS is initialized. The derivations and ciphers return nullopt for sizes they
 * refuse.
 */
#include "blink/renderer/core/crypto/web_crypto_ops.h"

#include <nss/pk11pub.h>
#include <nss/pkcs11t.h>
#include <nss/sechash.h>
#include <strings.h>

#include <memory>

#include "crypto/nss_util.h"

namespace blink::webcrypto {

namespace {

HASH_HashType NssHash(Hash hash) {
  switch (hash) {
    case Hash::kSha1:
      return HASH_AlgSHA1;
    case Hash::kSha256:
      return HASH_AlgSHA256;
    case Hash::kSha384:
      return HASH_AlgSHA384;
    case Hash::kSha512:
      return HASH_AlgSHA512;
  }
  return HASH_AlgNULL;
}

struct HashContextDeleter {
  void operator()(HASHContext* context) const { HASH_Destroy(context); }
};

struct SymKeyDeleter {
  void operator()(PK11SymKey* key) const { PK11_FreeSymKey(key); }
};

}  // namespace

std::optional<Hash> HashFromName(const std::string& name) {
  const std::pair<const char*, Hash> names[] = {{"SHA-1", Hash::kSha1},
                                                {"SHA-256", Hash::kSha256},
                                                {"SHA-384", Hash::kSha384},
                                                {"SHA-512", Hash::kSha512}};
  for (const auto& [n, hash] : names) {
    // The whole name has to match apart from case: "sha-256" is found, "SHA256" is not.
    if (strcasecmp(name.c_str(), n) == 0) return hash;
  }
  return std::nullopt;
}

const char* HashName(Hash hash) {
  switch (hash) {
    case Hash::kSha1:
      return "SHA-1";
    case Hash::kSha256:
      return "SHA-256";
    case Hash::kSha384:
      return "SHA-384";
    case Hash::kSha512:
      return "SHA-512";
  }
  return "";
}

size_t HashLength(Hash hash) { return HASH_ResultLen(NssHash(hash)); }

size_t HashBlockSize(Hash hash) {
  // The hash's input block in bytes, which Hmac pads its key to; it is not the digest size.
  // SHA-384 has a 128-byte block but a 48-byte result.
  return hash == Hash::kSha384 || hash == Hash::kSha512 ? 128 : 64;
}

Bytes Digest(Hash hash, const Bytes& data) {
  crypto::EnsureNSSInit();
  Bytes out(HashLength(hash));
  HASH_HashBuf(NssHash(hash), out.data(), data.data(),
               static_cast<uint32_t>(data.size()));
  return out;
}

Bytes Hmac(Hash hash, const Bytes& key, const Bytes& data) {
  crypto::EnsureNSSInit();
  const size_t block = HashBlockSize(hash);
  // A key longer than the block is replaced by its digest, and the result is then filled with
  // zeros to a full block. With SHA-256 a 100-byte key becomes 32 digest bytes and 32 zeros, while
  // a 64-byte key is used as it is.
  Bytes k = key.size() > block ? Digest(hash, key) : key;
  k.resize(block, 0);
  Bytes ipad(block), opad(block);
  for (size_t i = 0; i < block; ++i) {
    ipad[i] = k[i] ^ 0x36;
    opad[i] = k[i] ^ 0x5c;
  }
  // One hash over a pad block followed by a message. HMAC is two of these nested, the digest of
  // the inner run being the message of the outer one.
  auto run = [&](const Bytes& pad, const Bytes& message) {
    std::unique_ptr<HASHContext, HashContextDeleter> context(
        HASH_Create(NssHash(hash)));
    HASH_Begin(context.get());
    HASH_Update(context.get(), pad.data(), static_cast<unsigned>(pad.size()));
    HASH_Update(context.get(), message.data(),
                static_cast<unsigned>(message.size()));
    Bytes out(HashLength(hash));
    unsigned length = 0;
    HASH_End(context.get(), out.data(), &length,
             static_cast<unsigned>(out.size()));
    return out;
  };
  return run(opad, run(ipad, data));
}

bool EqualBytes(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return false;
  uint8_t diff = 0;
  // The differences are gathered without leaving the loop early, so the time taken does not show
  // where the first one is. Only a difference in length returns at once.
  for (size_t i = 0; i < a.size(); ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}

std::optional<Bytes> Pbkdf2(Hash hash, const Bytes& password, const Bytes& salt,
                            uint32_t iterations, size_t bits) {
  if (bits == 0 || bits % 8 || iterations == 0) return std::nullopt;
  const size_t length = bits / 8;
  Bytes out;
  // Each round yields one digest's worth of output, and block numbers start at 1. For 512 bits
  // with SHA-256, blocks 1 and 2 give 32 bytes each; for 384 bits the second block is cut to 16 by
  // the final resize.
  for (uint32_t block = 1; out.size() < length; ++block) {
    Bytes input = salt;
    // The block number follows the salt as four bytes, highest first. That makes the blocks differ
    // although password and salt are the same.
    input.push_back(static_cast<uint8_t>(block >> 24));
    input.push_back(static_cast<uint8_t>(block >> 16));
    input.push_back(static_cast<uint8_t>(block >> 8));
    input.push_back(static_cast<uint8_t>(block));
    Bytes u = Hmac(hash, password, input);
    // `t` collects the XOR of all the iterations while `u` is the latest one, fed back as the next
    // message. With one iteration the loop is skipped and `t` is the first HMAC.
    Bytes t = u;
    for (uint32_t i = 1; i < iterations; ++i) {
      u = Hmac(hash, password, u);
      for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
    }
    out.insert(out.end(), t.begin(), t.end());
  }
  out.resize(length);
  return out;
}

std::optional<Bytes> Hkdf(Hash hash, const Bytes& key, const Bytes& salt,
                          const Bytes& info, size_t bits) {
  const size_t length = bits / 8;
  // The counter below is a single byte, so at most 255 digests can be produced: 8160 bytes for
  // SHA-256. The limit also ends the loop before a wrapped counter could be used.
  if (bits == 0 || bits % 8 || length > 255 * HashLength(hash))
    return std::nullopt;
  // Extract, then expand.
  Bytes prk = Hmac(hash, salt.empty() ? Bytes(HashLength(hash), 0) : salt, key);
  Bytes out, previous;
  for (uint8_t counter = 1; out.size() < length; ++counter) {
    // Each input is the previous digest, `info` and the counter. `previous` starts empty, so the
    // first round hashes just `info` and 1.
    Bytes input = previous;
    input.insert(input.end(), info.begin(), info.end());
    input.push_back(counter);
    previous = Hmac(hash, prk, input);
    out.insert(out.end(), previous.begin(), previous.end());
  }
  out.resize(length);
  return out;
}

std::optional<Bytes> Aes(AesMode mode, bool encrypt, const Bytes& key,
                         const AesParams& params, const Bytes& data) {
  if (key.size() != 16 && key.size() != 24 && key.size() != 32)
    return std::nullopt;
  crypto::EnsureNSSInit();
  crypto::ScopedPK11Slot slot(PK11_GetInternalSlot());
  if (!slot) return std::nullopt;
  CK_MECHANISM_TYPE mechanism = mode == AesMode::kGcm   ? CKM_AES_GCM
                                : mode == AesMode::kCbc ? CKM_AES_CBC_PAD
                                                        : CKM_AES_CTR;
  SECItem key_item = {siBuffer, const_cast<unsigned char*>(key.data()),
                      static_cast<unsigned>(key.size())};
  std::unique_ptr<PK11SymKey, SymKeyDeleter> sym_key(PK11_ImportSymKey(
      slot.get(), mechanism, PK11_OriginUnwrap,
      encrypt ? CKA_ENCRYPT : CKA_DECRYPT, &key_item, nullptr));
  if (!sym_key) return std::nullopt;

  CK_GCM_PARAMS gcm = {};
  CK_AES_CTR_PARAMS ctr = {};
  SECItem param = {siBuffer, nullptr, 0};
  // A local copy, because the NSS parameter blocks take non-const pointers. It has to live until
  // the cipher call, as do `gcm` and `ctr`, since `param` only points at them.
  Bytes iv = params.iv;
  if (mode == AesMode::kGcm) {
    gcm.pIv = iv.data();
    gcm.ulIvLen = iv.size();
    gcm.ulIvBits = iv.size() * 8;
    gcm.pAAD = const_cast<unsigned char*>(params.additional_data.data());
    gcm.ulAADLen = params.additional_data.size();
    gcm.ulTagBits = params.tag_bits;
    param.data = reinterpret_cast<unsigned char*>(&gcm);
    param.len = sizeof(gcm);
  } else if (mode == AesMode::kCtr) {
    // The copy below reads exactly 16 bytes, so the size has to be settled first. The whole
    // counter block is passed in, and `counter_bits` tells how many of its low bits count up.
    if (iv.size() != 16) return std::nullopt;
    ctr.ulCounterBits = params.counter_bits;
    memcpy(ctr.cb, iv.data(), 16);
    param.data = reinterpret_cast<unsigned char*>(&ctr);
    param.len = sizeof(ctr);
  } else {
    if (iv.size() != 16) return std::nullopt;
    param.data = iv.data();
    param.len = static_cast<unsigned>(iv.size());
  }
  // Room for padding or the tag.
  Bytes out(data.size() + 16 + params.tag_bits / 8);
  // Set to the real output size, to which `out` is cut at the end. Encrypting 16 bytes with CBC
  // gives 32, as a full block of padding is added; with GCM and a 128-bit tag it also gives 32,
  // the tag coming last.
  unsigned written = 0;
  SECStatus status =
      encrypt ? PK11_Encrypt(sym_key.get(), mechanism, &param, out.data(),
                             &written, static_cast<unsigned>(out.size()),
                             data.data(), static_cast<unsigned>(data.size()))
              : PK11_Decrypt(sym_key.get(), mechanism, &param, out.data(),
                             &written, static_cast<unsigned>(out.size()),
                             data.data(), static_cast<unsigned>(data.size()));
  if (status != SECSuccess) return std::nullopt;
  out.resize(written);
  return out;
}

std::optional<Bytes> AesKeyWrap(bool wrap, const Bytes& key, const Bytes& data) {
  if (key.size() != 16 && key.size() != 24 && key.size() != 32) return std::nullopt;
  if (data.size() % 8 || data.size() < (wrap ? 16u : 24u)) return std::nullopt;
  crypto::EnsureNSSInit();
  crypto::ScopedPK11Slot slot(PK11_GetInternalSlot());
  if (!slot) return std::nullopt;
  const CK_MECHANISM_TYPE mechanism = CKM_NSS_AES_KEY_WRAP;
  SECItem key_item = {siBuffer, const_cast<unsigned char*>(key.data()),
                      static_cast<unsigned>(key.size())};
  std::unique_ptr<PK11SymKey, SymKeyDeleter> sym_key(PK11_ImportSymKey(
      slot.get(), mechanism, PK11_OriginUnwrap, wrap ? CKA_ENCRYPT : CKA_DECRYPT, &key_item,
      nullptr));
  if (!sym_key) return std::nullopt;
  // The default initial value of RFC 3394 (no parameter).
  SECItem param = {siBuffer, nullptr, 0};
  // Wrapping adds 8 bytes, so 16 become 24. Unwrapping takes them off again and needs less than
  // this room.
  Bytes out(data.size() + 8);
  unsigned written = 0;
  SECStatus status =
      wrap ? PK11_Encrypt(sym_key.get(), mechanism, &param, out.data(), &written,
                          static_cast<unsigned>(out.size()), data.data(),
                          static_cast<unsigned>(data.size()))
           : PK11_Decrypt(sym_key.get(), mechanism, &param, out.data(), &written,
                          static_cast<unsigned>(out.size()), data.data(),
                          static_cast<unsigned>(data.size()));
  if (status != SECSuccess) return std::nullopt;
  out.resize(written);
  return out;
}

}  // namespace blink::webcrypto

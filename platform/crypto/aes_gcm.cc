/*
 * Seals and opens messages with AES-256-GCM through NSS. Both directions import the raw key as a
 * temporary NSS key object, describe nonce, associated data and tag size in one parameter block,
 * and make a single PK11 call. Sealing writes a fresh nonce at the front of the output and has NSS
 * put ciphertext and tag behind it; opening takes the same layout apart. Failures come back as
 * nullopt.
 */
#include "crypto/aes_gcm.h"

#include <pk11pub.h>
#include <pkcs11t.h>

#include <memory>

#include "crypto/nss_util.h"
#include "crypto/random.h"

namespace crypto {

namespace {

struct SymKeyDeleter {
  void operator()(PK11SymKey* key) const { PK11_FreeSymKey(key); }
};
using ScopedSymKey = std::unique_ptr<PK11SymKey, SymKeyDeleter>;

// The key object is imported for one operation, CKA_ENCRYPT or CKA_DECRYPT. Null when the size is
// wrong, no internal slot is available or the import fails.
ScopedSymKey ImportKey(std::string_view key, CK_ATTRIBUTE_TYPE operation) {
  if (key.size() != kAesGcmKeySize)
    return nullptr;
  EnsureNSSInit();
  ScopedPK11Slot slot(PK11_GetInternalSlot());
  if (!slot)
    return nullptr;
  SECItem item = {siBuffer,
                  reinterpret_cast<unsigned char*>(const_cast<char*>(key.data())),
                  static_cast<unsigned int>(key.size())};
  return ScopedSymKey(PK11_ImportSymKey(slot.get(), CKM_AES_GCM,
                                        PK11_OriginUnwrap, operation, &item,
                                        nullptr));
}

// The result points into `nonce` and `associated_data` without copying, so both buffers must
// outlive the NSS call that uses it.
CK_GCM_PARAMS Params(std::string_view nonce, std::string_view associated_data) {
  CK_GCM_PARAMS params = {};
  params.pIv = reinterpret_cast<CK_BYTE_PTR>(const_cast<char*>(nonce.data()));
  params.ulIvLen = nonce.size();
  params.ulIvBits = nonce.size() * 8;
  params.pAAD = reinterpret_cast<CK_BYTE_PTR>(
      const_cast<char*>(associated_data.data()));
  params.ulAADLen = associated_data.size();
  params.ulTagBits = kAesGcmTagSize * 8;
  return params;
}

}  // namespace

std::optional<std::string> AesGcmSeal(std::string_view key,
                                      std::string_view plaintext,
                                      std::string_view associated_data) {
  ScopedSymKey sym_key = ImportKey(key, CKA_ENCRYPT);
  if (!sym_key)
    return std::nullopt;
  // A 5-byte plaintext gives 12 + 5 + 16 = 33 bytes, of which NSS may fill the last 21.
  std::string out(kAesGcmNonceSize + plaintext.size() + kAesGcmTagSize, '\0');
  // The nonce has to be in place before encryption, because `params` points at these bytes.
  // Repeating one under the same key would break GCM.
  RandBytes(out.data(), kAesGcmNonceSize);
  CK_GCM_PARAMS params =
      Params(std::string_view(out.data(), kAesGcmNonceSize), associated_data);
  SECItem param_item = {siBuffer, reinterpret_cast<unsigned char*>(&params),
                        sizeof(params)};
  unsigned int written = 0;
  const unsigned int room =
      static_cast<unsigned int>(out.size() - kAesGcmNonceSize);
  if (PK11_Encrypt(sym_key.get(), CKM_AES_GCM, &param_item,
                   reinterpret_cast<unsigned char*>(out.data()) +
                       kAesGcmNonceSize,
                   &written, room,
                   reinterpret_cast<const unsigned char*>(plaintext.data()),
                   static_cast<unsigned int>(plaintext.size())) != SECSuccess ||
      written != room) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> AesGcmOpen(std::string_view key,
                                      std::string_view sealed,
                                      std::string_view associated_data) {
  // Checked first, so that the tag size can later be subtracted without wrapping. Exactly 28 bytes
  // is a sealed empty message.
  if (sealed.size() < kAesGcmNonceSize + kAesGcmTagSize)
    return std::nullopt;
  ScopedSymKey sym_key = ImportKey(key, CKA_DECRYPT);
  if (!sym_key)
    return std::nullopt;
  CK_GCM_PARAMS params =
      Params(sealed.substr(0, kAesGcmNonceSize), associated_data);
  SECItem param_item = {siBuffer, reinterpret_cast<unsigned char*>(&params),
                        sizeof(params)};
  const std::string_view body = sealed.substr(kAesGcmNonceSize);
  // NSS writes the whole input size before it checks the tag.
  std::string out(body.size(), '\0');
  unsigned int written = 0;
  if (PK11_Decrypt(sym_key.get(), CKM_AES_GCM, &param_item,
                   reinterpret_cast<unsigned char*>(out.data()), &written,
                   static_cast<unsigned int>(out.size()),
                   reinterpret_cast<const unsigned char*>(body.data()),
                   static_cast<unsigned int>(body.size())) != SECSuccess ||
      written != body.size() - kAesGcmTagSize) {
    // Drops `out`, so bytes that failed the tag check never reach the caller.
    return std::nullopt;
  }
  out.resize(written);
  return out;
}

}  // namespace crypto

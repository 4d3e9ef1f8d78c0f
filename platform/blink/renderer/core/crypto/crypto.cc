/*
 * Hands out one Crypto object per window and holds key material for crypto.subtle. The window
 * keeps the Crypto as an attachment, made at the first From(), and the Crypto makes and keeps its
 * SubtleCrypto at the first subtle(). CryptoKey is a plain holder: algorithm, bytes, extractable
 * flag and usages are fixed at creation, the other details come later through setters.
 */
#include "blink/renderer/core/crypto/crypto.h"

#include <algorithm>

#include "base/uuid.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {
// Only the address serves, as the key of the attachment; the value is not read.
const char kCryptoKey = 0;
}  // namespace

Crypto::Crypto() = default;
Crypto::~Crypto() = default;

Crypto* Crypto::From(LocalDOMWindow& window) {
  if (auto* existing = static_cast<Crypto*>(window.GetAttachment(&kCryptoKey)))
    return existing;
  scoped_refptr<Crypto> crypto(new Crypto());
  // Taken before the move below empties `crypto`; from then on the window's attachment keeps the
  // object alive.
  Crypto* raw = crypto.get();
  window.SetAttachment(&kCryptoKey, std::move(crypto), nullptr);
  return raw;
}

void Crypto::Trace(ScriptWrappableVisitor& visitor) const {
  // Still null while subtle() has not been called.
  visitor.Trace(subtle_.get());
}

std::string Crypto::randomUUID() {
  return base::Uuid::GenerateRandomV4().AsLowercaseString();
}

SubtleCrypto* Crypto::subtle() {
  if (!subtle_) subtle_ = SubtleCrypto::Create();
  return subtle_.get();
}

scoped_refptr<SubtleCrypto> SubtleCrypto::Create() {
  return scoped_refptr<SubtleCrypto>(new SubtleCrypto());
}

// type_ starts as kSecret, so whoever makes a public or private key must call set_key_type() after
// Create(), and likewise set the hash, curve or RSA details.
CryptoKey::CryptoKey(Algorithm algorithm, std::vector<uint8_t> bytes,
                     bool extractable, std::vector<std::string> usages)
    : algorithm_(algorithm),
      bytes_(std::move(bytes)),
      extractable_(extractable),
      usages_(std::move(usages)) {}

CryptoKey::~CryptoKey() {
  // Key bytes do not linger in freed memory.
  std::fill(bytes_.begin(), bytes_.end(), 0);
}

scoped_refptr<CryptoKey> CryptoKey::Create(Algorithm algorithm,
                                           std::vector<uint8_t> bytes,
                                           bool extractable,
                                           std::vector<std::string> usages) {
  return scoped_refptr<CryptoKey>(new CryptoKey(
      algorithm, std::move(bytes), extractable, std::move(usages)));
}

const char* CryptoKey::algorithm_name() const {
  switch (algorithm_) {
    case Algorithm::kHmac:
      return "HMAC";
    case Algorithm::kAesGcm:
      return "AES-GCM";
    case Algorithm::kAesCbc:
      return "AES-CBC";
    case Algorithm::kAesCtr:
      return "AES-CTR";
    case Algorithm::kPbkdf2:
      return "PBKDF2";
    case Algorithm::kHkdf:
      return "HKDF";
    case Algorithm::kEcdsa:
      return "ECDSA";
    case Algorithm::kEcdh:
      return "ECDH";
    case Algorithm::kRsassaPkcs1:
      return "RSASSA-PKCS1-v1_5";
    case Algorithm::kRsaPss:
      return "RSA-PSS";
    case Algorithm::kRsaOaep:
      return "RSA-OAEP";
    case Algorithm::kAesKw:
      return "AES-KW";
    case Algorithm::kEd25519:
      return "Ed25519";
    case Algorithm::kX25519:
      return "X25519";
  }
  // Reached only by a value outside the enumerators: the switch has no default, so a new algorithm
  // needs its own case.
  return "";
}

std::string CryptoKey::type() const {
  switch (type_) {
    case Type::kPublic:
      return "public";
    case Type::kPrivate:
      return "private";
    case Type::kSecret:
      break;
  }
  return "secret";
}

// An exact, case-sensitive match; a key without usages answers false.
bool CryptoKey::HasUsage(const std::string& usage) const {
  return std::find(usages_.begin(), usages_.end(), usage) != usages_.end();
}

}  // namespace blink

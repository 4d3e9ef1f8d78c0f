#ifndef BLINK_RENDERER_CORE_CRYPTO_CRYPTO_H_
#define BLINK_RENDERER_CORE_CRYPTO_CRYPTO_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class LocalDOMWindow;
class SubtleCrypto;

// window.crypto: randomness for any page, hashing and keys for pages of
// secure contexts (crypto.subtle).
class Crypto final : public ScriptWrappable {
 public:
  static Crypto* From(LocalDOMWindow& window);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  std::string randomUUID();
  SubtleCrypto* subtle();

 private:
  Crypto();
  ~Crypto() override;
  scoped_refptr<SubtleCrypto> subtle_;
};

class SubtleCrypto final : public ScriptWrappable {
 public:
  static scoped_refptr<SubtleCrypto> Create();
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

 private:
  SubtleCrypto() = default;
  ~SubtleCrypto() override = default;
};

// A secret key of crypto.subtle. Its bytes never leave the renderer
// unless the key is extractable and the page exports it.
class CryptoKey final : public ScriptWrappable {
 public:
  enum class Algorithm {
    kHmac, kAesGcm, kAesCbc, kAesCtr, kPbkdf2, kHkdf,
    kEcdsa, kEcdh, kRsassaPkcs1, kRsaPss, kRsaOaep, kAesKw,
    kEd25519, kX25519,
  };
  // Secret keys hold their bytes; public and private keys their DER
  // (SubjectPublicKeyInfo, PKCS #8).
  enum class Type { kSecret, kPublic, kPrivate };
  static scoped_refptr<CryptoKey> Create(Algorithm algorithm,
                                         std::vector<uint8_t> bytes,
                                         bool extractable,
                                         std::vector<std::string> usages);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  std::string type() const;
  Type key_type() const { return type_; }
  void set_key_type(Type type) { type_ = type; }
  // EC keys: the curve's name ("P-256").
  const std::string& named_curve() const { return named_curve_; }
  void set_named_curve(std::string curve) { named_curve_ = std::move(curve); }
  // RSA keys: the modulus's size in bits and the public exponent.
  unsigned modulus_length() const { return modulus_length_; }
  const std::vector<uint8_t>& public_exponent() const { return public_exponent_; }
  void set_rsa(unsigned modulus_length, std::vector<uint8_t> public_exponent) {
    modulus_length_ = modulus_length;
    public_exponent_ = std::move(public_exponent);
  }
  bool extractable() const { return extractable_; }
  Algorithm algorithm_kind() const { return algorithm_; }
  // The algorithm's name as scripts see it ("AES-GCM").
  const char* algorithm_name() const;
  // HMAC: the name of its hash ("SHA-256").
  const std::string& hash() const { return hash_; }
  void set_hash(std::string hash) { hash_ = std::move(hash); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const std::vector<std::string>& usages() const { return usages_; }
  bool HasUsage(const std::string& usage) const;

 private:
  CryptoKey(Algorithm algorithm, std::vector<uint8_t> bytes, bool extractable,
            std::vector<std::string> usages);
  ~CryptoKey() override;

  Algorithm algorithm_;
  std::vector<uint8_t> bytes_;
  bool extractable_;
  std::vector<std::string> usages_;
  std::string hash_;
  Type type_ = Type::kSecret;
  std::string named_curve_;
  unsigned modulus_length_ = 0;
  std::vector<uint8_t> public_exponent_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CRYPTO_CRYPTO_H_

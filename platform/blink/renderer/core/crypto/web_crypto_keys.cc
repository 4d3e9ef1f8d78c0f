/*
 * Keeps EC and RSA keys as plain byte fields, turns them into DER (SPKI and PKCS #8) and back, and
 * runs key generation, signing, ECDH and OAEP on them through NSS. Keys hold no NSS handle, so
 * each operation encodes its key to DER, lets NSS import it, and frees the temporary NSS object on
 * return. The readers parse with Der first and then have NSS take the key, so an empty result can
 * mean either malformed bytes or a key that NSS refused. Generation runs the other way: NSS makes
 * a pair, its PKCS #8 export is opened, and the same inner readers fill the fields.
 */
#include "blink/renderer/core/crypto/web_crypto_keys.h"

#include <nss/keyhi.h>
#include <nss/pk11pub.h>
#include <nss/pkcs11t.h>

#include <initializer_list>
#include <memory>

#include "crypto/nss_util.h"

namespace blink::webcrypto {

namespace {

// ---- DER, as far as keys need it ----

void Append(Bytes* out, const Bytes& more) { out->insert(out->end(), more.begin(), more.end()); }

// Lengths under 128 take one byte. Longer ones take a count byte with the top bit set, then the
// length in big-endian: 300 bytes of content gives 82 01 2C.
Bytes Tlv(uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  size_t n = content.size();
  if (n < 128) {
    out.push_back(static_cast<uint8_t>(n));
  } else {
    Bytes length;
    // Inserting at the front while shifting right puts the most significant byte first, with no
    // leading zero byte.
    for (; n; n >>= 8) length.insert(length.begin(), static_cast<uint8_t>(n & 0xff));
    out.push_back(static_cast<uint8_t>(0x80 | length.size()));
    Append(&out, length);
  }
  Append(&out, content);
  return out;
}

// The parts must already be encoded elements; they are joined in the order given, which is the
// order a reader has to follow.
Bytes Seq(std::initializer_list<Bytes> parts) {
  Bytes content;
  for (const Bytes& part : parts) Append(&content, part);
  return Tlv(0x30, content);
}

// An all-zero or empty input gives an empty result, so in this code an empty byte string stands
// for the number zero.
Bytes StripZeros(const Bytes& value) {
  size_t i = 0;
  while (i < value.size() && value[i] == 0) ++i;
  return Bytes(value.begin() + static_cast<long>(i), value.end());
}

// An unsigned big-endian integer.
Bytes Int(const Bytes& value) {
  Bytes content = StripZeros(value);
  // DER integers are signed, so a top bit in the first byte would read as negative and needs a
  // zero in front: 80 becomes 02 02 00 80. Zero itself, empty after stripping, becomes 02 01 00.
  if (content.empty() || content[0] & 0x80) content.insert(content.begin(), 0);
  return Tlv(0x02, content);
}

// Adds no sign byte, so the value has to stay below 0x80; the callers pass 0 and 1.
Bytes SmallInt(uint8_t value) { return Tlv(0x02, Bytes{value}); }
Bytes Octets(const Bytes& value) { return Tlv(0x04, value); }
Bytes BitString(const Bytes& value) {
  // The first content byte counts the unused bits at the end. Whole bytes are stored here, so it
  // is 0, and the readers demand the same.
  Bytes content{0};
  Append(&content, value);
  return Tlv(0x03, content);
}

// A reader over DER content.
class Der {
 public:
  // Borrows the bytes without copying, so the vector must outlive this reader and every reader
  // that Next() makes from it.
  explicit Der(const Bytes& bytes) : p_(bytes.data()), n_(bytes.size()) {}
  Der(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool empty() const { return n_ == 0; }
  bool Peek(uint8_t tag) const { return n_ > 0 && p_[0] == tag; }
  // The content of the next element, which must have `tag`.
  bool Next(uint8_t tag, Der* content) {
    // A failed Next() leaves the reader where it was; it moves on only after the whole element has
    // been checked.
    if (n_ < 2 || p_[0] != tag) return false;
    size_t length = p_[1];
    size_t header = 2;
    if (length & 0x80) {
      size_t count = length & 0x7f;
      // Besides a missing count, this refuses more than four length bytes, which keeps the shift
      // below within 32 bits, and makes sure those bytes are present before they are read.
      if (count == 0 || count > 4 || n_ < 2 + count) return false;
      length = 0;
      for (size_t i = 0; i < count; ++i) length = (length << 8) | p_[2 + i];
      header += count;
    }
    // The header is known to fit by now, so the subtraction can't wrap. Adding header and length
    // instead could overflow on a huge claimed length.
    if (n_ - header < length) return false;
    *content = Der(p_ + header, length);
    p_ += header + length;
    n_ -= header + length;
    return true;
  }
  // The bytes are copied out, so they stay valid after the DER they came from is gone.
  bool NextBytes(uint8_t tag, Bytes* out) {
    Der content(nullptr, 0);
    if (!Next(tag, &content)) return false;
    *out = content.Rest();
    return true;
  }
  // Gives the magnitude without leading zeros, so 02 01 00 comes out empty. That is why callers
  // test for version 0 with version.empty().
  bool NextInt(Bytes* out) {
    if (!NextBytes(0x02, out)) return false;
    if (!out->empty() && (*out)[0] & 0x80) return false;  // negative
    *out = StripZeros(*out);
    return true;
  }
  Bytes Rest() const { return Bytes(p_, p_ + n_); }

 private:
  const uint8_t* p_;
  size_t n_;
};

// The OIDs (content bytes) of keys and curves.
const Bytes kEcOid{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
const Bytes kRsaOid{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};

// The result is the OID's content only; callers add the 0x06 tag and length.
Bytes CurveOid(Curve curve) {
  switch (curve) {
    case Curve::kP256:
      return {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
    case Curve::kP384:
      return {0x2B, 0x81, 0x04, 0x00, 0x22};
    case Curve::kP521:
      return {0x2B, 0x81, 0x04, 0x00, 0x23};
  }
  return {};
}

// An absent parameter arrives here as an empty OID, matches no curve and so is refused.
std::optional<Curve> CurveFromOid(const Bytes& oid) {
  for (Curve curve : {Curve::kP256, Curve::kP384, Curve::kP521})
    if (CurveOid(curve) == oid) return curve;
  return std::nullopt;
}

Bytes EcAlgorithmId(Curve curve) { return Seq({Tlv(0x06, kEcOid), Tlv(0x06, CurveOid(curve))}); }
// RSA has no parameter but writes an explicit NULL, 05 00, where EC names its curve.
Bytes RsaAlgorithmId() { return Seq({Tlv(0x06, kRsaOid), Tlv(0x05, {})}); }

// Reads an AlgorithmIdentifier: the key's OID and its parameter's OID
// (empty for none or NULL).
bool ReadAlgorithmId(Der* der, Bytes* oid, Bytes* parameter) {
  Der id(nullptr, 0);
  if (!der->Next(0x30, &id) || !id.NextBytes(0x06, oid)) return false;
  parameter->clear();
  // Either kind of parameter must be the last thing in the sequence. A parameter of another type,
  // such as curve parameters spelled out in full, fails at the final empty() check.
  if (id.Peek(0x06)) return id.NextBytes(0x06, parameter) && id.empty();
  if (id.Peek(0x05)) {
    Bytes null;
    return id.NextBytes(0x05, &null) && null.empty() && id.empty();
  }
  return id.empty();
}

// ---- NSS objects ----

struct PublicKeyDeleter {
  void operator()(SECKEYPublicKey* key) const { SECKEY_DestroyPublicKey(key); }
};
struct PrivateKeyDeleter {
  void operator()(SECKEYPrivateKey* key) const { SECKEY_DestroyPrivateKey(key); }
};
struct SpkiDeleter {
  void operator()(CERTSubjectPublicKeyInfo* spki) const { SECKEY_DestroySubjectPublicKeyInfo(spki); }
};
struct ItemDeleter {
  // PR_TRUE frees the SECItem itself as well as the data it points to.
  void operator()(SECItem* item) const { SECITEM_FreeItem(item, PR_TRUE); }
};
struct SymKeyDeleter {
  void operator()(PK11SymKey* key) const { PK11_FreeSymKey(key); }
};
using PublicKey = std::unique_ptr<SECKEYPublicKey, PublicKeyDeleter>;
using PrivateKey = std::unique_ptr<SECKEYPrivateKey, PrivateKeyDeleter>;

// The item only points into `bytes`, which must outlive it and not be resized while NSS uses it.
// The cast is needed because SECItem has no const form; the signing functions also rely on it to
// let NSS write into their own buffers.
SECItem Item(const Bytes& bytes) {
  return SECItem{siBuffer, const_cast<unsigned char*>(bytes.data()),
                 static_cast<unsigned int>(bytes.size())};
}

PublicKey NssPublic(const Bytes& spki_der) {
  crypto::EnsureNSSInit();
  SECItem item = Item(spki_der);
  std::unique_ptr<CERTSubjectPublicKeyInfo, SpkiDeleter> spki(
      SECKEY_DecodeDERSubjectPublicKeyInfo(&item));
  if (!spki) return nullptr;
  // The extracted key stands on its own, so the decoded SPKI can be freed on return.
  return PublicKey(SECKEY_ExtractPublicKey(spki.get()));
}

PrivateKey NssPrivate(const Bytes& pkcs8_der) {
  crypto::EnsureNSSInit();
  crypto::ScopedPK11Slot slot(PK11_GetInternalSlot());
  if (!slot) return nullptr;
  SECItem item = Item(pkcs8_der);
  SECKEYPrivateKey* key = nullptr;
  // Every usage: the page's usages are checked before any operation.
  const unsigned int kAllUsages = 0xff;
  // The two PR_FALSE values ask for a session object that is neither stored permanently nor marked
  // private, so the key lasts only as long as the returned pointer.
  if (PK11_ImportDERPrivateKeyInfoAndReturnKey(slot.get(), &item, nullptr, nullptr, PR_FALSE,
                                               PR_FALSE, kAllUsages, &key, nullptr) != SECSuccess)
    return nullptr;
  return PrivateKey(key);
}

std::optional<Bytes> ExportPkcs8(SECKEYPrivateKey* key) {
  std::unique_ptr<SECItem, ItemDeleter> der(PK11_ExportDERPrivateKeyInfo(key, nullptr));
  if (!der) return std::nullopt;
  // Copies the DER before the NSS item is freed at the end of the function.
  return Bytes(der->data, der->data + der->len);
}

// The PKCS #11 names of each hash and of what stands on it.
struct HashMechanisms {
  Hash hash;
  // The bare digest, named in the PSS and OAEP parameters.
  CK_MECHANISM_TYPE digest;
  CK_RSA_PKCS_MGF_TYPE mgf;
  // This and `pss` join hashing and signing in one mechanism, so NSS is given the message and not
  // its digest.
  CK_MECHANISM_TYPE pkcs1;
  CK_MECHANISM_TYPE pss;
};

// The table is static, so the returned reference stays valid. A value that matches no entry falls
// back to the SHA-256 row.
const HashMechanisms& MechanismsOf(Hash hash) {
  static const HashMechanisms kTable[] = {
      {Hash::kSha1, CKM_SHA_1, CKG_MGF1_SHA1, CKM_SHA1_RSA_PKCS, CKM_SHA1_RSA_PKCS_PSS},
      {Hash::kSha256, CKM_SHA256, CKG_MGF1_SHA256, CKM_SHA256_RSA_PKCS, CKM_SHA256_RSA_PKCS_PSS},
      {Hash::kSha384, CKM_SHA384, CKG_MGF1_SHA384, CKM_SHA384_RSA_PKCS, CKM_SHA384_RSA_PKCS_PSS},
      {Hash::kSha512, CKM_SHA512, CKG_MGF1_SHA512, CKM_SHA512_RSA_PKCS, CKM_SHA512_RSA_PKCS_PSS},
  };
  for (const HashMechanisms& entry : kTable)
    if (entry.hash == hash) return entry;
  return kTable[1];
}

CK_MECHANISM_TYPE HashMechanism(Hash hash) { return MechanismsOf(hash).digest; }
CK_RSA_PKCS_MGF_TYPE Mgf(Hash hash) { return MechanismsOf(hash).mgf; }
CK_MECHANISM_TYPE RsaSignMechanism(RsaPadding padding, Hash hash) {
  return padding == RsaPadding::kPss ? MechanismsOf(hash).pss : MechanismsOf(hash).pkcs1;
}

// Takes the inner RSAPrivateKey, not the PKCS #8 around it. Version 0 is the two-prime form; any
// other version is refused, since RsaKey has no place for further primes.
std::optional<RsaKey> ReadRsaPrivateKey(const Bytes& content) {
  Der der(content);
  Der seq(nullptr, 0);
  Bytes version;
  RsaKey key;
  if (!der.Next(0x30, &seq) || !der.empty() || !seq.NextInt(&version) || !version.empty())
    return std::nullopt;
  // The order of this list is the order of the fields in the DER and must match the one RsaPkcs8()
  // writes. A zero field reads as empty and fails the key.
  for (Bytes* part : {&key.n, &key.e, &key.d, &key.p, &key.q, &key.dp, &key.dq, &key.qi})
    if (!seq.NextInt(part) || part->empty()) return std::nullopt;
  if (!seq.empty()) return std::nullopt;
  return key;
}

// The private value and public point of an ECPrivateKey (the point may be
// missing).
bool ReadEcPrivateKey(const Bytes& content, Curve curve, EcKey* key) {
  Der der(content);
  Der seq(nullptr, 0);
  Bytes version;
  // Unlike the PKCS #8 wrapper and RSAPrivateKey, ECPrivateKey has version 1.
  if (!der.Next(0x30, &seq) || !der.empty() || !seq.NextInt(&version) || version != Bytes{1} ||
      !seq.NextBytes(0x04, &key->d))
    return false;
  // The private value is brought to exactly CurveBytes() bytes: a 31-byte value on P-256 gets one
  // zero in front, and one with extra leading zeros loses them. Zero is refused, and the size
  // check keeps the subtraction below from wrapping.
  key->d = StripZeros(key->d);
  if (key->d.empty() || key->d.size() > CurveBytes(curve)) return false;
  key->d.insert(key->d.begin(), CurveBytes(curve) - key->d.size(), 0);
  // The curve may be repeated here, but it must then agree with the one the caller found outside.
  if (seq.Peek(0xA0)) {
    Der params(nullptr, 0);
    Bytes oid;
    if (!seq.Next(0xA0, &params) || !params.NextBytes(0x06, &oid) || oid != CurveOid(curve))
      return false;
  }
  // Leaves the point empty when the optional field is missing, which tells ReadEcPkcs8() to derive
  // it.
  key->point.clear();
  if (seq.Peek(0xA1)) {
    Der wrapped(nullptr, 0);
    Bytes bits;
    if (!seq.Next(0xA1, &wrapped) || !wrapped.NextBytes(0x03, &bits) || bits.empty() ||
        bits[0] != 0)
      return false;
    // Drops the unused-bits byte, leaving the bare point.
    key->point.assign(bits.begin() + 1, bits.end());
  }
  return seq.empty();
}

}  // namespace

std::optional<Curve> CurveFromName(const std::string& name) {
  if (name == "P-256") return Curve::kP256;
  if (name == "P-384") return Curve::kP384;
  if (name == "P-521") return Curve::kP521;
  return std::nullopt;
}

const char* CurveName(Curve curve) {
  switch (curve) {
    case Curve::kP256:
      return "P-256";
    case Curve::kP384:
      return "P-384";
    case Curve::kP521:
      return "P-521";
  }
  return "";
}

// The size of one field element, which fixes the width of a private value, of each point
// coordinate, of each half of an ECDSA signature and of an ECDH secret. P-521 needs 66 bytes
// because 65 hold only 520 bits.
size_t CurveBytes(Curve curve) {
  switch (curve) {
    case Curve::kP256:
      return 32;
    case Curve::kP384:
      return 48;
    case Curve::kP521:
      return 66;
  }
  return 0;
}

Bytes EcSpki(const EcKey& key) { return Seq({EcAlgorithmId(key.curve), BitString(key.point)}); }

// Needs both `d` and the point filled in. The curve is named only in the outer
// AlgorithmIdentifier, and the point goes in the optional field tagged 0xA1.
Bytes EcPkcs8(const EcKey& key) {
  Bytes inner = Seq({SmallInt(1), Octets(key.d), Tlv(0xA1, BitString(key.point))});
  return Seq({SmallInt(0), EcAlgorithmId(key.curve), Octets(inner)});
}

Bytes RsaSpki(const RsaKey& key) {
  // The bit string holds another DER sequence, not raw key bytes, so ReadRsaSpki() has to parse
  // twice.
  return Seq({RsaAlgorithmId(), BitString(Seq({Int(key.n), Int(key.e)}))});
}

Bytes RsaPkcs8(const RsaKey& key) {
  // Version 0, then the eight integers in the order ReadRsaPrivateKey() reads them.
  Bytes inner = Seq({SmallInt(0), Int(key.n), Int(key.e), Int(key.d), Int(key.p), Int(key.q),
                     Int(key.dp), Int(key.dq), Int(key.qi)});
  return Seq({SmallInt(0), RsaAlgorithmId(), Octets(inner)});
}

bool EcPointValid(Curve curve, const Bytes& point) {
  // Only the uncompressed form passes: 0x04, then x and y at full width, so 65 bytes for P-256, 97
  // for P-384 and 133 for P-521. Compressed points fail on their size.
  if (point.size() != 1 + 2 * CurveBytes(curve) || point[0] != 0x04) return false;
  // NSS checks the point is on the curve as it takes the key.
  crypto::EnsureNSSInit();
  crypto::ScopedPK11Slot slot(PK11_GetInternalSlot());
  PublicKey key = NssPublic(EcSpki({curve, point, {}}));
  if (!slot || !key) return false;
  // Decoding the SPKI alone doesn't settle whether the point is on the curve; the import into the
  // slot does. The object is made just for this check.
  CK_OBJECT_HANDLE handle = PK11_ImportPublicKey(slot.get(), key.get(), PR_FALSE);
  if (handle == CK_INVALID_HANDLE) return false;
  PK11_DestroyObject(slot.get(), handle);
  return true;
}

std::optional<EcKey> ReadEcSpki(const Bytes& der) {
  Der top(der);
  Der seq(nullptr, 0);
  Bytes oid, parameter, bits;
  // Trailing bytes are refused at both levels, and the bit string must hold whole bytes.
  if (!top.Next(0x30, &seq) || !top.empty() || !ReadAlgorithmId(&seq, &oid, &parameter) ||
      oid != kEcOid || !seq.NextBytes(0x03, &bits) || !seq.empty() || bits.empty() || bits[0] != 0)
    return std::nullopt;
  std::optional<Curve> curve = CurveFromOid(parameter);
  if (!curve) return std::nullopt;
  EcKey key{*curve, Bytes(bits.begin() + 1, bits.end()), {}};
  // Nothing has looked at the point's form or value until here, so a key must not be returned
  // before this call.
  if (!EcPointValid(key.curve, key.point)) return std::nullopt;
  return key;
}

std::optional<EcKey> ReadEcPkcs8(const Bytes& der) {
  Der top(der);
  Der seq(nullptr, 0);
  Bytes version, oid, parameter, inner;
  // Whatever follows the inner key is left unread, because PKCS #8 allows optional attributes
  // there.
  if (!top.Next(0x30, &seq) || !top.empty() || !seq.NextInt(&version) || !version.empty() ||
      !ReadAlgorithmId(&seq, &oid, &parameter) || oid != kEcOid ||
      !seq.NextBytes(0x04, &inner))
    return std::nullopt;
  std::optional<Curve> curve = CurveFromOid(parameter);
  if (!curve) return std::nullopt;
  EcKey key{*curve, {}, {}};
  if (!ReadEcPrivateKey(inner, *curve, &key)) return std::nullopt;
  if (key.point.empty()) {
    // Without its public point the key asks NSS for it.
    PrivateKey nss = NssPrivate(der);
    if (!nss) return std::nullopt;
    // Works on the caller's original DER, since EcPkcs8() can't write a proper key until the point
    // is known.
    PublicKey pub(SECKEY_ConvertToPublicKey(nss.get()));
    if (!pub || pub->keyType != ecKey) return std::nullopt;
    key.point.assign(pub->u.ec.publicValue.data,
                     pub->u.ec.publicValue.data + pub->u.ec.publicValue.len);
  }
  // The key is encoded afresh and imported, so what NSS accepts here is the same form that later
  // operations will hand it.
  if (!EcPointValid(key.curve, key.point) || !NssPrivate(EcPkcs8(key))) return std::nullopt;
  return key;
}

std::optional<RsaKey> ReadRsaSpki(const Bytes& der) {
  Der top(der);
  Der seq(nullptr, 0);
  Bytes oid, parameter, bits;
  if (!top.Next(0x30, &seq) || !top.empty() || !ReadAlgorithmId(&seq, &oid, &parameter) ||
      oid != kRsaOid || !parameter.empty() || !seq.NextBytes(0x03, &bits) || !seq.empty() ||
      bits.empty() || bits[0] != 0)
    return std::nullopt;
  // Skips the unused-bits byte. This reader points into `bits`, which therefore has to stay alive
  // until both integers have been copied out.
  Der key_der(bits.data() + 1, bits.size() - 1);
  Der key_seq(nullptr, 0);
  RsaKey key;
  if (!key_der.Next(0x30, &key_seq) || !key_der.empty() || !key_seq.NextInt(&key.n) ||
      !key_seq.NextInt(&key.e) || !key_seq.empty() || key.n.empty() || key.e.empty())
    return std::nullopt;
  // Checks that NSS can decode the key as RsaSpki() writes it, which is how RsaVerify() and
  // RsaOaep() will pass it.
  if (!NssPublic(RsaSpki(key))) return std::nullopt;
  return key;
}

std::optional<RsaKey> ReadRsaPkcs8(const Bytes& der) {
  Der top(der);
  Der seq(nullptr, 0);
  Bytes version, oid, parameter, inner;
  if (!top.Next(0x30, &seq) || !top.empty() || !seq.NextInt(&version) || !version.empty() ||
      !ReadAlgorithmId(&seq, &oid, &parameter) || oid != kRsaOid || !parameter.empty() ||
      !seq.NextBytes(0x04, &inner))
    return std::nullopt;
  std::optional<RsaKey> key = ReadRsaPrivateKey(inner);
  // Imports the rebuilt key rather than the input, so attributes or other extras in the input play
  // no part in the result.
  if (!key || !NssPrivate(RsaPkcs8(*key))) return std::nullopt;
  return key;
}

namespace {

// A new pair from NSS: the public key and the private key's inner
// structure (ECPrivateKey or RSAPrivateKey) out of its PKCS #8.
struct Generated {
  // GenerateEc() takes the point from here, because the private structure may lack it.
  PublicKey pub;
  Bytes private_key;
};

// `params` must be of the type the mechanism expects: a SECItem holding the curve's OID for EC, a
// PK11RSAGenParams for RSA.
std::optional<Generated> Generate(CK_MECHANISM_TYPE mechanism, void* params) {
  crypto::EnsureNSSInit();
  crypto::ScopedPK11Slot slot(PK11_GetInternalSlot());
  if (!slot) return std::nullopt;
  SECKEYPublicKey* pub_raw = nullptr;
  // The key has to be extractable and not sensitive, or the export below would fail. As a session
  // object it leaves nothing in permanent storage.
  PrivateKey priv(PK11_GenerateKeyPairWithFlags(
      slot.get(), mechanism, params, &pub_raw,
      PK11_ATTR_SESSION | PK11_ATTR_INSENSITIVE | PK11_ATTR_EXTRACTABLE | PK11_ATTR_PUBLIC,
      nullptr));
  // Takes ownership of the public key before any check, so every early return frees it.
  Generated out{PublicKey(pub_raw), {}};
  if (!priv || !out.pub) return std::nullopt;
  std::optional<Bytes> pkcs8 = ExportPkcs8(priv.get());
  if (!pkcs8) return std::nullopt;
  Der top(*pkcs8);
  Der seq(nullptr, 0);
  Bytes version, oid, parameter;
  // The OID is read only to get past it; the mechanism already settled the kind of key.
  if (!top.Next(0x30, &seq) || !seq.NextInt(&version) ||
      !ReadAlgorithmId(&seq, &oid, &parameter) || !seq.NextBytes(0x04, &out.private_key))
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<EcKey> GenerateEc(Curve curve) {
  // NSS wants the whole OID element here, tag and length included. `oid` must stay alive through
  // Generate(), as `params` only points to it.
  Bytes oid = Tlv(0x06, CurveOid(curve));
  SECItem params = Item(oid);
  std::optional<Generated> made = Generate(CKM_EC_KEY_PAIR_GEN, &params);
  EcKey key{curve, {}, {}};
  if (!made || !ReadEcPrivateKey(made->private_key, curve, &key)) return std::nullopt;
  const SECItem& point = made->pub->u.ec.publicValue;
  key.point.assign(point.data, point.data + point.len);
  return key;
}

// The exponent comes as big-endian bytes: 01 00 01 becomes 65537. Leading zeros don't count
// towards the four-byte limit, and even values or those below 3 are refused before NSS is called.
std::optional<RsaKey> GenerateRsa(unsigned modulus_bits, const Bytes& public_exponent) {
  Bytes exponent = StripZeros(public_exponent);
  if (exponent.empty() || exponent.size() > 4) return std::nullopt;
  unsigned long pe = 0;
  for (uint8_t b : exponent) pe = (pe << 8) | b;
  if (pe < 3 || !(pe & 1)) return std::nullopt;
  PK11RSAGenParams params{static_cast<int>(modulus_bits), pe};
  std::optional<Generated> made = Generate(CKM_RSA_PKCS_KEY_PAIR_GEN, &params);
  if (!made) return std::nullopt;
  return ReadRsaPrivateKey(made->private_key);
}

std::optional<Bytes> EcdsaSign(Hash hash, const EcKey& key, const Bytes& data) {
  PrivateKey priv = NssPrivate(EcPkcs8(key));
  if (!priv) return std::nullopt;
  // PK11_Sign() signs a ready digest and doesn't hash, so the hashing is done here, and in the
  // same way in EcdsaVerify().
  Bytes digest = Digest(hash, data);
  SECItem digest_item = Item(digest);
  int length = PK11_SignatureLen(priv.get());
  if (length <= 0) return std::nullopt;
  Bytes signature(static_cast<size_t>(length));
  // NSS writes the signature straight into the vector through this item, then sets `len` to the
  // bytes used, which the resize below follows.
  SECItem signature_item = Item(signature);
  if (PK11_Sign(priv.get(), &signature_item, &digest_item) != SECSuccess) return std::nullopt;
  signature.resize(signature_item.len);
  return signature;
}

bool EcdsaVerify(Hash hash, const EcKey& key, const Bytes& signature, const Bytes& data) {
  // A signature is r and s side by side at full width, not a DER sequence: 64 bytes for P-256, 96
  // for P-384 and 132 for P-521.
  if (signature.size() != 2 * CurveBytes(key.curve)) return false;
  PublicKey pub = NssPublic(EcSpki(key));
  if (!pub) return false;
  Bytes digest = Digest(hash, data);
  SECItem digest_item = Item(digest);
  SECItem signature_item = Item(signature);
  return PK11_Verify(pub.get(), &signature_item, &digest_item, nullptr) == SECSuccess;
}

std::optional<Bytes> EcdhSecret(const EcKey& private_key, const EcKey& peer) {
  // Both keys must lie on the same curve for a shared point to exist.
  if (private_key.curve != peer.curve) return std::nullopt;
  PrivateKey priv = NssPrivate(EcPkcs8(private_key));
  PublicKey pub = NssPublic(EcSpki(peer));
  if (!priv || !pub) return std::nullopt;
  // CKD_NULL applies no key derivation, so the secret is the raw x coordinate of the shared point.
  // The HMAC mechanism and CKA_SIGN only describe the resulting key object, which is never used to
  // sign because its bytes are read out at once.
  std::unique_ptr<PK11SymKey, SymKeyDeleter> secret(PK11_PubDeriveWithKDF(
      priv.get(), pub.get(), PR_FALSE, nullptr, nullptr, CKM_ECDH1_DERIVE, CKM_SHA512_HMAC,
      CKA_SIGN, static_cast<int>(CurveBytes(peer.curve)), CKD_NULL, nullptr, nullptr));
  if (!secret || PK11_ExtractKeyValue(secret.get()) != SECSuccess) return std::nullopt;
  SECItem* value = PK11_GetKeyData(secret.get());
  if (!value || value->len != CurveBytes(peer.curve)) return std::nullopt;
  // The data belongs to `secret`, so it is copied before that is freed on return.
  return Bytes(value->data, value->data + value->len);
}

std::optional<Bytes> RsaSign(RsaPadding padding, Hash hash, unsigned salt_length,
                             const RsaKey& key, const Bytes& data) {
  PrivateKey priv = NssPrivate(RsaPkcs8(key));
  if (!priv) return std::nullopt;
  // Built for both paddings but passed only for PSS, since PKCS #1 v1.5 takes no parameters. The
  // hash, mask function and salt length must be the same in RsaVerify(), or a good signature will
  // not verify.
  CK_RSA_PKCS_PSS_PARAMS pss{HashMechanism(hash), Mgf(hash), salt_length};
  SECItem param{siBuffer, reinterpret_cast<unsigned char*>(&pss), sizeof(pss)};
  int length = PK11_SignatureLen(priv.get());
  if (length <= 0) return std::nullopt;
  Bytes signature(static_cast<size_t>(length));
  SECItem signature_item = Item(signature);
  // The message goes in unhashed, because the mechanism chosen below hashes it, unlike in
  // EcdsaSign().
  SECItem data_item = Item(data);
  if (PK11_SignWithMechanism(priv.get(), RsaSignMechanism(padding, hash),
                             padding == RsaPadding::kPss ? &param : nullptr, &signature_item,
                             &data_item) != SECSuccess)
    return std::nullopt;
  signature.resize(signature_item.len);
  return signature;
}

bool RsaVerify(RsaPadding padding, Hash hash, unsigned salt_length, const RsaKey& key,
               const Bytes& signature, const Bytes& data) {
  // False covers a key that NSS won't decode as well as a signature that doesn't match.
  PublicKey pub = NssPublic(RsaSpki(key));
  if (!pub) return false;
  CK_RSA_PKCS_PSS_PARAMS pss{HashMechanism(hash), Mgf(hash), salt_length};
  SECItem param{siBuffer, reinterpret_cast<unsigned char*>(&pss), sizeof(pss)};
  SECItem signature_item = Item(signature);
  SECItem data_item = Item(data);
  return PK11_VerifyWithMechanism(pub.get(), RsaSignMechanism(padding, hash),
                                  padding == RsaPadding::kPss ? &param : nullptr,
                                  &signature_item, &data_item, nullptr) == SECSuccess;
}

std::optional<Bytes> RsaOaep(bool encrypt, Hash hash, const Bytes& label, const RsaKey& key,
                             const Bytes& data) {
  // An empty label is passed as a null pointer with length 0. `oaep` points into `label`, and both
  // must last until the NSS call returns.
  CK_RSA_PKCS_OAEP_PARAMS oaep{HashMechanism(hash), Mgf(hash), CKZ_DATA_SPECIFIED,
                               label.empty() ? nullptr : const_cast<uint8_t*>(label.data()),
                               label.size()};
  SECItem param{siBuffer, reinterpret_cast<unsigned char*>(&oaep), sizeof(oaep)};
  // Leading zeros in `n` must not count, as this sizes the output: 256 bytes for a 2048-bit key. A
  // ciphertext fills it exactly and a plaintext is always shorter, so it serves both directions.
  const size_t modulus_bytes = StripZeros(key.n).size();
  Bytes out(modulus_bytes);
  unsigned int out_length = 0;
  SECStatus status;
  if (encrypt) {
    PublicKey pub = NssPublic(RsaSpki(key));
    if (!pub) return std::nullopt;
    status = PK11_PubEncrypt(pub.get(), CKM_RSA_PKCS_OAEP, &param, out.data(), &out_length,
                             static_cast<unsigned int>(out.size()), data.data(),
                             static_cast<unsigned int>(data.size()), nullptr);
  } else {
    PrivateKey priv = NssPrivate(RsaPkcs8(key));
    if (!priv) return std::nullopt;
    status = PK11_PrivDecrypt(priv.get(), CKM_RSA_PKCS_OAEP, &param, out.data(), &out_length,
                              static_cast<unsigned int>(out.size()), data.data(),
                              static_cast<unsigned int>(data.size()));
  }
  // A message too long for the key also ends here: with 2048 bits and SHA-256 the limit is 256 - 2
  // * 32 - 2 = 190 bytes.
  if (status != SECSuccess) return std::nullopt;
  out.resize(out_length);
  return out;
}

}  // namespace blink::webcrypto

// crypto.subtle: hashing, secret keys (HMAC, AES-GCM, AES-CBC, AES-CTR, AES-KW,
// PBKDF2, HKDF), public-key pairs (ECDSA, ECDH, RSASSA-PKCS1-v1_5, RSA-PSS,
// RSA-OAEP) and what they do. Every method answers with a promise;
// what goes wrong rejects it with the error the web gives.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/base64.h"
#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/crypto/crypto.h"
#include "blink/renderer/core/crypto/web_crypto_keys.h"
#include "blink/renderer/core/crypto/web_crypto_okp.h"
#include "blink/renderer/core/crypto/web_crypto_ops.h"
#include "crypto/random.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;
using webcrypto::Bytes;
using Algorithm = CryptoKey::Algorithm;

// Carries out the calls of crypto.subtle on CryptoKey objects. Each SubtleCrypto method runs a
// body inside Promised; helpers signal failure by throwing and returning something empty, so a
// caller that sees emptiness returns at once without throwing again. A body normalizes the
// algorithm, unwraps the key, copies the data, has KeyFits check the key where one is used, and
// hands plain bytes to webcrypto. Secret keys hold their raw bytes, while pair keys hold DER, SPKI
// when public and PKCS8 when private, which is parsed anew for each operation. Between calls only
// the keys carry state.
v8::Local<v8::Value> Fail(v8::Isolate* isolate, DOMExceptionCode code,
                          const std::string& message) {
  bindings::ThrowDOMException(isolate, code, message);
  return v8::Local<v8::Value>();
}

// Follows the same contract as Fail: the exception is pending on return and the empty handle is
// only there so that callers can write "return FailType(...)".
v8::Local<v8::Value> FailType(v8::Isolate* isolate, const std::string& message) {
  bindings::ThrowTypeError(isolate, message);
  return v8::Local<v8::Value>();
}

// Runs `body`; a value it returns resolves the promise, what it throws
// rejects it.
void Promised(const v8::FunctionCallbackInfo<v8::Value>& info,
              const ExceptionContext& ctx, int required,
              const std::function<v8::Local<v8::Value>()>& body) {
  v8::Isolate* isolate = info.GetIsolate();
  if (!bindings::ToImpl<SubtleCrypto>(info.Holder()))
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < required)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, required, info.Length());
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Promise::Resolver> resolver;
  // An empty result here means V8 could not make the resolver, so there is no promise to settle or
  // return.
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return;
  v8::Local<v8::Value> result;
  v8::Local<v8::Value> exception;
  {
    // Exceptions from the body are caught in this inner scope and settled only after it closes, so
    // that whatever the settling itself raises is not swallowed by the same TryCatch.
    v8::TryCatch try_catch(isolate);
    result = body();
    if (try_catch.HasCaught()) {
      // Script that is being terminated cannot go on, and settling a promise would be more work in
      // a dying isolate. The termination is passed up and no promise is returned.
      if (!try_catch.CanContinue()) {
        try_catch.ReThrow();
        return;
      }
      // The exception is copied to a handle outside the block because the TryCatch that holds it
      // is about to be destroyed.
      exception = try_catch.Exception();
    }
  }
  // The exception decides, not the result: an empty result without an exception resolves with
  // undefined, so a helper that returns empty without throwing would look like success to the
  // page.
  if (!exception.IsEmpty())
    resolver->Reject(context, exception).Check();
  else
    resolver->Resolve(context, result.IsEmpty() ? v8::Undefined(isolate).As<v8::Value>() : result).Check();
  info.GetReturnValue().Set(resolver->GetPromise());
}

// The bytes of a BufferSource; false when `value` is none.
bool BufferSourceBytes(v8::Local<v8::Value> value, Bytes* out) {
  // A view may cover only part of its buffer, so its own length is used and CopyContents honours
  // its offset. A view of 4 bytes at offset 8 gives 4 bytes, not the whole buffer.
  if (value->IsArrayBufferView()) {
    v8::Local<v8::ArrayBufferView> view = value.As<v8::ArrayBufferView>();
    out->resize(view->ByteLength());
    // The bytes are copied, not borrowed. Reading later arguments or algorithm members can run
    // page script that changes or detaches the buffer, and the copy is unaffected by that.
    if (!out->empty()) view->CopyContents(out->data(), out->size());
    return true;
  }
  if (value->IsArrayBuffer()) {
    std::shared_ptr<v8::BackingStore> store =
        value.As<v8::ArrayBuffer>()->GetBackingStore();
    // The data pointer of an empty buffer may be null; assigning the range from null to null plus
    // zero simply leaves the output empty.
    const uint8_t* data = static_cast<const uint8_t*>(store->Data());
    out->assign(data, data + store->ByteLength());
    return true;
  }
  return false;
}

// Copies the bytes into a new buffer that the page owns, so nothing the page writes there reaches
// a key or a local vector. The empty case skips memcpy, whose pointers must not be null even for a
// length of zero.
v8::Local<v8::Value> NewArrayBuffer(v8::Isolate* isolate, const Bytes& bytes) {
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, bytes.size());
  if (!bytes.empty())
    memcpy(buffer->GetBackingStore()->Data(), bytes.data(), bytes.size());
  return buffer;
}

// A normalized algorithm: its name and the dictionary it came in (or
// undefined for a bare name).
struct Alg {
  // The spelling from kAlgorithmNames, whatever case the page used, so the exact comparisons in
  // the rest of the code hold.
  std::string name;
  // A local handle, good only while the handle scope of the current call is open. An Alg must
  // therefore stay on the stack and never be stored in a key.
  v8::Local<v8::Value> dict;
};

// The names Normalize accepts. Being listed says only that the name is known: whether an operation
// supports it is decided later, so "SHA-256" passes here and is refused by encrypt. An algorithm
// added elsewhere stays unreachable until its name is added to this list.
const char* const kAlgorithmNames[] = {"SHA-1",   "SHA-256", "SHA-384",
                                       "SHA-512", "HMAC",    "AES-GCM",
                                       "AES-CBC", "AES-CTR", "PBKDF2",
                                       "HKDF",    "ECDSA",   "ECDH",
                                       "RSASSA-PKCS1-v1_5", "RSA-PSS", "RSA-OAEP",
                                       "AES-KW", "Ed25519", "X25519"};

// Turns the page's algorithm argument, a name or an object with a name, into an Alg. Matching
// ignores case but covers the whole string, so "aes-gcm" becomes "AES-GCM" while "AES" alone is
// refused. None means an exception is pending.
std::optional<Alg> Normalize(const ArgContext& ac, v8::Local<v8::Value> value) {
  v8::Isolate* isolate = ac.isolate;
  v8::Local<v8::Value> name = value;
  Alg alg{"", v8::Undefined(isolate)};
  if (value->IsObject()) {
    alg.dict = value;
    if (!bindings::DictionaryGet(ac, value, "name", &name)) return std::nullopt;
    // A missing name is caught before the string conversion, which would otherwise turn undefined
    // into the text "undefined" and report an unrecognized name in place of a TypeError.
    if (name->IsUndefined()) {
      FailType(isolate, "Algorithm: name: Missing or not a string");
      return std::nullopt;
    }
  }
  std::string text;
  if (!bindings::ToDOMString(ac, name, &text)) return std::nullopt;
  for (const char* known : kAlgorithmNames) {
    if (strcasecmp(text.c_str(), known) == 0) {
      alg.name = known;
      return alg;
    }
  }
  Fail(isolate, DOMExceptionCode::kNotSupportedError,
       "Algorithm: Unrecognized name");
  return std::nullopt;
}

// A member of an algorithm dictionary; empty when it threw or, when
// `required`, is missing (a TypeError naming it).
v8::Local<v8::Value> Member(const ArgContext& ac, const Alg& alg,
                            const char* name, bool required) {
  v8::Local<v8::Value> value;
  if (!bindings::DictionaryGet(ac, alg.dict, name, &value))
    return v8::Local<v8::Value>();
  // Only a member that is undefined counts as missing. An optional one is handed back as
  // undefined, which lets callers tell "not given" from "threw", the latter being an empty handle.
  if (required && value->IsUndefined()) {
    FailType(ac.isolate, alg.name + ": " + name + ": Missing required property");
    return v8::Local<v8::Value>();
  }
  return value;
}

// Three outcomes have to be kept apart: none when something threw, empty bytes when an optional
// member is absent, and a copy of the bytes otherwise. An absent optional member and an empty
// buffer look the same to the caller.
std::optional<Bytes> BytesMember(const ArgContext& ac, const Alg& alg,
                                 const char* name, bool required) {
  v8::Local<v8::Value> value = Member(ac, alg, name, required);
  if (value.IsEmpty()) return std::nullopt;
  Bytes bytes;
  if (value->IsUndefined()) return bytes;
  if (!BufferSourceBytes(value, &bytes)) {
    FailType(ac.isolate, alg.name + ": " + name + ": Not a BufferSource");
    return std::nullopt;
  }
  return bytes;
}

// The fallback is returned only for an optional member that is undefined. For a required one
// Member has already thrown by then, so the fallback passed along with required = true is never
// used.
std::optional<uint32_t> NumberMember(const ArgContext& ac, const Alg& alg,
                                     const char* name, bool required,
                                     uint32_t fallback) {
  v8::Local<v8::Value> value = Member(ac, alg, name, required);
  if (value.IsEmpty()) return std::nullopt;
  if (value->IsUndefined()) return fallback;
  uint32_t n = 0;
  if (!bindings::ToUInt32(ac, value, &n)) return std::nullopt;
  return n;
}

// The hash member (a name or {name}); none when it threw.
std::optional<webcrypto::Hash> HashMember(const ArgContext& ac, const Alg& alg) {
  v8::Local<v8::Value> value = Member(ac, alg, "hash", true);
  if (value.IsEmpty()) return std::nullopt;
  // The hash goes through the same list as algorithm names, so {name: "sha-256"} and "SHA-256"
  // both work. A listed name that is not a hash, such as "HMAC", gets past Normalize and is
  // refused by HashFromName two lines on, with the same message as an unknown name.
  std::optional<Alg> hash = Normalize(ac, value);
  if (!hash) return std::nullopt;
  std::optional<webcrypto::Hash> h = webcrypto::HashFromName(hash->name);
  if (!h)
    Fail(ac.isolate, DOMExceptionCode::kNotSupportedError,
         "Algorithm: Unrecognized name");
  return h;
}

// Maps a normalized name to the kind of key it uses. The plain hashes have no keys and give none,
// which callers must test before they use the value. The comparison is exact and relies on
// Normalize having fixed the case.
std::optional<Algorithm> KeyAlgorithm(const std::string& name) {
  if (name == "HMAC") return Algorithm::kHmac;
  if (name == "AES-GCM") return Algorithm::kAesGcm;
  if (name == "AES-CBC") return Algorithm::kAesCbc;
  if (name == "AES-CTR") return Algorithm::kAesCtr;
  if (name == "PBKDF2") return Algorithm::kPbkdf2;
  if (name == "HKDF") return Algorithm::kHkdf;
  if (name == "ECDSA") return Algorithm::kEcdsa;
  if (name == "ECDH") return Algorithm::kEcdh;
  if (name == "RSASSA-PKCS1-v1_5") return Algorithm::kRsassaPkcs1;
  if (name == "RSA-PSS") return Algorithm::kRsaPss;
  if (name == "RSA-OAEP") return Algorithm::kRsaOaep;
  if (name == "AES-KW") return Algorithm::kAesKw;
  if (name == "Ed25519") return Algorithm::kEd25519;
  if (name == "X25519") return Algorithm::kX25519;
  return std::nullopt;
}

// Includes AES-KW, which shares the key sizes of the other modes but can neither encrypt nor
// decrypt; code that picks a cipher has to treat it separately.
bool IsAes(Algorithm a) {
  return a == Algorithm::kAesGcm || a == Algorithm::kAesCbc ||
         a == Algorithm::kAesCtr || a == Algorithm::kAesKw;
}

bool IsEc(Algorithm a) { return a == Algorithm::kEcdsa || a == Algorithm::kEcdh; }
bool IsOkp(Algorithm a) { return a == Algorithm::kEd25519 || a == Algorithm::kX25519; }
// Anything but Ed25519 comes out as X25519, so this may be called only for kinds that IsOkp
// accepts.
webcrypto::OkpCurve OkpCurveOf(Algorithm a) {
  return a == Algorithm::kEd25519 ? webcrypto::OkpCurve::kEd25519 : webcrypto::OkpCurve::kX25519;
}
bool IsRsa(Algorithm a) {
  return a == Algorithm::kRsassaPkcs1 || a == Algorithm::kRsaPss || a == Algorithm::kRsaOaep;
}

// The usages public and private keys of `algorithm` may have.
std::vector<std::string> PublicUsages(Algorithm algorithm) {
  // The public half of a key agreement pair is only ever the peer's input and so has no usages of
  // its own. This is why usage lists for public keys may be empty.
  if (algorithm == Algorithm::kEcdh || algorithm == Algorithm::kX25519) return {};
  if (algorithm == Algorithm::kRsaOaep) return {"encrypt", "wrapKey"};
  // What is left is the signing algorithms. A secret kind would land here as well, so callers must
  // pass only kinds that come in pairs.
  return {"verify"};
}
std::vector<std::string> PrivateUsages(Algorithm algorithm) {
  // Deriving is allowed on the private key alone. EcdhBits depends on that: a key that passed the
  // usage check for deriving is known to be private.
  if (algorithm == Algorithm::kEcdh || algorithm == Algorithm::kX25519)
    return {"deriveKey", "deriveBits"};
  if (algorithm == Algorithm::kRsaOaep) return {"decrypt", "unwrapKey"};
  return {"sign"};
}

// The usages a key of `algorithm` may have.
std::vector<std::string> AllowedUsages(Algorithm algorithm) {
  // For pairs the result is the union of both halves, for example verify and sign for ECDSA.
  // GenerateKeyPair splits it again with Only.
  switch (algorithm) {
    case Algorithm::kHmac:
      return {"sign", "verify"};
    case Algorithm::kAesGcm:
    case Algorithm::kAesCbc:
    case Algorithm::kAesCtr:
      return {"encrypt", "decrypt", "wrapKey", "unwrapKey"};
    case Algorithm::kAesKw:
      return {"wrapKey", "unwrapKey"};
    case Algorithm::kPbkdf2:
    case Algorithm::kHkdf:
      return {"deriveKey", "deriveBits"};
    case Algorithm::kEcdsa:
    case Algorithm::kEcdh:
    case Algorithm::kRsassaPkcs1:
    case Algorithm::kRsaPss:
    case Algorithm::kRsaOaep:
    case Algorithm::kEd25519:
    case Algorithm::kX25519: {
      std::vector<std::string> all = PublicUsages(algorithm);
      for (const std::string& usage : PrivateUsages(algorithm)) all.push_back(usage);
      return all;
    }
  }
  return {};
}

// The usages in `value`, each one of `allowed`; empty only when
// `may_be_empty` (public keys).
std::optional<std::vector<std::string>> ReadUsagesFrom(
    const ArgContext& ac, v8::Local<v8::Value> value,
    const std::vector<std::string>& allowed, bool may_be_empty) {
  static const std::vector<const char*> kUsages{
      "encrypt", "decrypt", "sign", "verify", "deriveKey", "deriveBits",
      "wrapKey", "unwrapKey"};
  std::vector<std::string> usages;
  // Words that are not a key usage at all fail during the walk; words that are usages but do not
  // suit the algorithm fail in the loop after it. Repeats are dropped and first-seen order is
  // kept, so ["sign", "sign", "verify"] becomes sign, verify.
  if (!bindings::ForEachInSequence(ac, value, [&](v8::Local<v8::Value> v) {
        std::string usage;
        if (!bindings::ToEnum(ac, v, kUsages, "KeyUsage", &usage)) return false;
        if (std::find(usages.begin(), usages.end(), usage) == usages.end())
          usages.push_back(usage);
        return true;
      }))
    return std::nullopt;
  for (const std::string& usage : usages) {
    if (std::find(allowed.begin(), allowed.end(), usage) == allowed.end()) {
      Fail(ac.isolate, DOMExceptionCode::kSyntaxError,
           "Cannot create a key using the specified key usages.");
      return std::nullopt;
    }
  }
  // The emptiness test comes last, so a list holding only unsuitable usages gets the message about
  // those usages rather than the one about an empty list.
  if (usages.empty() && !may_be_empty) {
    Fail(ac.isolate, DOMExceptionCode::kSyntaxError,
         "Usages cannot be empty when creating a key.");
    return std::nullopt;
  }
  return usages;
}

// The form for secret keys, which must have at least one usage. Pair keys call ReadUsagesFrom
// directly because their lists depend on which half is being made.
std::optional<std::vector<std::string>> ReadUsages(const ArgContext& ac,
                                                   v8::Local<v8::Value> value,
                                                   Algorithm algorithm) {
  return ReadUsagesFrom(ac, value, AllowedUsages(algorithm), false);
}

// A key made from bytes for `alg`, checking sizes; empty when it threw.
scoped_refptr<CryptoKey> MakeKey(const ArgContext& ac, const Alg& alg,
                                 Bytes bytes, bool extractable,
                                 v8::Local<v8::Value> usages_value) {
  v8::Isolate* isolate = ac.isolate;
  // Names without a key kind, such as "SHA-256", get as far as this point when imported as raw
  // data and are stopped here.
  std::optional<Algorithm> kind = KeyAlgorithm(alg.name);
  if (!kind) {
    Fail(isolate, DOMExceptionCode::kNotSupportedError,
         alg.name + ": Unsupported operation: importKey");
    return nullptr;
  }
  std::string hash;
  if (*kind == Algorithm::kHmac) {
    std::optional<webcrypto::Hash> h = HashMember(ac, alg);
    if (!h) return nullptr;
    hash = webcrypto::HashName(*h);
    // The length is optional for HMAC. Zero stands for "not given" and switches the comparison
    // below off, so the bytes alone then decide the size.
    std::optional<uint32_t> length = NumberMember(ac, alg, "length", false, 0);
    if (!length) return nullptr;
    // A given length must fall within the last byte of the data. For 32 bytes, 249 to 256 bits
    // pass: 257 is more than the data holds, and 248 would leave a whole byte unused. Empty key
    // data is refused even without a length.
    if (bytes.empty() ||
        (*length && (*length > bytes.size() * 8 || *length + 8 <= bytes.size() * 8))) {
      Fail(isolate, DOMExceptionCode::kDataError, "The key length is invalid.");
      return nullptr;
    }
  } else if (IsAes(*kind)) {
    // The sizes are in bytes, for 128, 192 and 256 bits. Data from deriveKey and generateKey
    // already fits; this check matters for imported bytes.
    if (bytes.size() != 16 && bytes.size() != 24 && bytes.size() != 32) {
      Fail(isolate, DOMExceptionCode::kDataError,
           "AES key data must be 128 or 256 bits");
      return nullptr;
    }
  } else if (extractable) {
    Fail(isolate, DOMExceptionCode::kSyntaxError,
         alg.name + " keys cannot be extractable.");
    return nullptr;
  }
  // Usages are read after the size checks, so bad key data is reported before bad usages. The
  // context passed in names the usages argument for that reason.
  std::optional<std::vector<std::string>> usages =
      ReadUsages(ac, usages_value, *kind);
  if (!usages) return nullptr;
  scoped_refptr<CryptoKey> key =
      CryptoKey::Create(*kind, std::move(bytes), extractable, std::move(*usages));
  // The hash belongs to the key from now on; HMAC sign and verify take it from here and not from
  // the algorithm they are called with. For AES kinds it is empty.
  key->set_hash(hash);
  return key;
}

CryptoKey* KeyArgument(const ArgContext& ac, v8::Local<v8::Value> value) {
  // The cast is sound because the lookup is given the CryptoKey type info and yields null for
  // values that are not such wrappers. The pointer is borrowed from the page's wrapper, so it is
  // meant for use within the current call only.
  auto* key = static_cast<CryptoKey*>(
      WrapperStore::ToScriptWrappable(value, &kCryptoKeyWrapperTypeInfo));
  if (!key)
    bindings::ThrowTypeError(ac.isolate, bindings::NotOfType(ac, "CryptoKey"));
  return key;
}

// Whether `key` may serve `alg` for `usage`; throws InvalidAccessError when
// not.
bool KeyFits(v8::Isolate* isolate, const CryptoKey& key, const Alg& alg,
             const char* usage) {
  // Both names are in canonical spelling, so an exact comparison is enough. The key's name is
  // tested before its usage, and the two failures share one message. Callers depend on the usage
  // test to know which half of a pair they hold: sign is found only on private keys, verify only
  // on public ones.
  if (alg.name != key.algorithm_name()) {
    Fail(isolate, DOMExceptionCode::kInvalidAccessError,
         "The requested operation is not valid for the provided key.");
    return false;
  }
  if (!key.HasUsage(usage)) {
    Fail(isolate, DOMExceptionCode::kInvalidAccessError,
         "The requested operation is not valid for the provided key.");
    return false;
  }
  return true;
}

// JSON web keys use the URL alphabet without padding: the single byte 0x01 becomes "AQ", not
// "AQ==".
std::string Base64Url(const Bytes& bytes) {
  std::string text;
  base::Base64UrlEncode(bytes, base::Base64UrlEncodePolicy::OMIT_PADDING, &text);
  return text;
}

// Strict counterpart of Base64Url: text with "=" at its end is refused, giving none. Nothing is
// thrown here, so the caller has to report the failure.
std::optional<Bytes> FromBase64Url(const std::string& text) {
  return base::Base64UrlDecode(text, base::Base64UrlDecodePolicy::DISALLOW_PADDING);
}

// The "alg" of a JSON web key for a key of `kind` and `bytes`.
std::string JwkAlg(const CryptoKey& key) {
  // The AES names carry the key size, so 32 bytes give "256" and then "A256GCM". HMAC uses the
  // hash instead of the size.
  const std::string bits = std::to_string(key.bytes().size() * 8);
  switch (key.algorithm_kind()) {
    case Algorithm::kHmac:
      // Drops the first four characters of the hash name: "SHA-256" becomes "256" and the result
      // "HS256". It needs a hash of at least four characters, which MakeKey guarantees for HMAC
      // keys.
      return "HS" + std::string(key.hash()).substr(4);
    case Algorithm::kAesGcm:
      return "A" + bits + "GCM";
    case Algorithm::kAesCbc:
      return "A" + bits + "CBC";
    case Algorithm::kAesCtr:
      return "A" + bits + "CTR";
    case Algorithm::kAesKw:
      return "A" + bits + "KW";
    // PBKDF2 and HKDF keys never come this far, as MakeKey refuses to make them extractable, and
    // pair keys build their own JWK.
    default:
      return "";
  }
}

// Sets one text property in the current context and tells whether that worked. Unlike the .Check()
// used for other properties, a failed Set gives false instead of ending the process.
bool SetString(v8::Isolate* isolate, v8::Local<v8::Object> object,
               const char* key, const std::string& value) {
  return object
      ->Set(isolate->GetCurrentContext(), bindings::V8AtomicString(isolate, key),
            bindings::V8String(isolate, value))
      .FromMaybe(false);
}

// The key bytes of a JSON web key of a secret key; none when it threw.
std::optional<Bytes> JwkBytes(const ArgContext& ac, v8::Local<v8::Value> jwk) {
  v8::Isolate* isolate = ac.isolate;
  if (!jwk->IsObject()) {
    FailType(isolate, "Key data must be an object for JWK import");
    return std::nullopt;
  }
  v8::Local<v8::Value> kty, k;
  // Both members are fetched before either is judged, and a fetch that threw leaves its own
  // exception standing.
  if (!bindings::DictionaryGet(ac, jwk, "kty", &kty) ||
      !bindings::DictionaryGet(ac, jwk, "k", &k))
    return std::nullopt;
  std::string kty_text, k_text;
  if (kty->IsUndefined() || !bindings::ToDOMString(ac, kty, &kty_text) ||
      kty_text != "oct") {
    Fail(isolate, DOMExceptionCode::kDataError,
         "The JWK \"kty\" member was not \"oct\"");
    return std::nullopt;
  }
  std::optional<Bytes> bytes;
  if (!k->IsUndefined() && bindings::ToDOMString(ac, k, &k_text))
    bytes = FromBase64Url(k_text);
  // A missing "k" and one that is not valid base64url are reported alike. The number of bytes is
  // not judged here; MakeKey does that once it knows the algorithm.
  if (!bytes) {
    Fail(isolate, DOMExceptionCode::kDataError,
         "The JWK \"k\" member did not include the right length");
    return std::nullopt;
  }
  return bytes;
}

// Bits derived by `alg` from `key`; none when it threw.
std::optional<Bytes> Derive(const ArgContext& ac, const Alg& alg,
                            const CryptoKey& key, size_t bits) {
  v8::Isolate* isolate = ac.isolate;
  // Both derivations need a hash and a salt, so these are read first; an empty salt buffer is
  // accepted, a missing one is a TypeError. The caller has already narrowed the algorithm to
  // PBKDF2 or HKDF, which is why the else branch can assume HKDF.
  std::optional<webcrypto::Hash> hash = HashMember(ac, alg);
  if (!hash) return std::nullopt;
  std::optional<Bytes> salt = BytesMember(ac, alg, "salt", true);
  if (!salt) return std::nullopt;
  std::optional<Bytes> out;
  if (alg.name == "PBKDF2") {
    std::optional<uint32_t> iterations =
        NumberMember(ac, alg, "iterations", true, 0);
    if (!iterations) return std::nullopt;
    // Zero is a valid number for the conversion above, so it has to be refused separately: with no
    // iterations PBKDF2 produces no output.
    if (*iterations == 0) {
      Fail(isolate, DOMExceptionCode::kOperationError,
           "PBKDF2 requires a positive iteration count.");
      return std::nullopt;
    }
    out = webcrypto::Pbkdf2(*hash, key.bytes(), *salt, *iterations, bits);
  } else {
    std::optional<Bytes> info = BytesMember(ac, alg, "info", true);
    if (!info) return std::nullopt;
    out = webcrypto::Hkdf(*hash, key.bytes(), *salt, *info, bits);
  }
  // A length the derivation cannot deliver comes back as none. This is the common place where that
  // becomes an exception, whichever branch ran.
  if (!out)
    Fail(isolate, DOMExceptionCode::kOperationError,
         "The length provided is invalid for the algorithm.");
  return out;
}

// AES encrypt or decrypt; empty when it threw.
v8::Local<v8::Value> AesOperation(const ArgContext& ac, const Alg& alg,
                                  const CryptoKey& key, const Bytes& data,
                                  bool encrypt) {
  v8::Isolate* isolate = ac.isolate;
  webcrypto::AesParams params;
  // The mode starts as GCM and is replaced in the other branches. The last branch assumes CTR, so
  // AES-KW must be filtered out before the call, as Cipher and WrapCipher both do.
  webcrypto::AesMode mode = webcrypto::AesMode::kGcm;
  if (alg.name == "AES-GCM") {
    std::optional<Bytes> iv = BytesMember(ac, alg, "iv", true);
    std::optional<Bytes> aad;
    std::optional<uint32_t> tag;
    // The assignments sit inside the condition so that reading stops at the first member that
    // threw; a later read would run with an exception already pending. A missing tagLength counts
    // as 128 bits.
    if (!iv || !(aad = BytesMember(ac, alg, "additionalData", false)) ||
        !(tag = NumberMember(ac, alg, "tagLength", false, 128)))
      return v8::Local<v8::Value>();
    static const uint32_t kTags[] = {32, 64, 96, 104, 112, 120, 128};
    // The tag length is in bits and must be one of the listed values. 100 lies inside the range
    // but is refused.
    if (std::find(std::begin(kTags), std::end(kTags), *tag) == std::end(kTags))
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  "The tag length is invalid: Must be 32, 64, 96, 104, 112, "
                  "120, or 128 bits");
    if (iv->empty())
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  "The iv length is invalid.");
    params.iv = std::move(*iv);
    // Additional data that was not given is an empty vector here, so both cases are passed on in
    // the same way.
    params.additional_data = std::move(*aad);
    params.tag_bits = *tag;
  } else if (alg.name == "AES-CBC") {
    mode = webcrypto::AesMode::kCbc;
    std::optional<Bytes> iv = BytesMember(ac, alg, "iv", true);
    if (!iv) return v8::Local<v8::Value>();
    // CBC chains from one full AES block, and a block is 16 bytes for every key size.
    if (iv->size() != 16)
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  "The \"iv\" has an unexpected length -- must be 16 bytes");
    params.iv = std::move(*iv);
  } else {
    mode = webcrypto::AesMode::kCtr;
    std::optional<Bytes> counter = BytesMember(ac, alg, "counter", true);
    std::optional<uint32_t> length;
    if (!counter || !(length = NumberMember(ac, alg, "length", true, 0)))
      return v8::Local<v8::Value>();
    if (counter->size() != 16)
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  "The \"counter\" has an unexpected length -- must be 16 bytes");
    // The length tells how many low bits of the 16-byte counter block count up; the rest stays
    // fixed as a nonce. Zero would leave no counter, and 128 uses the whole block.
    if (*length == 0 || *length > 128)
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  "The \"length\" must be >= 1 and <= 128");
    // CTR has no iv of its own, so the counter block travels in that field.
    params.iv = std::move(*counter);
    params.counter_bits = *length;
  }
  std::optional<Bytes> out =
      webcrypto::Aes(mode, encrypt, key.bytes(), params, data);
  // For decryption this covers wrong padding, a wrong tag and data of a bad size. The page gets
  // the same message for all of them and cannot tell which it was.
  if (!out)
    return Fail(isolate, DOMExceptionCode::kOperationError,
                "The operation failed for an operation-specific reason");
  return NewArrayBuffer(isolate, *out);
}

// Same as BufferSourceBytes but throws a TypeError naming the argument in the context. Use it for
// what the page passes in; for buffers made in this code the plain form is enough.
bool ReadData(const ArgContext& ac, v8::Local<v8::Value> value, Bytes* out) {
  if (BufferSourceBytes(value, out)) return true;
  bindings::ThrowTypeError(
      ac.isolate, bindings::NotOfType(ac, "(ArrayBuffer or ArrayBufferView)"));
  return false;
}

// The length in bits a key of `alg` gets from deriveKey; 0 when it threw.
size_t DerivedKeyLength(const ArgContext& ac, const Alg& alg) {
  if (alg.name == "HMAC") {
    std::optional<webcrypto::Hash> hash = HashMember(ac, alg);
    if (!hash) return 0;
    // Without a length an HMAC key fills one block of its hash: 64 bytes for SHA-256, so 512 bits,
    // and 128 bytes for SHA-512, so 1024 bits.
    std::optional<uint32_t> length = NumberMember(
        ac, alg, "length", false,
        static_cast<uint32_t>(webcrypto::HashBlockSize(*hash) * 8));
    // Zero has to be refused explicitly because it is also this function's sign for "threw". Whole
    // bytes are required, so callers can divide by 8 without a remainder.
    if (length && (*length == 0 || *length % 8)) {
      Fail(ac.isolate, DOMExceptionCode::kOperationError,
           "The length provided is invalid for the algorithm.");
      return 0;
    }
    // When reading the length threw, the optional is empty, the test above is skipped and 0 is
    // returned with the exception still pending.
    return length.value_or(0);
  }
  if (alg.name == "AES-GCM" || alg.name == "AES-CBC" || alg.name == "AES-CTR" ||
      alg.name == "AES-KW") {
    // AES has no default size, so a missing length is a TypeError rather than a guess.
    std::optional<uint32_t> length = NumberMember(ac, alg, "length", true, 0);
    if (!length) return 0;
    if (*length != 128 && *length != 192 && *length != 256) {
      Fail(ac.isolate, DOMExceptionCode::kOperationError,
           "AES key length must be 128, 192 or 256 bits");
      return 0;
    }
    return *length;
  }
  // Reached for algorithms whose keys do not have a chosen length, such as PBKDF2 or ECDSA. It
  // also keeps those kinds from reaching MakeKey through deriveKey or generateKey.
  Fail(ac.isolate, DOMExceptionCode::kNotSupportedError,
       alg.name + ": Unsupported operation: get key length");
  return 0;
}

// Declared ahead because Cipher uses it, while its body needs the RSA helpers that are defined
// after the pair section begins.
v8::Local<v8::Value> OaepOperation(const ArgContext& ac, const Alg& alg, const CryptoKey& key,
                                   const Bytes& data, bool encrypt);

// encrypt() and decrypt().
void Cipher(const v8::FunctionCallbackInfo<v8::Value>& info,
            const ExceptionContext& ctx, bool encrypt) {
  v8::Isolate* isolate = info.GetIsolate();
  Promised(info, ctx, 3, [&]() -> v8::Local<v8::Value> {
    ArgContext ac{isolate, &ctx, 1};
    // Arguments are converted in the order they are passed, each with its own position for
    // messages. The order decides which error the page sees when several are wrong, so it should
    // not be changed for convenience.
    std::optional<Alg> alg = Normalize(ac, info[0]);
    if (!alg) return {};
    CryptoKey* key = KeyArgument({isolate, &ctx, 2}, info[1]);
    Bytes data;
    if (!key || !ReadData({isolate, &ctx, 3}, info[2], &data)) return {};
    const char* operation = encrypt ? "encrypt" : "decrypt";
    // AES-KW only wraps keys.
    if ((alg->name.rfind("AES-", 0) != 0 && alg->name != "RSA-OAEP") || alg->name == "AES-KW")
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  alg->name + ": Unsupported operation: " + operation);
    // The key is checked against the operation before any of the algorithm's own members are read.
    // Neither branch below repeats the check.
    if (!KeyFits(isolate, *key, *alg, operation)) return {};
    if (alg->name == "RSA-OAEP") return OaepOperation(ac, *alg, *key, data, encrypt);
    return AesOperation(ac, *alg, *key, data, encrypt);
  });
}


// ---- Public-key pairs ----

using webcrypto::EcKey;
using webcrypto::RsaKey;

// Counts the bits of a big-endian number without its leading zeros. For the bytes 01 00 01 the two
// lower bytes give 16 and the top byte one more, so 17. A leading zero byte, as DER puts before a
// high bit, does not change the result, and an empty or all-zero value gives 0.
size_t BitLength(const Bytes& value) {
  size_t i = 0;
  while (i < value.size() && value[i] == 0) ++i;
  if (i == value.size()) return 0;
  size_t bits = (value.size() - i - 1) * 8;
  for (uint8_t top = value[i]; top; top >>= 1) ++bits;
  return bits;
}

// Makes one half of a pair. The DER must match the type, SPKI for public and PKCS8 for private,
// because EcOf, OkpOf and RsaOf pick their parser by the type alone. Pass ec for curve keys, rsa
// for RSA keys and neither for Ed25519 and X25519, whose curve follows from the kind.
scoped_refptr<CryptoKey> PairKey(Algorithm kind, CryptoKey::Type type, Bytes der,
                                 bool extractable, std::vector<std::string> usages,
                                 const std::string& hash, const EcKey* ec, const RsaKey* rsa) {
  scoped_refptr<CryptoKey> key =
      CryptoKey::Create(kind, std::move(der), extractable, std::move(usages));
  key->set_key_type(type);
  key->set_hash(hash);
  if (ec) key->set_named_curve(webcrypto::CurveName(ec->curve));
  // The modulus length shown to the page is measured from the number itself and not taken from
  // what was asked for, so imported and generated keys get it in the same way.
  if (rsa) key->set_rsa(static_cast<unsigned>(BitLength(rsa->n)), rsa->e);
  return key;
}

// Parses the key's DER again on each use; none means it could not be read. The public form has no
// private value, so signing with it would have nothing to work with; usages keep that from
// happening.
std::optional<EcKey> EcOf(const CryptoKey& key) {
  return key.key_type() == CryptoKey::Type::kPublic ? webcrypto::ReadEcSpki(key.bytes())
                                                    : webcrypto::ReadEcPkcs8(key.bytes());
}

// The curve is worked out from the key's kind and handed to the parser. It may be called only for
// kinds that IsOkp accepts, as OkpCurveOf has no answer for others.
std::optional<webcrypto::OkpKey> OkpOf(const CryptoKey& key) {
  const webcrypto::OkpCurve curve = OkpCurveOf(key.algorithm_kind());
  return key.key_type() == CryptoKey::Type::kPublic ? webcrypto::ReadOkpSpki(curve, key.bytes())
                                                    : webcrypto::ReadOkpPkcs8(curve, key.bytes());
}

std::optional<RsaKey> RsaOf(const CryptoKey& key) {
  return key.key_type() == CryptoKey::Type::kPublic ? webcrypto::ReadRsaSpki(key.bytes())
                                                    : webcrypto::ReadRsaPkcs8(key.bytes());
}

// The namedCurve member; none when it threw.
std::optional<webcrypto::Curve> CurveMember(const ArgContext& ac, const Alg& alg) {
  v8::Local<v8::Value> value = Member(ac, alg, "namedCurve", true);
  std::string name;
  // The empty handle must be tested first: it means Member threw, and converting it would touch a
  // handle with no value.
  if (value.IsEmpty() || !bindings::ToDOMString(ac, value, &name)) return std::nullopt;
  std::optional<webcrypto::Curve> curve = webcrypto::CurveFromName(name);
  if (!curve)
    Fail(ac.isolate, DOMExceptionCode::kNotSupportedError,
         alg.name + ": Unrecognized namedCurve");
  return curve;
}

// Keeps the usages that also appear in allowed, in the page's order. Nothing is thrown for those
// left out, since the other half of the pair may be the one to take them.
std::vector<std::string> Only(const std::vector<std::string>& usages,
                              const std::vector<std::string>& allowed) {
  std::vector<std::string> out;
  for (const std::string& usage : usages)
    if (std::find(allowed.begin(), allowed.end(), usage) != allowed.end()) out.push_back(usage);
  return out;
}

v8::Local<v8::Value> GenerateKeyPair(const ArgContext& ac, const ArgContext& usages_ac,
                                     const Alg& alg, Algorithm kind, bool extractable,
                                     v8::Local<v8::Value> usages_value) {
  v8::Isolate* isolate = ac.isolate;
  std::optional<webcrypto::Curve> curve;
  std::optional<webcrypto::Hash> hash;
  std::optional<uint32_t> modulus_length;
  std::optional<Bytes> exponent;
  // In this chain each condition reads one member and stops at the first that threw. After it,
  // curve is set for EC kinds, and the three RSA values are set for RSA kinds; the branches
  // further down rely on exactly that.
  if (IsOkp(kind)) {
    // Nothing to read: the name says the curve.
  } else if (IsEc(kind)) {
    if (!(curve = CurveMember(ac, alg))) return {};
  } else if (!(modulus_length = NumberMember(ac, alg, "modulusLength", true, 0)) ||
             !(exponent = BytesMember(ac, alg, "publicExponent", true)) ||
             !(hash = HashMember(ac, alg))) {
    return {};
  }
  // An empty list is allowed through at this point, because the real rule concerns the private
  // half and is tested next.
  std::optional<std::vector<std::string>> usages =
      ReadUsagesFrom(usages_ac, usages_value, AllowedUsages(kind), true);
  if (!usages) return {};
  std::vector<std::string> private_usages = Only(*usages, PrivateUsages(kind));
  // A pair whose private key can do nothing is refused. For ECDSA, ["verify"] passes the reading
  // above but leaves no private usage and ends here; ["sign", "verify"] gives the private key sign
  // and the public key verify. The test runs before the costly key generation.
  if (private_usages.empty())
    return Fail(isolate, DOMExceptionCode::kSyntaxError,
                "Usages cannot be empty when creating a key.");
  std::vector<std::string> public_usages = Only(*usages, PublicUsages(kind));
  scoped_refptr<CryptoKey> public_key, private_key;
  if (IsOkp(kind)) {
    std::optional<webcrypto::OkpKey> key = webcrypto::GenerateOkp(OkpCurveOf(kind));
    if (!key)
      return Fail(isolate, DOMExceptionCode::kOperationError, "The key could not be made.");
    // The public key is extractable whatever the page asked for; the page's choice applies to the
    // private key alone. The same holds in the two branches below.
    public_key = PairKey(kind, CryptoKey::Type::kPublic, webcrypto::OkpSpki(*key), true,
                         public_usages, "", nullptr, nullptr);
    private_key = PairKey(kind, CryptoKey::Type::kPrivate, webcrypto::OkpPkcs8(*key),
                          extractable, private_usages, "", nullptr, nullptr);
  } else if (curve) {
    std::optional<EcKey> key = webcrypto::GenerateEc(*curve);
    if (!key)
      return Fail(isolate, DOMExceptionCode::kOperationError, "The key could not be made.");
    public_key = PairKey(kind, CryptoKey::Type::kPublic, webcrypto::EcSpki(*key), true,
                         public_usages, "", &*key, nullptr);
    private_key = PairKey(kind, CryptoKey::Type::kPrivate, webcrypto::EcPkcs8(*key),
                          extractable, private_usages, "", &*key, nullptr);
  } else {
    // The size is checked before generation, so that a huge number from the page does not start an
    // endless search for primes. 2048 passes; 2047 fails as it is no multiple of 8.
    if (*modulus_length < 1024 || *modulus_length > 16384 || *modulus_length % 8)
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  "The modulus length must be a multiple of 8 from 1024 to 16384 bits");
    std::optional<RsaKey> key = webcrypto::GenerateRsa(*modulus_length, *exponent);
    if (!key)
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  "The public exponent is not valid");
    const std::string hash_name = webcrypto::HashName(*hash);
    // Only the modulus and the exponent are copied, with the private fields left empty, so the
    // public encoding is written from a key that holds no private numbers.
    RsaKey public_part{key->n, key->e, {}, {}, {}, {}, {}, {}};
    public_key = PairKey(kind, CryptoKey::Type::kPublic, webcrypto::RsaSpki(public_part), true,
                         public_usages, hash_name, nullptr, &*key);
    private_key = PairKey(kind, CryptoKey::Type::kPrivate, webcrypto::RsaPkcs8(*key),
                          extractable, private_usages, hash_name, nullptr, &*key);
  }
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> pair = v8::Object::New(isolate);
  pair->Set(context, bindings::V8AtomicString(isolate, "publicKey"),
            bindings::ToV8(isolate, public_key))
      .Check();
  pair->Set(context, bindings::V8AtomicString(isolate, "privateKey"),
            bindings::ToV8(isolate, private_key))
      .Check();
  // The pair is a plain object and not a class of its own; each half is a separate CryptoKey with
  // its own lifetime.
  return pair;
}

// The JWK "alg" of an RSA key; empty for none.
std::string JwkRsaAlg(Algorithm kind, const std::string& hash) {
  // The digits after "SHA-" name the hash: SHA-256 gives "RS256", "PS256" or "RSA-OAEP-256". SHA-1
  // is spelled out in each line, since for OAEP its name carries no number at all. Import compares
  // against this text and export writes it, so the two stay in step.
  const std::string bits = hash.size() > 4 ? hash.substr(4) : "";
  if (kind == Algorithm::kRsassaPkcs1) return hash == "SHA-1" ? "RS1" : "RS" + bits;
  if (kind == Algorithm::kRsaPss) return hash == "SHA-1" ? "PS1" : "PS" + bits;
  return hash == "SHA-1" ? "RSA-OAEP" : "RSA-OAEP-" + bits;
}

// A base64url member of a JWK; `optional` ones may be missing (then empty).
std::optional<Bytes> JwkMember(const ArgContext& ac, v8::Local<v8::Value> jwk, const char* name,
                               bool optional) {
  v8::Local<v8::Value> value;
  if (!bindings::DictionaryGet(ac, jwk, name, &value)) return std::nullopt;
  if (value->IsUndefined()) {
    // An absent optional member is reported as empty bytes. Since a present but empty one is an
    // error further down, empty can only mean absent, and the importers use that to tell a public
    // key from a private one.
    if (optional) return Bytes();
    Fail(ac.isolate, DOMExceptionCode::kDataError,
         std::string("The required JWK member \"") + name + "\" was missing");
    return std::nullopt;
  }
  std::string text;
  if (!bindings::ToDOMString(ac, value, &text)) return std::nullopt;
  std::optional<Bytes> bytes = FromBase64Url(text);
  if (!bytes || bytes->empty()) {
    Fail(ac.isolate, DOMExceptionCode::kDataError,
         std::string("The JWK member \"") + name + "\" could not be base64url decoded");
    return std::nullopt;
  }
  return bytes;
}

// A missing member comes back as an empty string and not as an error. For "kty" and "crv" that
// then fails the comparison in the caller; for "alg" the caller treats it as "nothing to check".
std::optional<std::string> JwkString(const ArgContext& ac, v8::Local<v8::Value> jwk,
                                     const char* name) {
  v8::Local<v8::Value> value;
  std::string text;
  if (!bindings::DictionaryGet(ac, jwk, name, &value)) return std::nullopt;
  if (value->IsUndefined()) return std::string();
  if (!bindings::ToDOMString(ac, value, &text)) return std::nullopt;
  return text;
}

// Checks the JWK's "ext" and "key_ops" against what the page asks for.
bool JwkFits(const ArgContext& ac, v8::Local<v8::Value> jwk, bool extractable,
             const std::vector<std::string>& usages) {
  v8::Local<v8::Value> ext, ops;
  if (!bindings::DictionaryGet(ac, jwk, "ext", &ext) ||
      !bindings::DictionaryGet(ac, jwk, "key_ops", &ops))
    return false;
  // The JWK may narrow what the page asks for but not the reverse: ext false with an extractable
  // request is an error, while ext true with a non-extractable request is fine.
  if (!ext->IsUndefined() && !ext->BooleanValue(ac.isolate) && extractable) {
    Fail(ac.isolate, DOMExceptionCode::kDataError,
         "The JWK \"ext\" member was inconsistent with that specified by the Web Crypto call");
    return false;
  }
  // Without key_ops the JWK sets no limits. With it, each requested usage must be listed: ["sign",
  // "verify"] in the JWK allows a request for ["sign"], but ["verify"] alone does not. Listed
  // words that are no known usage are ignored.
  if (ops->IsUndefined()) return true;
  std::vector<std::string> listed;
  if (!bindings::ForEachInSequence(ac, ops, [&](v8::Local<v8::Value> v) {
        std::string op;
        if (!bindings::ToDOMString(ac, v, &op)) return false;
        listed.push_back(op);
        return true;
      }))
    return false;
  for (const std::string& usage : usages) {
    if (std::find(listed.begin(), listed.end(), usage) == listed.end()) {
      Fail(ac.isolate, DOMExceptionCode::kDataError,
           "The JWK \"key_ops\" member was inconsistent with that specified by the Web Crypto call");
      return false;
    }
  }
  return true;
}

// Shorthand for the importers, where bad key material is the most frequent failure. The empty
// handle it returns is passed straight on.
v8::Local<v8::Value> DataError(v8::Isolate* isolate, const std::string& message) {
  return Fail(isolate, DOMExceptionCode::kDataError, message);
}

// importKey() of a public or private key; `data_ac` and `usages_ac` name the
// arguments in messages.
v8::Local<v8::Value> ImportPairKey(const ArgContext& ac, const ArgContext& data_ac,
                                   const ArgContext& usages_ac, const std::string& format,
                                   v8::Local<v8::Value> data, const Alg& alg, Algorithm kind,
                                   bool extractable, v8::Local<v8::Value> usages_value) {
  v8::Isolate* isolate = ac.isolate;
  std::optional<webcrypto::Curve> curve;
  std::optional<webcrypto::Hash> hash;
  // One member is read, the curve for EC or the hash for RSA. From here on, whether curve is set
  // is the test for which family is being imported.
  if (IsEc(kind) ? !(curve = CurveMember(ac, alg)) : !(hash = HashMember(ac, alg))) return {};
  const std::string hash_name = hash ? webcrypto::HashName(*hash) : "";
  std::optional<EcKey> ec;
  std::optional<RsaKey> rsa;
  bool is_public = true;
  v8::Local<v8::Value> jwk;
  if (format == "jwk") {
    if (!data->IsObject())
      return FailType(isolate, "Key data must be an object for JWK import");
    jwk = data;
    std::optional<std::string> kty = JwkString(data_ac, jwk, "kty");
    if (!kty) return {};
    // Members are checked from the outside in: key type, curve name, lengths, point, and only then
    // the private value, so that each check may rely on the ones before it.
    if (curve) {
      if (*kty != "EC") return DataError(isolate, "The JWK \"kty\" member was not \"EC\"");
      std::optional<std::string> crv = JwkString(data_ac, jwk, "crv");
      if (!crv) return {};
      if (*crv != webcrypto::CurveName(*curve))
        return DataError(isolate, "The JWK's \"crv\" member specifies a different curve than requested");
      std::optional<Bytes> x, y, d;
      if (!(x = JwkMember(data_ac, jwk, "x", false)) || !(y = JwkMember(data_ac, jwk, "y", false)) ||
          !(d = JwkMember(data_ac, jwk, "d", true)))
        return {};
      const size_t size = webcrypto::CurveBytes(*curve);
      // Coordinates must have the curve's full width, leading zeros included. A P-256 x of 31
      // bytes is refused and not padded, and d follows the same rule when it is there.
      if (x->size() != size || y->size() != size || (!d->empty() && d->size() != size))
        return DataError(isolate, "The JWK's coordinates have the wrong length for the curve");
      // The point is put together as the byte 0x04 followed by x and y, the layout that export
      // takes apart again. With the lengths checked, the two parts cannot run into each other.
      EcKey key{*curve, Bytes{0x04}, *d};
      key.point.insert(key.point.end(), x->begin(), x->end());
      key.point.insert(key.point.end(), y->begin(), y->end());
      if (!webcrypto::EcPointValid(*curve, key.point))
        return DataError(isolate, "The JWK's point is not on the curve");
      is_public = d->empty();
      // Encoding the key and reading it back lets the PKCS8 reader judge the private value, so a
      // JWK has to pass the same checks as a pkcs8 import.
      if (!is_public && !webcrypto::ReadEcPkcs8(webcrypto::EcPkcs8(key)))
        return DataError(isolate, "The JWK's private value is not valid");
      ec = key;
    } else {
      if (*kty != "RSA") return DataError(isolate, "The JWK \"kty\" member was not \"RSA\"");
      std::optional<std::string> jwk_alg = JwkString(data_ac, jwk, "alg");
      if (!jwk_alg) return {};
      // The "alg" may be left out, but when given it has to name both the scheme and the hash
      // requested. A JWK saying "RS256" cannot be imported for SHA-512.
      if (!jwk_alg->empty() && *jwk_alg != JwkRsaAlg(kind, hash_name))
        return DataError(isolate, "The JWK \"alg\" member was inconsistent with that specified by the Web Crypto call");
      RsaKey key;
      struct Part { const char* name; Bytes* out; };
      const Part parts[] = {{"n", &key.n}, {"e", &key.e}, {"d", &key.d}, {"p", &key.p},
                            {"q", &key.q}, {"dp", &key.dp}, {"dq", &key.dq}, {"qi", &key.qi}};
      for (const Part& part : parts) {
        // The modulus and exponent are required. The order of the table matters for the rest: d is
        // read before p, q, dp, dq and qi, so key.d already tells whether they are needed. With d
        // present all five must be there; without it they may be absent and the key is public.
        const bool optional = part.out != &key.n && part.out != &key.e &&
                              (part.out == &key.d || key.d.empty());
        std::optional<Bytes> value = JwkMember(data_ac, jwk, part.name, optional);
        if (!value) return {};
        *part.out = std::move(*value);
      }
      is_public = key.d.empty();
      // The same round trip as for EC keys: the DER reader decides whether the numbers form a
      // usable key, with the form chosen by whether d was given.
      if (is_public ? !webcrypto::ReadRsaSpki(webcrypto::RsaSpki(key))
                    : !webcrypto::ReadRsaPkcs8(webcrypto::RsaPkcs8(key)))
        return DataError(isolate, "The JWK does not hold a valid RSA key");
      rsa = key;
    }
  } else {
    Bytes bytes;
    if (!ReadData(data_ac, data, &bytes)) return {};
    if (format == "raw") {
      // The raw form is a bare point, which only curves have. It carries no private value, so
      // is_public keeps its initial true.
      if (!curve)
        return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                    alg.name + ": Unsupported import key format: raw");
      if (!webcrypto::EcPointValid(*curve, bytes))
        return DataError(isolate, "The key is not a valid point of the curve");
      ec = EcKey{*curve, bytes, {}};
    } else {
      // Only spki and pkcs8 are left, as the callers restrict the format to four words.
      is_public = format == "spki";
      if (curve) {
        ec = is_public ? webcrypto::ReadEcSpki(bytes) : webcrypto::ReadEcPkcs8(bytes);
        // The DER names its own curve. It has to be the one the page asked for, or the key would
        // be labelled with a curve it does not use.
        if (ec && ec->curve != *curve)
          return DataError(isolate, "The key's curve is not the requested one");
      } else {
        rsa = is_public ? webcrypto::ReadRsaSpki(bytes) : webcrypto::ReadRsaPkcs8(bytes);
      }
      // Just one of the two can have been filled in, so one test covers a failed parse in both
      // families.
      if (!ec && !rsa) return DataError(isolate, "The key data is not a valid " + format + " key");
    }
  }
  // Usages can be read only now, because the data decides whether the key is public or private and
  // each half has its own list. A private key needs at least one usage, a public one may have
  // none.
  std::optional<std::vector<std::string>> usages = ReadUsagesFrom(
      usages_ac, usages_value, is_public ? PublicUsages(kind) : PrivateUsages(kind), is_public);
  if (!usages) return {};
  // The jwk handle is empty for the other formats, which have no ext or key_ops to compare. The
  // check needs the final usages, hence its place after reading them.
  if (!jwk.IsEmpty() && !JwkFits(data_ac, jwk, extractable, *usages)) return {};
  const CryptoKey::Type type = is_public ? CryptoKey::Type::kPublic : CryptoKey::Type::kPrivate;
  scoped_refptr<CryptoKey> key;
  if (ec) {
    // The key is encoded afresh from the parsed numbers and the page's bytes are not kept, so keys
    // from all formats are stored in one form and export need not know where they came from.
    key = PairKey(kind, type, is_public ? webcrypto::EcSpki(*ec) : webcrypto::EcPkcs8(*ec),
                  extractable, std::move(*usages), "", &*ec, nullptr);
  } else {
    key = PairKey(kind, type, is_public ? webcrypto::RsaSpki(*rsa) : webcrypto::RsaPkcs8(*rsa),
                  extractable, std::move(*usages), hash_name, nullptr, &*rsa);
  }
  return bindings::ToV8(isolate, key);
}

v8::Local<v8::Value> ExportOkpKey(v8::Isolate* isolate, const std::string& format,
                                  const CryptoKey& key);

v8::Local<v8::Value> ExportPairKey(v8::Isolate* isolate, const std::string& format,
                                   const CryptoKey& key) {
  // Ed25519 and X25519 are sent off first, as the code after this line knows only EC and RSA and
  // would take them for RSA.
  if (IsOkp(key.algorithm_kind())) return ExportOkpKey(isolate, format, key);
  const bool is_public = key.key_type() == CryptoKey::Type::kPublic;
  const bool ec = IsEc(key.algorithm_kind());
  if (format == "spki" || format == "pkcs8") {
    // Each format fits one half: spki goes with public and pkcs8 with private. The comparison is
    // true for the two mixed cases, such as pkcs8 asked of a public key.
    if (is_public != (format == "spki"))
      return Fail(isolate, DOMExceptionCode::kInvalidAccessError,
                  "The key is not of the expected type");
    // The stored bytes already are this encoding, so they are handed out without parsing.
    return NewArrayBuffer(isolate, key.bytes());
  }
  if (format == "raw") {
    if (!ec)
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  std::string(key.algorithm_name()) + ": Unsupported export key format: raw");
    if (!is_public)
      return Fail(isolate, DOMExceptionCode::kInvalidAccessError,
                  "The key is not of the expected type");
    std::optional<EcKey> parsed = EcOf(key);
    if (!parsed)
      return Fail(isolate, DOMExceptionCode::kOperationError, "The key could not be read.");
    return NewArrayBuffer(isolate, parsed->point);
  }
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> jwk = v8::Object::New(isolate);
  // Empty values are left out. This is how a public key ends up without "d" and the other private
  // members although the same lines run for both halves.
  auto put = [&](const char* name, const Bytes& bytes) {
    if (!bytes.empty()) SetString(isolate, jwk, name, Base64Url(bytes));
  };
  if (ec) {
    std::optional<EcKey> parsed = EcOf(key);
    if (!parsed)
      return Fail(isolate, DOMExceptionCode::kOperationError, "The key could not be read.");
    const size_t size = webcrypto::CurveBytes(parsed->curve);
    SetString(isolate, jwk, "crv", webcrypto::CurveName(parsed->curve));
    put("d", parsed->d);
    SetString(isolate, jwk, "kty", "EC");
    // The point is one leading byte and then two coordinates of equal size. For P-256 it has 65
    // bytes: x is at 1 to 32 and y at 33 to 64. The coordinates keep their leading zeros, as
    // import insists on the full width.
    put("x", Bytes(parsed->point.begin() + 1, parsed->point.begin() + 1 + static_cast<long>(size)));
    put("y", Bytes(parsed->point.begin() + 1 + static_cast<long>(size), parsed->point.end()));
  } else {
    std::optional<RsaKey> parsed = RsaOf(key);
    if (!parsed)
      return Fail(isolate, DOMExceptionCode::kOperationError, "The key could not be read.");
    SetString(isolate, jwk, "alg", JwkRsaAlg(key.algorithm_kind(), key.hash()));
    put("d", parsed->d);
    put("dp", parsed->dp);
    put("dq", parsed->dq);
    put("e", parsed->e);
    SetString(isolate, jwk, "kty", "RSA");
    put("n", parsed->n);
    put("p", parsed->p);
    put("q", parsed->q);
    put("qi", parsed->qi);
  }
  // Only extractable keys are exported, so "ext" is true by the time this runs. Properties are
  // written out by JSON.stringify in the order they were set, which is the order wrapKey's text
  // will have.
  jwk->Set(context, bindings::V8AtomicString(isolate, "ext"), v8::True(isolate)).Check();
  jwk->Set(context, bindings::V8AtomicString(isolate, "key_ops"),
           bindings::ToV8(isolate, key.usages()))
      .Check();
  return jwk;
}

// sign() and verify() with a key of a pair; `signature` null for sign.
v8::Local<v8::Value> PairSignature(const ArgContext& ac, const Alg& alg, const CryptoKey& key,
                                   const Bytes* signature, const Bytes& data) {
  v8::Isolate* isolate = ac.isolate;
  // The usage also settles which half is in hand: sign needs the private key and verify the public
  // one, so the parsers below find the values they need.
  if (!KeyFits(isolate, key, alg, signature ? "verify" : "sign")) return {};
  if (key.algorithm_kind() == Algorithm::kEd25519) {
    std::optional<webcrypto::OkpKey> okp = OkpOf(key);
    if (!okp) return Fail(isolate, DOMExceptionCode::kOperationError, "The key could not be read.");
    // A signature that does not match resolves to false and is not an error. Only a key that
    // cannot be read or an algorithm that is wrong rejects the promise.
    if (signature)
      return v8::Boolean::New(isolate, webcrypto::Ed25519Verify(*okp, *signature, data));
    std::optional<Bytes> out = webcrypto::Ed25519Sign(*okp, data);
    if (!out)
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  "The operation failed for an operation-specific reason");
    return NewArrayBuffer(isolate, *out);
  }
  if (key.algorithm_kind() == Algorithm::kEcdsa) {
    // An ECDSA key is not tied to a hash, so the hash comes from the algorithm of each call. RSA
    // keys are the opposite: their hash was fixed when the key was made and is read from the key
    // below.
    std::optional<webcrypto::Hash> hash = HashMember(ac, alg);
    std::optional<EcKey> ec = EcOf(key);
    if (!hash) return {};
    if (!ec) return Fail(isolate, DOMExceptionCode::kOperationError, "The key could not be read.");
    if (signature)
      return v8::Boolean::New(isolate, webcrypto::EcdsaVerify(*hash, *ec, *signature, data));
    std::optional<Bytes> out = webcrypto::EcdsaSign(*hash, *ec, data);
    if (!out)
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  "The operation failed for an operation-specific reason");
    return NewArrayBuffer(isolate, *out);
  }
  // PKCS1 padding has no salt, so zero is passed for it. PSS has to be told the salt length, in
  // bytes, on each call, and the same value is needed to verify.
  uint32_t salt = 0;
  webcrypto::RsaPadding padding = webcrypto::RsaPadding::kPkcs1;
  if (key.algorithm_kind() == Algorithm::kRsaPss) {
    std::optional<uint32_t> salt_length = NumberMember(ac, alg, "saltLength", true, 0);
    if (!salt_length) return {};
    salt = *salt_length;
    padding = webcrypto::RsaPadding::kPss;
  }
  std::optional<RsaKey> rsa = RsaOf(key);
  if (!rsa) return Fail(isolate, DOMExceptionCode::kOperationError, "The key could not be read.");
  // The optional is used without a test because an RSA key gets its hash name from HashName when
  // it is generated or imported, so the way back has to succeed.
  const webcrypto::Hash hash = *webcrypto::HashFromName(key.hash());
  if (signature)
    return v8::Boolean::New(
        isolate, webcrypto::RsaVerify(padding, hash, salt, *rsa, *signature, data));
  std::optional<Bytes> out = webcrypto::RsaSign(padding, hash, salt, *rsa, data);
  if (!out)
    return Fail(isolate, DOMExceptionCode::kOperationError,
                "The operation failed for an operation-specific reason");
  return NewArrayBuffer(isolate, *out);
}

// RSA-OAEP encrypt or decrypt, the key's usage already checked.
v8::Local<v8::Value> OaepOperation(const ArgContext& ac, const Alg& alg, const CryptoKey& key,
                                   const Bytes& data, bool encrypt) {
  v8::Isolate* isolate = ac.isolate;
  // The label is optional, and leaving it out equals passing an empty one. Decryption works only
  // with the label that was used to encrypt.
  std::optional<Bytes> label = BytesMember(ac, alg, "label", false);
  if (!label) return {};
  std::optional<RsaKey> rsa = RsaOf(key);
  if (!rsa) return Fail(isolate, DOMExceptionCode::kOperationError, "The key could not be read.");
  // The flag picks both direction and half: encryption and wrapping come with the public key,
  // decryption and unwrapping with the private one, as the usages checked by the caller ensure.
  std::optional<Bytes> out =
      webcrypto::RsaOaep(encrypt, *webcrypto::HashFromName(key.hash()), *label, *rsa, data);
  if (!out)
    return Fail(isolate, DOMExceptionCode::kOperationError,
                "The operation failed for an operation-specific reason");
  return NewArrayBuffer(isolate, *out);
}

// The bits ECDH derives from `key` and the algorithm's public key; `bits`
// none for all of them.
std::optional<Bytes> EcdhBits(const ArgContext& ac, const Alg& alg, const CryptoKey& key,
                              std::optional<uint32_t> bits) {
  v8::Isolate* isolate = ac.isolate;
  // The peer's key arrives inside the algorithm dictionary, where no earlier check has seen it, so
  // its type, algorithm and curve are all tested here.
  v8::Local<v8::Value> value = Member(ac, alg, "public", true);
  if (value.IsEmpty()) return std::nullopt;
  auto* peer = static_cast<CryptoKey*>(
      WrapperStore::ToScriptWrappable(value, &kCryptoKeyWrapperTypeInfo));
  if (!peer) {
    FailType(isolate, alg.name + ": public: Not a CryptoKey");
    return std::nullopt;
  }
  // Both keys must belong to the same group, or the shared secret has no meaning. The peer needs
  // no usage, since public agreement keys have none. X25519 keys have no curve name set, so for
  // them the kind decides.
  if (peer->key_type() != CryptoKey::Type::kPublic ||
      peer->algorithm_kind() != key.algorithm_kind() || peer->named_curve() != key.named_curve()) {
    Fail(isolate, DOMExceptionCode::kInvalidAccessError,
         "The public key is not an " + alg.name + " public key of the same curve");
    return std::nullopt;
  }
  std::optional<Bytes> secret;
  if (key.algorithm_kind() == Algorithm::kX25519) {
    std::optional<webcrypto::OkpKey> mine = OkpOf(key);
    std::optional<webcrypto::OkpKey> theirs = OkpOf(*peer);
    // A key that could not be read leaves the secret unset, and so does a failed agreement; both
    // end in the single error below.
    if (mine && theirs) secret = webcrypto::X25519Secret(*mine, *theirs);
  } else {
    std::optional<EcKey> mine = EcOf(key);
    std::optional<EcKey> theirs = EcOf(*peer);
    if (mine && theirs) secret = webcrypto::EcdhSecret(*mine, *theirs);
  }
  if (!secret) {
    Fail(isolate, DOMExceptionCode::kOperationError,
         "The operation failed for an operation-specific reason");
    return std::nullopt;
  }
  if (!bits) return secret;
  // The secret cannot be stretched. P-256 gives 256 bits, so deriving an HMAC key for SHA-256
  // without a length, which asks for 512, fails here.
  if (*bits > secret->size() * 8) {
    Fail(isolate, DOMExceptionCode::kOperationError,
         "The length provided is invalid for the algorithm.");
    return std::nullopt;
  }
  // Rounds up to whole bytes, then clears the unused low bits of the last one. For 12 bits two
  // bytes are kept and the second is masked with 0xf0. For 0 bits the vector is empty, and the
  // remainder test keeps back() from being called on it.
  secret->resize((*bits + 7) / 8);
  if (*bits % 8) secret->back() &= static_cast<uint8_t>(0xff << (8 - *bits % 8));
  return secret;
}

// importKey() of an Ed25519 or X25519 key: raw (public), spki, pkcs8 or
// an "OKP" JSON web key.
v8::Local<v8::Value> ImportOkpKey(const ArgContext& ac, const ArgContext& data_ac,
                                  const ArgContext& usages_ac, const std::string& format,
                                  v8::Local<v8::Value> data, const Alg& alg, Algorithm kind,
                                  bool extractable, v8::Local<v8::Value> usages_value) {
  v8::Isolate* isolate = ac.isolate;
  const webcrypto::OkpCurve curve = OkpCurveOf(kind);
  std::optional<webcrypto::OkpKey> okp;
  v8::Local<v8::Value> jwk;
  if (format == "jwk") {
    if (!data->IsObject())
      return FailType(isolate, "Key data must be an object for JWK import");
    jwk = data;
    std::optional<std::string> kty = JwkString(data_ac, jwk, "kty");
    if (!kty) return {};
    if (*kty != "OKP") return DataError(isolate, "The JWK \"kty\" member was not \"OKP\"");
    std::optional<std::string> crv = JwkString(data_ac, jwk, "crv");
    if (!crv) return {};
    // The curve name in the JWK equals the algorithm name for these kinds, so it is compared with
    // that and no separate table is needed.
    if (*crv != alg.name)
      return DataError(isolate, "The JWK \"crv\" member was not \"" + alg.name + "\"");
    std::optional<std::string> jwk_alg = JwkString(data_ac, jwk, "alg");
    if (!jwk_alg) return {};
    // Both spellings are accepted for Ed25519, and so is a missing "alg". For X25519 the member is
    // read but has no influence.
    if (kind == Algorithm::kEd25519 && !jwk_alg->empty() && *jwk_alg != "EdDSA" &&
        *jwk_alg != "Ed25519")
      return DataError(isolate, "The JWK \"alg\" member was not \"EdDSA\"");
    std::optional<Bytes> x = JwkMember(data_ac, jwk, "x", false);
    if (!x) return {};
    std::optional<Bytes> d = JwkMember(data_ac, jwk, "d", true);
    if (!d) return {};
    // The private part is empty when the JWK has no "d", and the result is then a public key.
    // Lengths are left to this call, which gives none for values it cannot use.
    okp = webcrypto::OkpFromRaw(curve, *x, *d);
    if (!okp) return DataError(isolate, "The JWK does not hold a valid " + alg.name + " key");
  } else {
    Bytes bytes;
    if (!ReadData(data_ac, data, &bytes)) return {};
    // Raw data is taken as a public key, with an empty private part. The last branch is pkcs8, the
    // only format left of the four.
    if (format == "raw")
      okp = webcrypto::OkpFromRaw(curve, bytes, {});
    else if (format == "spki")
      okp = webcrypto::ReadOkpSpki(curve, bytes);
    else
      okp = webcrypto::ReadOkpPkcs8(curve, bytes);
    if (!okp) return DataError(isolate, "The key data is not a valid " + format + " key");
  }
  // The key itself tells which half it is, not the format, because a JWK can hold either. The rest
  // follows ImportPairKey: usages for that half, then the JWK's own limits, then the fresh
  // encoding.
  const bool is_public = okp->private_key.empty();
  std::optional<std::vector<std::string>> usages = ReadUsagesFrom(
      usages_ac, usages_value, is_public ? PublicUsages(kind) : PrivateUsages(kind), is_public);
  if (!usages) return {};
  if (!jwk.IsEmpty() && !JwkFits(data_ac, jwk, extractable, *usages)) return {};
  scoped_refptr<CryptoKey> key =
      is_public ? PairKey(kind, CryptoKey::Type::kPublic, webcrypto::OkpSpki(*okp), extractable,
                          std::move(*usages), "", nullptr, nullptr)
                : PairKey(kind, CryptoKey::Type::kPrivate, webcrypto::OkpPkcs8(*okp),
                          extractable, std::move(*usages), "", nullptr, nullptr);
  return bindings::ToV8(isolate, key);
}

// Works like ExportPairKey for the two single-name curves. JWK is the format left after the
// checks, and it suits either half.
v8::Local<v8::Value> ExportOkpKey(v8::Isolate* isolate, const std::string& format,
                                  const CryptoKey& key) {
  const bool is_public = key.key_type() == CryptoKey::Type::kPublic;
  if (format == "spki" || format == "pkcs8" || format == "raw") {
    // Here two formats, spki and raw, belong to the public key, and only pkcs8 to the private one.
    // A private key asked for as raw is refused and does not give its public half.
    if (is_public != (format != "pkcs8"))
      return Fail(isolate, DOMExceptionCode::kInvalidAccessError,
                  "The key is not of the expected type");
    if (format != "raw") return NewArrayBuffer(isolate, key.bytes());
  }
  std::optional<webcrypto::OkpKey> okp = OkpOf(key);
  if (!okp) return Fail(isolate, DOMExceptionCode::kOperationError, "The key could not be read.");
  if (format == "raw") return NewArrayBuffer(isolate, okp->public_key);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> jwk = v8::Object::New(isolate);
  SetString(isolate, jwk, "crv", key.algorithm_name());
  // The private value is written only for private keys. The public "x" is written for both, since
  // the import above requires it even beside a "d".
  if (!is_public) SetString(isolate, jwk, "d", Base64Url(okp->private_key));
  jwk->Set(context, bindings::V8AtomicString(isolate, "ext"), v8::True(isolate)).Check();
  jwk->Set(context, bindings::V8AtomicString(isolate, "key_ops"),
           bindings::ToV8(isolate, key.usages()))
      .Check();
  SetString(isolate, jwk, "kty", "OKP");
  SetString(isolate, jwk, "x", Base64Url(okp->public_key));
  return jwk;
}

// importKey() after its format: `alg_ac`, `data_ac` and `usages_ac` name
// the arguments in messages.
v8::Local<v8::Value> ImportKeyValue(const ArgContext& alg_ac, const ArgContext& data_ac,
                                    const ArgContext& usages_ac, const std::string& format,
                                    v8::Local<v8::Value> data, v8::Local<v8::Value> algorithm,
                                    bool extractable, v8::Local<v8::Value> usages) {
  // Shared by importKey and unwrapKey, whose arguments stand in different places; the three
  // contexts carry those positions so that messages name the right one.
  v8::Isolate* isolate = alg_ac.isolate;
  std::optional<Alg> alg = Normalize(alg_ac, algorithm);
  if (!alg) return {};
  std::optional<Algorithm> kind = KeyAlgorithm(alg->name);
  // Keys that come in pairs are handed over before the data is touched, because their formats are
  // read quite differently. What stays is secret keys and names that have no key at all.
  if (kind && IsOkp(*kind))
    return ImportOkpKey(alg_ac, data_ac, usages_ac, format, data, *alg, *kind, extractable,
                        usages);
  if (kind && (IsEc(*kind) || IsRsa(*kind)))
    return ImportPairKey(alg_ac, data_ac, usages_ac, format, data, *alg, *kind, extractable,
                         usages);
  Bytes bytes;
  if (format == "raw") {
    if (!ReadData(data_ac, data, &bytes)) return {};
  } else if (format == "jwk") {
    // PBKDF2 and HKDF take their input as raw bytes only, since a password or secret has no JWK
    // form here.
    if (alg->name == "PBKDF2" || alg->name == "HKDF")
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  alg->name + ": Unsupported import key format: jwk");
    std::optional<Bytes> jwk = JwkBytes(data_ac, data);
    if (!jwk) return {};
    bytes = std::move(*jwk);
  } else {
    // The pair formats spki and pkcs8 make no sense for a secret key and end here.
    return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                alg->name + ": Unsupported import key format: " + format);
  }
  scoped_refptr<CryptoKey> key = MakeKey(usages_ac, *alg, std::move(bytes), extractable, usages);
  if (!key) return {};
  return bindings::ToV8(isolate, key);
}

// exportKey() of an extractable key.
v8::Local<v8::Value> ExportKeyValue(v8::Isolate* isolate, const std::string& format,
                                    const CryptoKey& key) {
  // The only gate for letting key material out, used by exportKey and wrapKey alike, so it comes
  // before any look at format or type. It also holds for a public key that was imported as not
  // extractable.
  if (!key.extractable())
    return Fail(isolate, DOMExceptionCode::kInvalidAccessError, "key is not extractable");
  if (key.key_type() != CryptoKey::Type::kSecret) return ExportPairKey(isolate, format, key);
  if (format == "raw") return NewArrayBuffer(isolate, key.bytes());
  if (format != "jwk")
    return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                std::string(key.algorithm_name()) + ": Unsupported export key format: " + format);
  v8::Local<v8::Object> jwk = v8::Object::New(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  SetString(isolate, jwk, "alg", JwkAlg(key));
  jwk->Set(context, bindings::V8AtomicString(isolate, "ext"), v8::True(isolate)).Check();
  SetString(isolate, jwk, "k", Base64Url(key.bytes()));
  jwk->Set(context, bindings::V8AtomicString(isolate, "key_ops"),
           bindings::ToV8(isolate, key.usages()))
      .Check();
  SetString(isolate, jwk, "kty", "oct");
  return jwk;
}

// The cipher of wrapKey() and unwrapKey(): AES or RSA-OAEP with the key's
// wrapKey or unwrapKey usage.
v8::Local<v8::Value> WrapCipher(const ArgContext& ac, v8::Local<v8::Value> algorithm,
                                const CryptoKey& key, const Bytes& data, bool wrap) {
  v8::Isolate* isolate = ac.isolate;
  std::optional<Alg> alg = Normalize(ac, algorithm);
  if (!alg) return {};
  const char* operation = wrap ? "wrapKey" : "unwrapKey";
  // A prefix test takes in all four AES names. Unlike in Cipher, AES-KW is welcome here, as
  // wrapping is what it is for.
  if (alg->name.rfind("AES-", 0) != 0 && alg->name != "RSA-OAEP")
    return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                alg->name + ": Unsupported operation: " + operation);
  // The usage tested is wrapKey or unwrapKey, so a key allowed only to encrypt cannot wrap, even
  // though the same cipher does the work.
  if (!KeyFits(isolate, key, *alg, operation)) return {};
  if (alg->name == "RSA-OAEP") return OaepOperation(ac, *alg, key, data, wrap);
  // Handled before AesOperation, which would take the name for CTR. Key wrap has no iv or counter,
  // so nothing is read from the dictionary.
  if (alg->name == "AES-KW") {
    std::optional<Bytes> out = webcrypto::AesKeyWrap(wrap, key.bytes(), data);
    if (!out)
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  wrap ? "The key to wrap must be a multiple of 8 bytes, at least 16."
                       : "The wrapped key could not be unwrapped.");
    return NewArrayBuffer(isolate, *out);
  }
  return AesOperation(ac, *alg, key, data, wrap);
}

}  // namespace

namespace custom {

void SubtleCrypto_digest_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "SubtleCrypto", "digest"};
  v8::Isolate* isolate = info.GetIsolate();
  Promised(info, ctx, 2, [&]() -> v8::Local<v8::Value> {
    std::optional<Alg> alg = Normalize({isolate, &ctx, 1}, info[0]);
    if (!alg) return {};
    Bytes data;
    if (!ReadData({isolate, &ctx, 2}, info[1], &data)) return {};
    // Normalize also lets through names like "HMAC" that are known but cannot digest; they give no
    // hash and are refused here, after the data argument was checked.
    std::optional<webcrypto::Hash> hash = webcrypto::HashFromName(alg->name);
    if (!hash)
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  "Algorithm: Unrecognized name");
    return NewArrayBuffer(isolate, webcrypto::Digest(*hash, data));
  });
}

void SubtleCrypto_generateKey_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "SubtleCrypto", "generateKey"};
  v8::Isolate* isolate = info.GetIsolate();
  Promised(info, ctx, 3, [&]() -> v8::Local<v8::Value> {
    ArgContext ac{isolate, &ctx, 1};
    std::optional<Alg> alg = Normalize(ac, info[0]);
    if (!alg) return {};
    std::optional<Algorithm> kind = KeyAlgorithm(alg->name);
    if (kind && (IsEc(*kind) || IsRsa(*kind) || IsOkp(*kind)))
      return GenerateKeyPair(ac, {isolate, &ctx, 3}, *alg, *kind, info[1]->BooleanValue(isolate),
                             info[2]);
    // Leaves HMAC and the four AES names. The hashes, PBKDF2 and HKDF have no keys to generate.
    if (alg->name != "HMAC" && alg->name.rfind("AES-", 0) != 0)
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  alg->name + ": Unsupported operation: generateKey");
    // Uses the same length rules as deriveKey. An AES length of 256 gives 32 random bytes; HMAC
    // with SHA-256 and no length gives 64.
    size_t bits = DerivedKeyLength(ac, *alg);
    if (!bits) return {};
    Bytes bytes(bits / 8);
    crypto::RandBytes(bytes.data(), bytes.size());
    // MakeKey reads the algorithm's members again and checks the new bytes against them, so
    // generated keys pass the same rules as imported ones. The usages are judged there as well,
    // after the random bytes were drawn.
    scoped_refptr<CryptoKey> key = MakeKey(
        {isolate, &ctx, 3}, *alg, std::move(bytes), info[1]->BooleanValue(isolate),
        info[2]);
    if (!key) return {};
    return bindings::ToV8(isolate, key);
  });
}

void SubtleCrypto_importKey_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "SubtleCrypto", "importKey"};
  v8::Isolate* isolate = info.GetIsolate();
  Promised(info, ctx, 5, [&]() -> v8::Local<v8::Value> {
    ArgContext ac{isolate, &ctx, 1};
    static const std::vector<const char*> kFormats{"raw", "spki", "pkcs8", "jwk"};
    std::string format;
    if (!bindings::ToEnum(ac, info[0], kFormats, "KeyFormat", &format)) return {};
    // Contexts count arguments from 1 while info counts from 0, so context 3 goes with info[2],
    // the algorithm, context 2 with info[1], the data, and context 5 with info[4], the usages.
    return ImportKeyValue({isolate, &ctx, 3}, {isolate, &ctx, 2}, {isolate, &ctx, 5}, format,
                          info[1], info[2], info[3]->BooleanValue(isolate), info[4]);
  });
}

void SubtleCrypto_exportKey_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "SubtleCrypto", "exportKey"};
  v8::Isolate* isolate = info.GetIsolate();
  Promised(info, ctx, 2, [&]() -> v8::Local<v8::Value> {
    ArgContext ac{isolate, &ctx, 1};
    static const std::vector<const char*> kFormats{"raw", "spki", "pkcs8", "jwk"};
    std::string format;
    if (!bindings::ToEnum(ac, info[0], kFormats, "KeyFormat", &format)) return {};
    CryptoKey* key = KeyArgument({isolate, &ctx, 2}, info[1]);
    if (!key) return {};
    // No usage is needed to export a key; being extractable is enough, and ExportKeyValue tests
    // that.
    return ExportKeyValue(isolate, format, *key);
  });
}

void SubtleCrypto_sign_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "SubtleCrypto", "sign"};
  v8::Isolate* isolate = info.GetIsolate();
  Promised(info, ctx, 3, [&]() -> v8::Local<v8::Value> {
    std::optional<Alg> alg = Normalize({isolate, &ctx, 1}, info[0]);
    if (!alg) return {};
    CryptoKey* key = KeyArgument({isolate, &ctx, 2}, info[1]);
    Bytes data;
    if (!key || !ReadData({isolate, &ctx, 3}, info[2], &data)) return {};
    // Pair algorithms make their own usage check inside PairSignature; the null signature is what
    // tells it to sign. HMAC is checked and carried out right here.
    if (alg->name == "ECDSA" || alg->name == "RSASSA-PKCS1-v1_5" || alg->name == "RSA-PSS" ||
        alg->name == "Ed25519")
      return PairSignature({isolate, &ctx, 1}, *alg, *key, nullptr, data);
    if (alg->name != "HMAC")
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  alg->name + ": Unsupported operation: sign");
    if (!KeyFits(isolate, *key, *alg, "sign")) return {};
    // The hash is the one stored in the key, so the algorithm argument needs no more than the
    // name. Using the optional directly relies on MakeKey having set a valid hash on each HMAC
    // key.
    return NewArrayBuffer(
        isolate, webcrypto::Hmac(*webcrypto::HashFromName(key->hash()),
                                 key->bytes(), data));
  });
}

void SubtleCrypto_verify_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "SubtleCrypto", "verify"};
  v8::Isolate* isolate = info.GetIsolate();
  Promised(info, ctx, 4, [&]() -> v8::Local<v8::Value> {
    std::optional<Alg> alg = Normalize({isolate, &ctx, 1}, info[0]);
    if (!alg) return {};
    CryptoKey* key = KeyArgument({isolate, &ctx, 2}, info[1]);
    Bytes signature, data;
    // The signature comes before the data, unlike in sign, where the data is the third argument.
    // Mixing up the two would not fail but make verification return false.
    if (!key || !ReadData({isolate, &ctx, 3}, info[2], &signature) ||
        !ReadData({isolate, &ctx, 4}, info[3], &data))
      return {};
    if (alg->name == "ECDSA" || alg->name == "RSASSA-PKCS1-v1_5" || alg->name == "RSA-PSS" ||
        alg->name == "Ed25519")
      return PairSignature({isolate, &ctx, 1}, *alg, *key, &signature, data);
    if (alg->name != "HMAC")
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  alg->name + ": Unsupported operation: verify");
    if (!KeyFits(isolate, *key, *alg, "verify")) return {};
    // An HMAC cannot be opened, only made again: the code is computed from the data with the key
    // and compared with the page's signature. A mismatch resolves to false.
    Bytes expected = webcrypto::Hmac(*webcrypto::HashFromName(key->hash()),
                                     key->bytes(), data);
    return v8::Boolean::New(isolate, webcrypto::EqualBytes(expected, signature));
  });
}

void SubtleCrypto_encrypt_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "SubtleCrypto", "encrypt"};
  Cipher(info, ctx, true);
}

void SubtleCrypto_decrypt_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "SubtleCrypto", "decrypt"};
  Cipher(info, ctx, false);
}

void SubtleCrypto_deriveBits_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "SubtleCrypto", "deriveBits"};
  v8::Isolate* isolate = info.GetIsolate();
  // Two arguments are enough because the length may be left out for key agreement. The other
  // algorithms test for it themselves further down.
  Promised(info, ctx, 2, [&]() -> v8::Local<v8::Value> {
    ArgContext ac{isolate, &ctx, 1};
    std::optional<Alg> alg = Normalize(ac, info[0]);
    if (!alg) return {};
    CryptoKey* key = KeyArgument({isolate, &ctx, 2}, info[1]);
    if (!key) return {};
    uint32_t bits = 0;
    if (alg->name == "ECDH" || alg->name == "X25519") {
      if (!KeyFits(isolate, *key, *alg, "deriveBits")) return {};
      std::optional<uint32_t> length;
      // Null, undefined or a missing argument leave length unset, and EcdhBits returns the whole
      // secret. An explicit 0 is different: it is a length and gives an empty buffer.
      if (info.Length() >= 3 && !info[2]->IsNull() && !info[2]->IsUndefined()) {
        if (!bindings::ToUInt32({isolate, &ctx, 3}, info[2], &bits)) return {};
        length = bits;
      }
      std::optional<Bytes> out = EcdhBits(ac, *alg, *key, length);
      if (!out) return {};
      return NewArrayBuffer(isolate, *out);
    }
    // PBKDF2 and HKDF can produce output of many lengths, so there is no natural "all of it" and
    // the page has to say how much it wants.
    if (info.Length() < 3 || info[2]->IsNull() || info[2]->IsUndefined())
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  "The length provided is invalid for the algorithm.");
    if (!bindings::ToUInt32({isolate, &ctx, 3}, info[2], &bits)) return {};
    if (alg->name != "PBKDF2" && alg->name != "HKDF")
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  alg->name + ": Unsupported operation: deriveBits");
    if (!KeyFits(isolate, *key, *alg, "deriveBits")) return {};
    std::optional<Bytes> out = Derive(ac, *alg, *key, bits);
    if (!out) return {};
    return NewArrayBuffer(isolate, *out);
  });
}

void SubtleCrypto_deriveKey_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "SubtleCrypto", "deriveKey"};
  v8::Isolate* isolate = info.GetIsolate();
  Promised(info, ctx, 5, [&]() -> v8::Local<v8::Value> {
    ArgContext ac{isolate, &ctx, 1};
    std::optional<Alg> alg = Normalize(ac, info[0]);
    if (!alg) return {};
    CryptoKey* key = KeyArgument({isolate, &ctx, 2}, info[1]);
    if (!key) return {};
    // Two algorithms are in play: the first says how to derive, the second, in argument 3, what
    // the new key is for. Each keeps its own context so that errors about members name the right
    // argument.
    ArgContext derived_ac{isolate, &ctx, 3};
    std::optional<Alg> derived = Normalize(derived_ac, info[2]);
    if (!derived) return {};
    const bool agreement = alg->name == "ECDH" || alg->name == "X25519";
    if (alg->name != "PBKDF2" && alg->name != "HKDF" && !agreement)
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  alg->name + ": Unsupported operation: deriveKey");
    if (!KeyFits(isolate, *key, *alg, "deriveKey")) return {};
    // The new key's algorithm sets the number of bits: AES-GCM with length 256 asks the derivation
    // for 256 bits and later gets 32 bytes. Zero means an exception is already pending.
    size_t bits = DerivedKeyLength(derived_ac, *derived);
    if (!bits) return {};
    std::optional<Bytes> out = agreement
                                   ? EcdhBits(ac, *alg, *key, static_cast<uint32_t>(bits))
                                   : Derive(ac, *alg, *key, bits);
    if (!out) return {};
    // The derived bytes never reach the page unless the new key is extractable. That is the
    // difference from deriveBits, and why the usage checked above is deriveKey and not deriveBits.
    scoped_refptr<CryptoKey> made =
        MakeKey({isolate, &ctx, 5}, *derived, std::move(*out),
                info[3]->BooleanValue(isolate), info[4]);
    if (!made) return {};
    return bindings::ToV8(isolate, made);
  });
}

void SubtleCrypto_wrapKey_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation, "SubtleCrypto",
                                    "wrapKey"};
  v8::Isolate* isolate = info.GetIsolate();
  Promised(info, ctx, 4, [&]() -> v8::Local<v8::Value> {
    static const std::vector<const char*> kFormats{"raw", "spki", "pkcs8", "jwk"};
    std::string format;
    if (!bindings::ToEnum({isolate, &ctx, 1}, info[0], kFormats, "KeyFormat", &format)) return {};
    CryptoKey* key = KeyArgument({isolate, &ctx, 2}, info[1]);
    if (!key) return {};
    CryptoKey* wrapping = KeyArgument({isolate, &ctx, 3}, info[2]);
    if (!wrapping) return {};
    // The key to be wrapped has to be extractable, just as for exportKey, but needs no usage. The
    // wrapping key's usage is tested later, in WrapCipher, so export errors come first.
    v8::Local<v8::Value> exported = ExportKeyValue(isolate, format, *key);
    if (exported.IsEmpty()) return {};
    Bytes bytes;
    if (format == "jwk") {
      v8::Local<v8::String> json;
      // A JWK is an object and a cipher needs bytes, so it becomes JSON text first. If that
      // throws, the exception is left for Promised to reject with.
      if (!v8::JSON::Stringify(isolate->GetCurrentContext(), exported).ToLocal(&json)) return {};
      std::string text = bindings::ToStdString(isolate, json);
      bytes.assign(text.begin(), text.end());
    } else {
      // For the other three formats the export is an ArrayBuffer made above, so the result of this
      // call needs no test.
      BufferSourceBytes(exported, &bytes);
    }
    return WrapCipher({isolate, &ctx, 4}, info[3], *wrapping, bytes, true);
  });
}

void SubtleCrypto_unwrapKey_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation, "SubtleCrypto",
                                    "unwrapKey"};
  v8::Isolate* isolate = info.GetIsolate();
  Promised(info, ctx, 7, [&]() -> v8::Local<v8::Value> {
    static const std::vector<const char*> kFormats{"raw", "spki", "pkcs8", "jwk"};
    std::string format;
    if (!bindings::ToEnum({isolate, &ctx, 1}, info[0], kFormats, "KeyFormat", &format)) return {};
    Bytes wrapped;
    if (!ReadData({isolate, &ctx, 2}, info[1], &wrapped)) return {};
    CryptoKey* unwrapping = KeyArgument({isolate, &ctx, 3}, info[2]);
    if (!unwrapping) return {};
    // WrapCipher checks that the unwrapping key fits and has the unwrapKey usage. What it returns
    // is an ArrayBuffer, which serves directly as import data for raw, spki and pkcs8.
    v8::Local<v8::Value> opened = WrapCipher({isolate, &ctx, 4}, info[3], *unwrapping, wrapped, false);
    if (opened.IsEmpty()) return {};
    v8::Local<v8::Value> data = opened;
    if (format == "jwk") {
      Bytes text;
      BufferSourceBytes(opened, &text);
      v8::Local<v8::Value> parsed;
      bool ok;
      {
        // Catches the SyntaxError of the parser so that the page gets a DataError instead. The
        // block must end before DataError throws, or this TryCatch would catch that exception too
        // and the promise would resolve with undefined.
        v8::TryCatch try_catch(isolate);
        ok = v8::JSON::Parse(isolate->GetCurrentContext(),
                             bindings::V8String(isolate, std::string(text.begin(), text.end())))
                 .ToLocal(&parsed);
      }
      if (!ok) return DataError(isolate, "The unwrapped key is not a JSON web key");
      data = parsed;
    }
    // From here it is a normal import, with the page's algorithm, extractable flag and usages for
    // the new key. Context 2 makes data errors point at the wrapped key, the argument the data
    // came from.
    return ImportKeyValue({isolate, &ctx, 5}, {isolate, &ctx, 2}, {isolate, &ctx, 7}, format, data,
                          info[4], info[5]->BooleanValue(isolate), info[6]);
  });
}

void CryptoKey_algorithm_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* key = bindings::ToImpl<CryptoKey>(info.Holder());
  if (!key) return bindings::ThrowIllegalInvocation(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // A new object is built whenever this getter runs, so what the page writes to it does not change
  // the key. Which members it gets depends on the kind: curve for EC, modulus and exponent for
  // RSA, hash for HMAC and RSA, length for HMAC and AES.
  v8::Local<v8::Object> algorithm = v8::Object::New(isolate);
  SetString(isolate, algorithm, "name", key->algorithm_name());
  if (IsEc(key->algorithm_kind()))
    SetString(isolate, algorithm, "namedCurve", key->named_curve());
  if (IsRsa(key->algorithm_kind())) {
    algorithm
        ->Set(context, bindings::V8AtomicString(isolate, "modulusLength"),
              v8::Integer::NewFromUnsigned(isolate, key->modulus_length()))
        .Check();
    const std::vector<uint8_t>& e = key->public_exponent();
    // The exponent is copied into a buffer of its own, since a typed array can be written to and
    // must not lead back into the key.
    v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, e.size());
    if (!e.empty()) memcpy(buffer->GetBackingStore()->Data(), e.data(), e.size());
    algorithm
        ->Set(context, bindings::V8AtomicString(isolate, "publicExponent"),
              v8::Uint8Array::New(buffer, 0, e.size()))
        .Check();
  }
  if (key->algorithm_kind() == Algorithm::kHmac || IsRsa(key->algorithm_kind())) {
    v8::Local<v8::Object> hash = v8::Object::New(isolate);
    SetString(isolate, hash, "name", key->hash());
    algorithm->Set(context, bindings::V8AtomicString(isolate, "hash"), hash).Check();
  }
  if (key->algorithm_kind() == Algorithm::kHmac || IsAes(key->algorithm_kind())) {
    // The length is in bits and computed from the stored bytes, so a 32-byte key reports 256. Pair
    // keys are left out because their bytes are DER and their count says nothing about the key's
    // strength.
    algorithm
        ->Set(context, bindings::V8AtomicString(isolate, "length"),
              v8::Integer::NewFromUnsigned(
                  isolate, static_cast<uint32_t>(key->bytes().size() * 8)))
        .Check();
  }
  info.GetReturnValue().Set(algorithm);
}

void CryptoKey_usages_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* key = bindings::ToImpl<CryptoKey>(info.Holder());
  if (!key) return bindings::ThrowIllegalInvocation(isolate);
  // Gives the list fixed when the key was made, without repeats and in the order the page first
  // named the usages.
  info.GetReturnValue().Set(bindings::ToV8(isolate, key->usages()));
}

}  // namespace custom
}  // namespace blink

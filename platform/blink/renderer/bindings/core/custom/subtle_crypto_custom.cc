// crypto.subtle: hashing, secret keys (HMAC, AES-GCM, AES-CBC, AES-CTR,
// PBKDF2, HKDF) and what they do. Every method answers with a promise;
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
#include "blink/renderer/core/crypto/web_crypto_ops.h"
#include "crypto/random.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;
using webcrypto::Bytes;
using Algorithm = CryptoKey::Algorithm;

v8::Local<v8::Value> Fail(v8::Isolate* isolate, DOMExceptionCode code,
                          const std::string& message) {
  bindings::ThrowDOMException(isolate, code, message);
  return v8::Local<v8::Value>();
}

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
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return;
  v8::Local<v8::Value> result;
  v8::Local<v8::Value> exception;
  {
    v8::TryCatch try_catch(isolate);
    result = body();
    if (try_catch.HasCaught()) {
      if (!try_catch.CanContinue()) {
        try_catch.ReThrow();
        return;
      }
      exception = try_catch.Exception();
    }
  }
  if (!exception.IsEmpty())
    resolver->Reject(context, exception).Check();
  else
    resolver->Resolve(context, result.IsEmpty() ? v8::Undefined(isolate).As<v8::Value>() : result).Check();
  info.GetReturnValue().Set(resolver->GetPromise());
}

// The bytes of a BufferSource; false when `value` is none.
bool BufferSourceBytes(v8::Local<v8::Value> value, Bytes* out) {
  if (value->IsArrayBufferView()) {
    v8::Local<v8::ArrayBufferView> view = value.As<v8::ArrayBufferView>();
    out->resize(view->ByteLength());
    if (!out->empty()) view->CopyContents(out->data(), out->size());
    return true;
  }
  if (value->IsArrayBuffer()) {
    std::shared_ptr<v8::BackingStore> store =
        value.As<v8::ArrayBuffer>()->GetBackingStore();
    const uint8_t* data = static_cast<const uint8_t*>(store->Data());
    out->assign(data, data + store->ByteLength());
    return true;
  }
  return false;
}

v8::Local<v8::Value> NewArrayBuffer(v8::Isolate* isolate, const Bytes& bytes) {
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, bytes.size());
  if (!bytes.empty())
    memcpy(buffer->GetBackingStore()->Data(), bytes.data(), bytes.size());
  return buffer;
}

// A normalized algorithm: its name and the dictionary it came in (or
// undefined for a bare name).
struct Alg {
  std::string name;
  v8::Local<v8::Value> dict;
};

const char* const kAlgorithmNames[] = {"SHA-1",   "SHA-256", "SHA-384",
                                       "SHA-512", "HMAC",    "AES-GCM",
                                       "AES-CBC", "AES-CTR", "PBKDF2",
                                       "HKDF"};

std::optional<Alg> Normalize(const ArgContext& ac, v8::Local<v8::Value> value) {
  v8::Isolate* isolate = ac.isolate;
  v8::Local<v8::Value> name = value;
  Alg alg{"", v8::Undefined(isolate)};
  if (value->IsObject()) {
    alg.dict = value;
    if (!bindings::DictionaryGet(ac, value, "name", &name)) return std::nullopt;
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
  if (required && value->IsUndefined()) {
    FailType(ac.isolate, alg.name + ": " + name + ": Missing required property");
    return v8::Local<v8::Value>();
  }
  return value;
}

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
  std::optional<Alg> hash = Normalize(ac, value);
  if (!hash) return std::nullopt;
  std::optional<webcrypto::Hash> h = webcrypto::HashFromName(hash->name);
  if (!h)
    Fail(ac.isolate, DOMExceptionCode::kNotSupportedError,
         "Algorithm: Unrecognized name");
  return h;
}

std::optional<Algorithm> KeyAlgorithm(const std::string& name) {
  if (name == "HMAC") return Algorithm::kHmac;
  if (name == "AES-GCM") return Algorithm::kAesGcm;
  if (name == "AES-CBC") return Algorithm::kAesCbc;
  if (name == "AES-CTR") return Algorithm::kAesCtr;
  if (name == "PBKDF2") return Algorithm::kPbkdf2;
  if (name == "HKDF") return Algorithm::kHkdf;
  return std::nullopt;
}

bool IsAes(Algorithm a) {
  return a == Algorithm::kAesGcm || a == Algorithm::kAesCbc ||
         a == Algorithm::kAesCtr;
}

// The usages a key of `algorithm` may have.
std::vector<std::string> AllowedUsages(Algorithm algorithm) {
  switch (algorithm) {
    case Algorithm::kHmac:
      return {"sign", "verify"};
    case Algorithm::kAesGcm:
    case Algorithm::kAesCbc:
    case Algorithm::kAesCtr:
      return {"encrypt", "decrypt", "wrapKey", "unwrapKey"};
    case Algorithm::kPbkdf2:
    case Algorithm::kHkdf:
      return {"deriveKey", "deriveBits"};
  }
  return {};
}

std::optional<std::vector<std::string>> ReadUsages(const ArgContext& ac,
                                                   v8::Local<v8::Value> value,
                                                   Algorithm algorithm) {
  static const std::vector<const char*> kUsages{
      "encrypt", "decrypt", "sign", "verify", "deriveKey", "deriveBits",
      "wrapKey", "unwrapKey"};
  std::vector<std::string> usages;
  if (!bindings::ForEachInSequence(ac, value, [&](v8::Local<v8::Value> v) {
        std::string usage;
        if (!bindings::ToEnum(ac, v, kUsages, "KeyUsage", &usage)) return false;
        if (std::find(usages.begin(), usages.end(), usage) == usages.end())
          usages.push_back(usage);
        return true;
      }))
    return std::nullopt;
  const std::vector<std::string> allowed = AllowedUsages(algorithm);
  for (const std::string& usage : usages) {
    if (std::find(allowed.begin(), allowed.end(), usage) == allowed.end()) {
      Fail(ac.isolate, DOMExceptionCode::kSyntaxError,
           "Cannot create a key using the specified key usages.");
      return std::nullopt;
    }
  }
  if (usages.empty()) {
    Fail(ac.isolate, DOMExceptionCode::kSyntaxError,
         "Usages cannot be empty when creating a key.");
    return std::nullopt;
  }
  return usages;
}

// A key made from bytes for `alg`, checking sizes; empty when it threw.
scoped_refptr<CryptoKey> MakeKey(const ArgContext& ac, const Alg& alg,
                                 Bytes bytes, bool extractable,
                                 v8::Local<v8::Value> usages_value) {
  v8::Isolate* isolate = ac.isolate;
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
    std::optional<uint32_t> length = NumberMember(ac, alg, "length", false, 0);
    if (!length) return nullptr;
    if (bytes.empty() ||
        (*length && (*length > bytes.size() * 8 || *length + 8 <= bytes.size() * 8))) {
      Fail(isolate, DOMExceptionCode::kDataError, "The key length is invalid.");
      return nullptr;
    }
  } else if (IsAes(*kind)) {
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
  std::optional<std::vector<std::string>> usages =
      ReadUsages(ac, usages_value, *kind);
  if (!usages) return nullptr;
  scoped_refptr<CryptoKey> key =
      CryptoKey::Create(*kind, std::move(bytes), extractable, std::move(*usages));
  key->set_hash(hash);
  return key;
}

CryptoKey* KeyArgument(const ArgContext& ac, v8::Local<v8::Value> value) {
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

std::string Base64Url(const Bytes& bytes) {
  std::string text;
  base::Base64UrlEncode(bytes, base::Base64UrlEncodePolicy::OMIT_PADDING, &text);
  return text;
}

std::optional<Bytes> FromBase64Url(const std::string& text) {
  return base::Base64UrlDecode(text, base::Base64UrlDecodePolicy::DISALLOW_PADDING);
}

// The "alg" of a JSON web key for a key of `kind` and `bytes`.
std::string JwkAlg(const CryptoKey& key) {
  const std::string bits = std::to_string(key.bytes().size() * 8);
  switch (key.algorithm_kind()) {
    case Algorithm::kHmac:
      return "HS" + std::string(key.hash()).substr(4);
    case Algorithm::kAesGcm:
      return "A" + bits + "GCM";
    case Algorithm::kAesCbc:
      return "A" + bits + "CBC";
    case Algorithm::kAesCtr:
      return "A" + bits + "CTR";
    default:
      return "";
  }
}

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
  std::optional<webcrypto::Hash> hash = HashMember(ac, alg);
  if (!hash) return std::nullopt;
  std::optional<Bytes> salt = BytesMember(ac, alg, "salt", true);
  if (!salt) return std::nullopt;
  std::optional<Bytes> out;
  if (alg.name == "PBKDF2") {
    std::optional<uint32_t> iterations =
        NumberMember(ac, alg, "iterations", true, 0);
    if (!iterations) return std::nullopt;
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
  webcrypto::AesMode mode = webcrypto::AesMode::kGcm;
  if (alg.name == "AES-GCM") {
    std::optional<Bytes> iv = BytesMember(ac, alg, "iv", true);
    std::optional<Bytes> aad;
    std::optional<uint32_t> tag;
    if (!iv || !(aad = BytesMember(ac, alg, "additionalData", false)) ||
        !(tag = NumberMember(ac, alg, "tagLength", false, 128)))
      return v8::Local<v8::Value>();
    static const uint32_t kTags[] = {32, 64, 96, 104, 112, 120, 128};
    if (std::find(std::begin(kTags), std::end(kTags), *tag) == std::end(kTags))
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  "The tag length is invalid: Must be 32, 64, 96, 104, 112, "
                  "120, or 128 bits");
    if (iv->empty())
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  "The iv length is invalid.");
    params.iv = std::move(*iv);
    params.additional_data = std::move(*aad);
    params.tag_bits = *tag;
  } else if (alg.name == "AES-CBC") {
    mode = webcrypto::AesMode::kCbc;
    std::optional<Bytes> iv = BytesMember(ac, alg, "iv", true);
    if (!iv) return v8::Local<v8::Value>();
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
    if (*length == 0 || *length > 128)
      return Fail(isolate, DOMExceptionCode::kOperationError,
                  "The \"length\" must be >= 1 and <= 128");
    params.iv = std::move(*counter);
    params.counter_bits = *length;
  }
  std::optional<Bytes> out =
      webcrypto::Aes(mode, encrypt, key.bytes(), params, data);
  if (!out)
    return Fail(isolate, DOMExceptionCode::kOperationError,
                "The operation failed for an operation-specific reason");
  return NewArrayBuffer(isolate, *out);
}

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
    std::optional<uint32_t> length = NumberMember(
        ac, alg, "length", false,
        static_cast<uint32_t>(webcrypto::HashBlockSize(*hash) * 8));
    if (length && (*length == 0 || *length % 8)) {
      Fail(ac.isolate, DOMExceptionCode::kOperationError,
           "The length provided is invalid for the algorithm.");
      return 0;
    }
    return length.value_or(0);
  }
  if (alg.name == "AES-GCM" || alg.name == "AES-CBC" || alg.name == "AES-CTR") {
    std::optional<uint32_t> length = NumberMember(ac, alg, "length", true, 0);
    if (!length) return 0;
    if (*length != 128 && *length != 192 && *length != 256) {
      Fail(ac.isolate, DOMExceptionCode::kOperationError,
           "AES key length must be 128, 192 or 256 bits");
      return 0;
    }
    return *length;
  }
  Fail(ac.isolate, DOMExceptionCode::kNotSupportedError,
       alg.name + ": Unsupported operation: get key length");
  return 0;
}

// encrypt() and decrypt().
void Cipher(const v8::FunctionCallbackInfo<v8::Value>& info,
            const ExceptionContext& ctx, bool encrypt) {
  v8::Isolate* isolate = info.GetIsolate();
  Promised(info, ctx, 3, [&]() -> v8::Local<v8::Value> {
    ArgContext ac{isolate, &ctx, 1};
    std::optional<Alg> alg = Normalize(ac, info[0]);
    if (!alg) return {};
    CryptoKey* key = KeyArgument({isolate, &ctx, 2}, info[1]);
    Bytes data;
    if (!key || !ReadData({isolate, &ctx, 3}, info[2], &data)) return {};
    const char* operation = encrypt ? "encrypt" : "decrypt";
    if (alg->name.rfind("AES-", 0) != 0)
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  alg->name + ": Unsupported operation: " + operation);
    if (!KeyFits(isolate, *key, *alg, operation)) return {};
    return AesOperation(ac, *alg, *key, data, encrypt);
  });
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
    if (alg->name != "HMAC" && alg->name.rfind("AES-", 0) != 0)
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  alg->name + ": Unsupported operation: generateKey");
    size_t bits = DerivedKeyLength(ac, *alg);
    if (!bits) return {};
    Bytes bytes(bits / 8);
    crypto::RandBytes(bytes.data(), bytes.size());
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
    std::optional<Alg> alg = Normalize({isolate, &ctx, 3}, info[2]);
    if (!alg) return {};
    Bytes bytes;
    if (format == "raw") {
      if (!ReadData({isolate, &ctx, 2}, info[1], &bytes)) return {};
    } else if (format == "jwk") {
      if (alg->name == "PBKDF2" || alg->name == "HKDF")
        return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                    alg->name + ": Unsupported import key format: jwk");
      std::optional<Bytes> jwk = JwkBytes({isolate, &ctx, 2}, info[1]);
      if (!jwk) return {};
      bytes = std::move(*jwk);
    } else {
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  alg->name + ": Unsupported import key format: " + format);
    }
    scoped_refptr<CryptoKey> key =
        MakeKey({isolate, &ctx, 5}, *alg, std::move(bytes),
                info[3]->BooleanValue(isolate), info[4]);
    if (!key) return {};
    return bindings::ToV8(isolate, key);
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
    if (!key->extractable())
      return Fail(isolate, DOMExceptionCode::kInvalidAccessError,
                  "key is not extractable");
    if (format == "raw") return NewArrayBuffer(isolate, key->bytes());
    if (format != "jwk")
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  std::string(key->algorithm_name()) +
                      ": Unsupported export key format: " + format);
    v8::Local<v8::Object> jwk = v8::Object::New(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    SetString(isolate, jwk, "alg", JwkAlg(*key));
    jwk->Set(context, bindings::V8AtomicString(isolate, "ext"), v8::True(isolate)).Check();
    SetString(isolate, jwk, "k", Base64Url(key->bytes()));
    jwk->Set(context, bindings::V8AtomicString(isolate, "key_ops"),
             bindings::ToV8(isolate, key->usages()))
        .Check();
    SetString(isolate, jwk, "kty", "oct");
    return jwk;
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
    if (alg->name != "HMAC")
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  alg->name + ": Unsupported operation: sign");
    if (!KeyFits(isolate, *key, *alg, "sign")) return {};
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
    if (!key || !ReadData({isolate, &ctx, 3}, info[2], &signature) ||
        !ReadData({isolate, &ctx, 4}, info[3], &data))
      return {};
    if (alg->name != "HMAC")
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  alg->name + ": Unsupported operation: verify");
    if (!KeyFits(isolate, *key, *alg, "verify")) return {};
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
  Promised(info, ctx, 2, [&]() -> v8::Local<v8::Value> {
    ArgContext ac{isolate, &ctx, 1};
    std::optional<Alg> alg = Normalize(ac, info[0]);
    if (!alg) return {};
    CryptoKey* key = KeyArgument({isolate, &ctx, 2}, info[1]);
    if (!key) return {};
    uint32_t bits = 0;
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
    ArgContext derived_ac{isolate, &ctx, 3};
    std::optional<Alg> derived = Normalize(derived_ac, info[2]);
    if (!derived) return {};
    if (alg->name != "PBKDF2" && alg->name != "HKDF")
      return Fail(isolate, DOMExceptionCode::kNotSupportedError,
                  alg->name + ": Unsupported operation: deriveKey");
    if (!KeyFits(isolate, *key, *alg, "deriveKey")) return {};
    size_t bits = DerivedKeyLength(derived_ac, *derived);
    if (!bits) return {};
    std::optional<Bytes> out = Derive(ac, *alg, *key, bits);
    if (!out) return {};
    scoped_refptr<CryptoKey> made =
        MakeKey({isolate, &ctx, 5}, *derived, std::move(*out),
                info[3]->BooleanValue(isolate), info[4]);
    if (!made) return {};
    return bindings::ToV8(isolate, made);
  });
}

void CryptoKey_algorithm_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* key = bindings::ToImpl<CryptoKey>(info.Holder());
  if (!key) return bindings::ThrowIllegalInvocation(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> algorithm = v8::Object::New(isolate);
  SetString(isolate, algorithm, "name", key->algorithm_name());
  if (key->algorithm_kind() == Algorithm::kHmac) {
    v8::Local<v8::Object> hash = v8::Object::New(isolate);
    SetString(isolate, hash, "name", key->hash());
    algorithm->Set(context, bindings::V8AtomicString(isolate, "hash"), hash).Check();
  }
  if (key->algorithm_kind() == Algorithm::kHmac || IsAes(key->algorithm_kind())) {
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
  info.GetReturnValue().Set(bindings::ToV8(isolate, key->usages()));
}

}  // namespace custom
}  // namespace blink

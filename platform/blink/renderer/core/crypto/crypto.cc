#include "blink/renderer/core/crypto/crypto.h"

#include "base/uuid.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {
const char kCryptoKey = 0;
}  // namespace

Crypto::Crypto() = default;
Crypto::~Crypto() = default;

Crypto* Crypto::From(LocalDOMWindow& window) {
  if (auto* existing = static_cast<Crypto*>(window.GetAttachment(&kCryptoKey)))
    return existing;
  scoped_refptr<Crypto> crypto(new Crypto());
  Crypto* raw = crypto.get();
  window.SetAttachment(&kCryptoKey, std::move(crypto), nullptr);
  return raw;
}

void Crypto::Trace(ScriptWrappableVisitor& visitor) const {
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

}  // namespace blink

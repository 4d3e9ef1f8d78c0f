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

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CRYPTO_CRYPTO_H_

#ifndef BLINK_RENDERER_CORE_STORAGE_STORAGE_MANAGER_H_
#define BLINK_RENDERER_CORE_STORAGE_STORAGE_MANAGER_H_

#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class Navigator;

// navigator.storage: what the document's origin keeps and may keep, and
// whether it is kept under storage pressure. The answers come from the
// browser (see the bindings' custom methods).
class StorageManager final : public ScriptWrappable {
 public:
  explicit StorageManager(Navigator& navigator) : navigator_(&navigator) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  Navigator* navigator() const { return navigator_; }

 private:
  Navigator* const navigator_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_STORAGE_STORAGE_MANAGER_H_

#include "blink/renderer/platform/bindings/script_wrappable.h"

#include "base/check.h"

namespace blink {

ScriptWrappable::~ScriptWrappable() {
  // A wrapper holds a reference, so no wrapper can outlive its object.
  CHECK(!wrappers_);
}

}  // namespace blink

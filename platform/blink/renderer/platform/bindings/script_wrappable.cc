#include "blink/renderer/platform/bindings/script_wrappable.h"

#include "base/check.h"

namespace blink {

thread_local void (*MarkingBarriers::subtree_inserted)(ScriptWrappable*) =
    nullptr;

ScriptWrappable::~ScriptWrappable() {
  // A wrapper holds a reference, so no wrapper can outlive its object.
  CHECK(!wrappers_);
}

}  // namespace blink

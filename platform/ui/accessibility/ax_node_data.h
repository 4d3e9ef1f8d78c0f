#ifndef UI_ACCESSIBILITY_AX_NODE_DATA_H_
#define UI_ACCESSIBILITY_AX_NODE_DATA_H_

#include <stdint.h>

#include <string>

#include "ui/accessibility/ax_enums.h"
#include "ui/gfx/geometry/rect.h"

namespace ui {

// One node of a native view tree as assistive technology reads it.
struct AXNodeData {
  ax::mojom::Role role = ax::mojom::Role::kUnknown;
  std::u16string name;
  // Screen coordinates.
  gfx::Rect bounds;

  void AddState(ax::mojom::State state);
  void RemoveState(ax::mojom::State state);
  bool HasState(ax::mojom::State state) const;
  uint32_t states() const { return states_; }

 private:
  uint32_t states_ = 0;
};

}  // namespace ui

#endif  // UI_ACCESSIBILITY_AX_NODE_DATA_H_

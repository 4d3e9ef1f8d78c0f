#ifndef UI_ACCESSIBILITY_AX_ENUMS_H_
#define UI_ACCESSIBILITY_AX_ENUMS_H_

#include <stdint.h>

// What assistive technology is told about a native view: its role, its
// states and the events it raises. The names (ToString) are the ones logs
// and tests read.
namespace ax::mojom {

enum class Role : int32_t {
  kNone = 0,
  kUnknown,
  kButton,
  kDialog,
  kGroup,
  kMenu,
  kMenuBar,
  kMenuItem,
  kPane,
  kStaticText,
  kWindow,
  kMaxValue = kWindow,
};

// Flags: a node holds any number of them.
enum class State : int32_t {
  kNone = 0,
  kFocusable,
  kInvisible,
  kSelectable,
  kSelected,
  kFocused,
  kDisabled,
  kMaxValue = kDisabled,
};

enum class Event : int32_t {
  kNone = 0,
  kFocus,
  kBlur,
  kSelection,
  kMenuStart,
  kMenuEnd,
  kMenuPopupStart,
  kMenuPopupEnd,
  kStateChanged,
  kChildrenChanged,
  kMaxValue = kChildrenChanged,
};

}  // namespace ax::mojom

namespace ui {

// "menu", "menuItem", "selection", "menuStart", ...
const char* ToString(ax::mojom::Role role);
const char* ToString(ax::mojom::State state);
const char* ToString(ax::mojom::Event event);

}  // namespace ui

#endif  // UI_ACCESSIBILITY_AX_ENUMS_H_

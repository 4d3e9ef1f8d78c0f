/*
 * Keeps a node's states as bits of one 32-bit word and gives roles, states and events fixed names.
 * AddState, RemoveState and HasState share Bit, so a state's enum value is its bit position. The
 * ToString overloads return string literals, which the caller must not free, and fall back to a
 * neutral name for a value outside the enum.
 */
#include "ui/accessibility/ax_node_data.h"

namespace ui {

namespace {

uint32_t Bit(ax::mojom::State state) {
  return 1u << static_cast<int32_t>(state);
}

}  // namespace

// Shifting 1u by 32 or more is undefined, so 31 is the highest value a state can have.
static_assert(static_cast<int32_t>(ax::mojom::State::kMaxValue) < 32,
              "the states are bits of one word");

void AXNodeData::AddState(ax::mojom::State state) {
  // Without this test kNone would set a bit in states() that HasState refuses to report.
  if (state != ax::mojom::State::kNone) states_ |= Bit(state);
}

void AXNodeData::RemoveState(ax::mojom::State state) {
  // kNone needs no test here: AddState never sets its bit, so there is nothing to clear.
  states_ &= ~Bit(state);
}

bool AXNodeData::HasState(ax::mojom::State state) const {
  return state != ax::mojom::State::kNone && (states_ & Bit(state)) != 0;
}

const char* ToString(ax::mojom::Role role) {
  using R = ax::mojom::Role;
  // With no default label, a compiler that checks enum switches can point out a role missing here.
  switch (role) {
    case R::kNone: return "none";
    case R::kUnknown: return "unknown";
    case R::kButton: return "button";
    case R::kDialog: return "dialog";
    case R::kGroup: return "group";
    case R::kMenu: return "menu";
    case R::kMenuBar: return "menuBar";
    case R::kMenuItem: return "menuItem";
    case R::kPane: return "pane";
    case R::kStaticText: return "staticText";
    case R::kWindow: return "window";
  }
  return "unknown";
}

const char* ToString(ax::mojom::State state) {
  using S = ax::mojom::State;
  switch (state) {
    case S::kNone: return "none";
    case S::kFocusable: return "focusable";
    case S::kInvisible: return "invisible";
    case S::kSelectable: return "selectable";
    case S::kSelected: return "selected";
    case S::kFocused: return "focused";
    case S::kDisabled: return "disabled";
  }
  return "none";
}

const char* ToString(ax::mojom::Event event) {
  using E = ax::mojom::Event;
  switch (event) {
    case E::kNone: return "none";
    case E::kFocus: return "focus";
    case E::kBlur: return "blur";
    case E::kSelection: return "selection";
    case E::kMenuStart: return "menuStart";
    case E::kMenuEnd: return "menuEnd";
    case E::kMenuPopupStart: return "menuPopupStart";
    case E::kMenuPopupEnd: return "menuPopupEnd";
    case E::kStateChanged: return "stateChanged";
    case E::kChildrenChanged: return "childrenChanged";
  }
  return "none";
}

}  // namespace ui

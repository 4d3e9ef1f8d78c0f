#ifndef UI_VIEWS_CONTROLS_MENU_MENU_TYPES_H_
#define UI_VIEWS_CONTROLS_MENU_MENU_TYPES_H_

namespace views {

// Where a menu goes relative to its anchor rectangle. kTopLeft: the menu's
// top-left corner at the anchor's bottom-left (at the point for an empty
// anchor), as context menus open. kTopRight: the way the menus of a menu
// bar open under their button; on this toolkit, as on GTK's own menu bars,
// that is from the button's leading (left) edge too, and the two differ
// only in which way GTK slides a menu that does not fit.
enum class MenuAnchorPosition {
  kTopLeft = 0,
  kTopRight = 1,
  kBottomCenter = 2,
};

}  // namespace views

#endif  // UI_VIEWS_CONTROLS_MENU_MENU_TYPES_H_

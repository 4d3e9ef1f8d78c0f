#ifndef UI_VIEWS_CONTROLS_MENU_MENU_DELEGATE_H_
#define UI_VIEWS_CONTROLS_MENU_MENU_DELEGATE_H_

#include <string>

#include "ui/base/accelerators/accelerator.h"
#include "ui/gfx/geometry/point.h"
#include "ui/views/controls/menu/menu_types.h"

namespace views {

class MenuButtonController;
class MenuItemView;

// What a running menu asks about its items (by command id) and tells when
// they are used. Every query has a default.
class MenuDelegate {
 public:
  virtual ~MenuDelegate();

  virtual bool IsItemChecked(int id) const;
  // Empty: the item keeps the label it was built with.
  virtual std::u16string GetLabel(int id) const;
  virtual bool GetAccelerator(int id, ui::Accelerator* accelerator) const;
  virtual bool IsCommandEnabled(int id) const;
  virtual bool IsCommandVisible(int id) const;
  virtual std::u16string GetTooltipText(int id,
                                        const gfx::Point& screen_loc) const;
  virtual void ExecuteCommand(int id);
  // The default runs ExecuteCommand(id).
  virtual void ExecuteCommand(int id, int mouse_event_flags);
  // Whether an event with these flags chooses an item (the left button).
  virtual bool IsTriggerableEvent(MenuItemView* view, int event_flags) const;
  // The menu run for `menu` has closed, after any command ran.
  virtual void OnMenuClosed(MenuItemView* menu);
  // Asked while the pointer (or an arrow key past the menu's edge) moves
  // to `screen_point`, outside the open menus: a menu to show instead, or
  // null to keep this one.
  virtual MenuItemView* GetSiblingMenu(MenuItemView* menu,
                                       const gfx::Point& screen_point,
                                       MenuAnchorPosition* anchor,
                                       bool* has_mnemonics,
                                       MenuButtonController** button_controller);
  // `menu` (the root, or a submenu item) is about to show its items / has
  // hidden them.
  virtual void WillShowMenu(MenuItemView* menu);
  virtual void WillHideMenu(MenuItemView* menu);
  // Around the state queries of the items of `menu` before it shows.
  virtual void WillRefreshMenu(MenuItemView* menu);
  virtual void DidRefreshMenu(MenuItemView* menu);
  virtual int GetMaxWidthForMenu(MenuItemView* menu);
};

}  // namespace views

#endif  // UI_VIEWS_CONTROLS_MENU_MENU_DELEGATE_H_

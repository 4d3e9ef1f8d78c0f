#ifndef UI_VIEWS_CONTROLS_MENU_MENU_ITEM_VIEW_H_
#define UI_VIEWS_CONTROLS_MENU_MENU_ITEM_VIEW_H_

#include <memory>
#include <string>
#include <vector>

#include "ui/gfx/image/image.h"

namespace views {

class MenuDelegate;

// One item of a menu tree as a menu runner shows it: the root stands for
// the whole menu and knows the delegate; submenu items hold their
// submenu's items. The items' state is asked of the delegate whenever a
// menu is about to show.
class MenuItemView {
 public:
  enum class Type { kNormal, kSubMenu, kCheckbox, kRadio, kSeparator };

  // A root item.
  explicit MenuItemView(MenuDelegate* delegate);
  MenuItemView(const MenuItemView&) = delete;
  MenuItemView& operator=(const MenuItemView&) = delete;
  ~MenuItemView();

  MenuItemView* AppendMenuItem(int command,
                               const std::u16string& title,
                               Type type);
  void RemoveAllMenuItems();

  int GetCommand() const { return command_; }
  Type GetType() const { return type_; }
  const std::u16string& title() const { return title_; }
  void SetTitle(const std::u16string& title) { title_ = title; }
  const std::u16string& secondary_title() const { return secondary_title_; }
  void SetSecondaryTitle(const std::u16string& text) {
    secondary_title_ = text;
  }
  const gfx::Image& icon() const { return icon_; }
  void SetIcon(const gfx::Image& icon) { icon_ = icon; }
  // Radio items of one group in one menu exclude each other.
  int radio_group() const { return radio_group_; }
  void set_radio_group(int group) { radio_group_ = group; }

  const std::vector<std::unique_ptr<MenuItemView>>& items() const {
    return items_;
  }
  bool HasSubmenu() const { return type_ == Type::kSubMenu; }
  MenuItemView* GetParentMenuItem() const { return parent_; }
  MenuItemView* GetRootMenuItem();
  // The root's delegate.
  MenuDelegate* GetDelegate();
  // This item or the first below it with `command`.
  MenuItemView* GetMenuItemByID(int command);

 private:
  MenuItemView(MenuItemView* parent, int command, Type type);

  MenuItemView* const parent_;
  MenuDelegate* const delegate_;
  const int command_;
  const Type type_;
  std::u16string title_;
  std::u16string secondary_title_;
  gfx::Image icon_;
  int radio_group_ = -1;
  std::vector<std::unique_ptr<MenuItemView>> items_;
};

}  // namespace views

#endif  // UI_VIEWS_CONTROLS_MENU_MENU_ITEM_VIEW_H_

/*
 * Builds and searches a tree in which each item owns its children and points back to its parent.
 * The delegate is stored in the root alone, and items reach it by climbing the parent links.
 */
#include "ui/views/controls/menu/menu_item_view.h"

namespace views {

MenuItemView::MenuItemView(MenuDelegate* delegate)
    : parent_(nullptr),
      delegate_(delegate),
      command_(0),
      type_(Type::kSubMenu) {}

MenuItemView::MenuItemView(MenuItemView* parent, int command, Type type)
    : parent_(parent), delegate_(nullptr), command_(command), type_(type) {}

MenuItemView::~MenuItemView() = default;

MenuItemView* MenuItemView::AppendMenuItem(int command,
                                           const std::u16string& title,
                                           Type type) {
  // The child constructor is private, which rules out std::make_unique here.
  items_.push_back(
      std::unique_ptr<MenuItemView>(new MenuItemView(this, command, type)));
  items_.back()->SetTitle(title);
  return items_.back().get();
}

void MenuItemView::RemoveAllMenuItems() {
  // Destroys the whole subtree, so pointers handed out by AppendMenuItem() for it become invalid.
  items_.clear();
}

MenuItemView* MenuItemView::GetRootMenuItem() {
  MenuItemView* item = this;
  while (item->parent_)
    item = item->parent_;
  return item;
}

MenuDelegate* MenuItemView::GetDelegate() {
  return GetRootMenuItem()->delegate_;
}

MenuItemView* MenuItemView::GetMenuItemByID(int command) {
  // The root's command is a placeholder 0, so a search for 0 must not stop at it.
  if (parent_ && command_ == command)
    return this;
  // Depth first: an item's own submenu is searched before its next sibling.
  for (const std::unique_ptr<MenuItemView>& item : items_) {
    if (MenuItemView* found = item->GetMenuItemByID(command))
      return found;
  }
  return nullptr;
}

}  // namespace views

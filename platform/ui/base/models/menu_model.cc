/*
 * Supplies default answers for optional menu queries and two searches by command id, one flat and
 * one through submenus. Both searches read models through their virtual getters, so they work with
 * any implementation.
 */
#include "ui/base/models/menu_model.h"

namespace ui {

MenuModel::MenuModel() = default;
MenuModel::~MenuModel() = default;

std::u16string MenuModel::GetSecondaryLabelAt(size_t index) const {
  return std::u16string();
}

bool MenuModel::IsVisibleAt(size_t index) const {
  return true;
}

std::optional<size_t> MenuModel::GetIndexOfCommandId(int command_id) const {
  for (size_t i = 0; i < GetItemCount(); ++i) {
    if (GetCommandIdAt(i) == command_id)
      return i;
  }
  return std::nullopt;
}

// static
bool MenuModel::GetModelAndIndexForCommandId(int command_id,
                                             MenuModel** model,
                                             size_t* index) {
  const size_t count = (*model)->GetItemCount();
  for (size_t i = 0; i < count; ++i) {
    const ItemType type = (*model)->GetTypeAt(i);
    if (type == TYPE_SEPARATOR)
      continue;
    // The item's own id is tested before its submenu is entered, so a submenu item is found in its
    // parent.
    if ((*model)->GetCommandIdAt(i) == command_id) {
      *index = i;
      return true;
    }
    if (type == TYPE_SUBMENU) {
      // The recursion moves a local pointer; the caller's *model changes only on success.
      MenuModel* submenu = (*model)->GetSubmenuModelAt(i);
      if (submenu && GetModelAndIndexForCommandId(command_id, &submenu, index)) {
        *model = submenu;
        return true;
      }
    }
  }
  return false;
}

}  // namespace ui

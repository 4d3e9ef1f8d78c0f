/*
 * Supplies the defaults that let a delegate override only what it needs: items are enabled,
 * visible and unchecked, texts are empty, and the notifications do nothing.
 */
#include "ui/views/controls/menu/menu_delegate.h"

namespace views {

MenuDelegate::~MenuDelegate() = default;

bool MenuDelegate::IsItemChecked(int id) const {
  return false;
}

std::u16string MenuDelegate::GetLabel(int id) const {
  return std::u16string();
}

bool MenuDelegate::GetAccelerator(int id, ui::Accelerator* accelerator) const {
  // False means there is no accelerator, and the output is left unwritten.
  return false;
}

bool MenuDelegate::IsCommandEnabled(int id) const {
  return true;
}

bool MenuDelegate::IsCommandVisible(int id) const {
  return true;
}

std::u16string MenuDelegate::GetTooltipText(
    int id,
    const gfx::Point& screen_loc) const {
  return std::u16string();
}

void MenuDelegate::ExecuteCommand(int id) {}

void MenuDelegate::ExecuteCommand(int id, int mouse_event_flags) {
  // Drops the flags so that a delegate overriding just the one-argument form still gets its
  // commands. A delegate whose one-argument form forwards here must override both, or the two
  // would call each other without end.
  ExecuteCommand(id);
}

bool MenuDelegate::IsTriggerableEvent(MenuItemView* view,
                                      int event_flags) const {
  return true;
}

void MenuDelegate::OnMenuClosed(MenuItemView* menu) {}

MenuItemView* MenuDelegate::GetSiblingMenu(
    MenuItemView* menu,
    const gfx::Point& screen_point,
    MenuAnchorPosition* anchor,
    bool* has_mnemonics,
    MenuButtonController** button_controller) {
  // None of the output parameters is written along with the null.
  return nullptr;
}

void MenuDelegate::WillShowMenu(MenuItemView* menu) {}

void MenuDelegate::WillHideMenu(MenuItemView* menu) {}

void MenuDelegate::WillRefreshMenu(MenuItemView* menu) {}

void MenuDelegate::DidRefreshMenu(MenuItemView* menu) {}

int MenuDelegate::GetMaxWidthForMenu(MenuItemView* menu) {
  return 800;
}

}  // namespace views

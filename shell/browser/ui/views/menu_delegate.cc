/*
 * Opens a menu under a bar button, passes the toolkit's questions about items to a
 * MenuModelAdapter, and handles switching to a neighbouring menu and its own deletion. RunMenu
 * must come first, since it creates the adapter. A switch takes three steps: GetSiblingMenu notes
 * the new button and posts a cancel, the cancelled runner reports OnMenuClosed, and that presses
 * the noted button. Both ways out, OnMenuClosed and DetachFromMenuBar, end in DeleteSoon.
 */
#include "shell/browser/ui/views/menu_delegate.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "shell/browser/ui/kestrune_menu_model.h"
#include "shell/browser/ui/views/menu_bar.h"
#include "shell/browser/ui/views/menu_model_adapter.h"
#include "ui/views/controls/button/menu_button.h"
#include "ui/views/controls/menu/menu_item_view.h"
#include "ui/views/controls/menu/menu_runner.h"
#include "ui/views/widget/widget.h"

namespace kestrune {

MenuDelegate::MenuDelegate(MenuBar* menu_bar) : menu_bar_(menu_bar) {}

MenuDelegate::~MenuDelegate() = default;

void MenuDelegate::RunMenu(KestruneMenuModel* model,
                           views::MenuButton* button,
                           ui::MenuSourceType source_type) {
  gfx::Point screen_loc;
  views::View::ConvertPointToScreen(button, &screen_loc);
  // Flush with the button's lower border.
  const gfx::Rect bounds(screen_loc,
                         gfx::Size(button->width(), button->height() - 1));

  if (source_type == ui::MENU_SOURCE_KEYBOARD)
    hold_first_switch_ = true;

  // Kept so that GetSiblingMenu can tell this menu's own button from a neighbour's.
  id_ = menu_bar_->GetButtonId(button);
  // The adapter has to exist before the items are built and shown, because the item overrides
  // below use it without a null check.
  adapter_ = std::make_unique<MenuModelAdapter>(model);

  auto item = std::make_unique<views::MenuItemView>(this);
  adapter_->BuildMenu(item.get());

  menu_runner_ = std::make_unique<views::MenuRunner>(
      std::move(item), views::MenuRunner::HAS_MNEMONICS |
                           views::MenuRunner::CONTEXT_MENU);
  views::Widget* widget = button->GetWidget();
  menu_runner_->RunMenuAt(widget, button->button_controller(), bounds,
                          views::MenuAnchorPosition::kTopRight, source_type);
}

void MenuDelegate::AddObserver(Observer* observer) {
  observers_.AddObserver(observer);
}

void MenuDelegate::RemoveObserver(Observer* observer) {
  observers_.RemoveObserver(observer);
}

bool MenuDelegate::IsItemChecked(int id) const {
  return adapter_->IsItemChecked(id);
}

std::u16string MenuDelegate::GetLabel(int id) const {
  return adapter_->GetLabel(id);
}

bool MenuDelegate::GetAccelerator(int id, ui::Accelerator* accelerator) const {
  return adapter_->GetAccelerator(id, accelerator);
}

bool MenuDelegate::IsCommandEnabled(int id) const {
  return adapter_->IsCommandEnabled(id);
}

bool MenuDelegate::IsCommandVisible(int id) const {
  return adapter_->IsCommandVisible(id);
}

void MenuDelegate::ExecuteCommand(int id) {
  // Observers hear first, so the bar has given up pane focus by the time the command runs.
  for (Observer& observer : observers_)
    observer.OnBeforeExecuteCommand();
  adapter_->ExecuteCommand(id);
}

void MenuDelegate::ExecuteCommand(int id, int mouse_event_flags) {
  for (Observer& observer : observers_)
    observer.OnBeforeExecuteCommand();
  adapter_->ExecuteCommand(id, mouse_event_flags);
}

bool MenuDelegate::IsTriggerableEvent(views::MenuItemView* source,
                                      int event_flags) const {
  return adapter_->IsTriggerableEvent(source, event_flags);
}

void MenuDelegate::OnMenuClosed(views::MenuItemView* menu) {
  for (Observer& observer : observers_)
    observer.OnMenuClosed();
  // The sibling's menu opens now that this one has gone; the bar makes a
  // new delegate for it.
  if (menu_bar_ && button_to_open_ != -1)
    menu_bar_->ActivateButton(button_to_open_);
  // The runner is inside its own close report: it goes after it.
  DeleteSoon();
}

void MenuDelegate::DeleteSoon() {
  // Pressing the next button in OnMenuClosed can lead the bar back here through DetachFromMenuBar,
  // so a second request must not delete twice.
  if (deleting_)
    return;
  deleting_ = true;
  base::SingleThreadTaskRunner::GetCurrentDefault()->DeleteSoon(FROM_HERE,
                                                               this);
}

// Returns null in every case; the switch happens by closing this menu and pressing the other
// button. Moving from button 0 to 1 sets button_to_open_ to 1 and posts one cancel; reaching
// button 2 before that runs only changes the value to 2.
views::MenuItemView* MenuDelegate::GetSiblingMenu(
    views::MenuItemView* menu,
    const gfx::Point& screen_point,
    views::MenuAnchorPosition* anchor,
    bool* has_mnemonics,
    views::MenuButtonController** button_controller) {
  // The first query after a keyboard opening comes from where the pointer
  // happens to be, not from the user.
  if (hold_first_switch_) {
    hold_first_switch_ = false;
    return nullptr;
  }
  KestruneMenuModel* model = nullptr;
  views::MenuButton* button = nullptr;
  if (menu_bar_ &&
      menu_bar_->GetMenuButtonFromScreenPoint(screen_point, &model, &button) &&
      menu_bar_->GetButtonId(button) != id_) {
    const bool switch_pending = button_to_open_ != -1;
    button_to_open_ = menu_bar_->GetButtonId(button);
    // The runner is not cancelled from inside its own query.
    if (!switch_pending) {
      // The weak pointer drops the task if this delegate is deleted before it runs.
      base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
          FROM_HERE, base::BindOnce(&MenuDelegate::CancelRunner,
                                    weak_factory_.GetWeakPtr()));
    }
  }
  return nullptr;
}

void MenuDelegate::DetachFromMenuBar() {
  // Bar and observers are cleared before the runner is dropped, so a close report from its
  // destruction tells nobody and opens no other menu.
  menu_bar_ = nullptr;
  observers_.Clear();
  menu_runner_.reset();
  DeleteSoon();
}

void MenuDelegate::CancelRunner() {
  // DetachFromMenuBar may have dropped the runner since the cancel was posted.
  if (menu_runner_)
    menu_runner_->Cancel();
}

void MenuDelegate::WillShowMenu(views::MenuItemView* menu) {
  adapter_->WillShowMenu(menu);
}

void MenuDelegate::WillHideMenu(views::MenuItemView* menu) {
  // adapter_ is declared before menu_runner_ and so destroyed after it; a hide call made while the
  // runner goes still finds it.
  adapter_->WillHideMenu(menu);
}

void MenuDelegate::WillRefreshMenu(views::MenuItemView* menu) {
  adapter_->WillRefreshMenu(menu);
}

void MenuDelegate::DidRefreshMenu(views::MenuItemView* menu) {
  adapter_->DidRefreshMenu(menu);
}

}  // namespace kestrune

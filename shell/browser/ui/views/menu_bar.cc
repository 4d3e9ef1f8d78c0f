/*
 * Builds the bar's buttons from the menu model and turns presses, mnemonics, focus changes and
 * theme changes into opened menus, run items and new colours. Mouse presses, OpenByMnemonic and
 * ActivateButton meet in ButtonPressed, which uses the button's index to find the model item and
 * either runs it or starts a MenuDelegate. The bar holds that delegate through a weak pointer,
 * because the delegate deletes itself. Child order and model order must stay the same, since one
 * index stands for both.
 */
#include "shell/browser/ui/views/menu_bar.h"

#include <memory>
#include <utility>

#include "base/functional/bind.h"
#include "shell/browser/native_window.h"
#include "shell/browser/ui/kestrune_menu_model.h"
#include "shell/browser/ui/views/root_view.h"
#include "shell/browser/ui/views/submenu_button.h"
#include "ui/views/background.h"
#include "ui/views/layout/box_layout.h"
#include "ui/views/linux_ui/gtk_style.h"

namespace kestrune {

MenuBar::MenuBar(NativeWindow* window, RootView* root_view)
    : window_(window), root_view_(root_view) {
  ReadGtkColors();
  ApplyColors();
  SetFocusBehavior(FocusBehavior::ALWAYS);
  SetLayoutManager(std::make_unique<views::BoxLayout>(
      views::BoxLayout::Orientation::kHorizontal));
  window_->AddObserver(this);
  if (ui::LinuxUi* linux_ui = ui::LinuxUi::instance())
    linux_ui->AddNativeThemeObserver(this);
}

MenuBar::~MenuBar() {
  // The delegate keeps a raw pointer to this bar, so it is detached before the bar goes.
  CloseOpenMenu();
  if (alt_focus_manager_)
    alt_focus_manager_->UnregisterAccelerators(this);
  if (ui::LinuxUi* linux_ui = ui::LinuxUi::instance())
    linux_ui->RemoveNativeThemeObserver(this);
  window_->RemoveObserver(this);
}

const char* MenuBar::GetClassName() const {
  return "KestruneMenuBar";
}

// Unsubscribing and detaching mean that the bar gets no OnMenuClosed for a menu it closes itself.
// If the delegate has already deleted itself, the weak pointer is null and only the reset runs.
void MenuBar::CloseOpenMenu() {
  if (MenuDelegate* delegate = open_menu_.get()) {
    delegate->RemoveObserver(this);
    delegate->DetachFromMenuBar();
  }
  open_menu_.reset();
}

// `model` must not be null: its items are counted without a check. Each button's callback carries
// the item's index, so a model whose items change needs another call to rebuild the buttons.
void MenuBar::SetMenuModel(KestruneMenuModel* model) {
  // A menu of the old model must not outlive it.
  CloseOpenMenu();
  menu_model_ = model;
  RemoveAllChildViews();
  for (size_t i = 0; i < model->GetItemCount(); ++i) {
    AddChildView(std::make_unique<SubmenuButton>(
        base::BindRepeating(&MenuBar::ButtonPressed, base::Unretained(this),
                            static_cast<int>(i)),
        model->GetLabelAt(i), background_color_));
    children().back()->SetFocusBehavior(FocusBehavior::ALWAYS);
  }
  // The new buttons have no theme text colours until this runs; the constructor's call stopped
  // early, having no model.
  ApplyColors();
  InvalidateLayout();
}

SubmenuButton* MenuBar::button_at(size_t index) const {
  return index < children().size()
             ? static_cast<SubmenuButton*>(children()[index])
             : nullptr;
}

void MenuBar::ShowMnemonics(bool visible) {
  for (views::View* child : children())
    static_cast<SubmenuButton*>(child)->SetMnemonicVisible(visible);
}

bool MenuBar::HasMnemonic(char16_t key) {
  // A button without a mnemonic reports 0, so a key of 0 would otherwise match it.
  if (!key)
    return false;
  for (views::View* child : children()) {
    if (static_cast<SubmenuButton*>(child)->GetMnemonic() == key)
      return true;
  }
  return false;
}

void MenuBar::OpenByMnemonic(char16_t key) {
  if (!key)
    return;
  for (views::View* child : children()) {
    auto* button = static_cast<SubmenuButton*>(child);
    if (button->GetMnemonic() == key) {
      button->Activate(nullptr);
      return;
    }
  }
}

bool MenuBar::GetMenuButtonFromScreenPoint(const gfx::Point& screen_point,
                                           KestruneMenuModel** menu_model,
                                           views::MenuButton** button) {
  if (!GetBoundsInScreen().Contains(screen_point) || !menu_model_)
    return false;
  for (views::View* child : children()) {
    if (!child->GetBoundsInScreen().Contains(screen_point))
      continue;
    const int id = child->GetIndexInParent();
    // Plain items are passed over, so sliding the pointer along the bar with a menu open does not
    // run a command.
    if (id < 0 || static_cast<size_t>(id) >= menu_model_->GetItemCount() ||
        menu_model_->GetTypeAt(static_cast<size_t>(id)) !=
            ui::MenuModel::TYPE_SUBMENU) {
      continue;
    }
    *menu_model = menu_model_->GetSubmenuModelAt(static_cast<size_t>(id));
    *button = static_cast<views::MenuButton*>(child);
    return true;
  }
  return false;
}

int MenuBar::GetButtonId(views::MenuButton* button) const {
  return button->GetIndexInParent();
}

void MenuBar::ActivateButton(int id) {
  // An id of -1 becomes the largest size_t, so button_at returns null and nothing happens.
  if (SubmenuButton* button = button_at(static_cast<size_t>(id)))
    button->Activate(nullptr);
}

bool MenuBar::SetPaneFocusAndFocusDefault() {
  const bool result = views::AccessiblePaneView::SetPaneFocusAndFocusDefault();
  if (result && !alt_accelerator_installed_) {
    alt_accelerator_installed_ = true;
    if (views::FocusManager* focus_manager = GetFocusManager()) {
      alt_focus_manager_ = focus_manager;
      focus_manager->RegisterAccelerator(
          ui::Accelerator(ui::VKEY_MENU, ui::EF_ALT_DOWN),
          views::FocusManager::kNormalPriority, this);
    }
  }
  return result;
}

bool MenuBar::AcceleratorPressed(const ui::Accelerator& accelerator) {
  // Alt inside the pane leaves it, as Escape does.
  ui::Accelerator pane_accelerator = accelerator;
  // The base class knows Escape as the way out of the pane, so Alt is handed to it under that key
  // code.
  if (accelerator.key_code() == ui::VKEY_MENU) {
    pane_accelerator = ui::Accelerator(
        ui::VKEY_ESCAPE, accelerator.modifiers(), accelerator.key_state());
  }
  const bool handled =
      views::AccessiblePaneView::AcceleratorPressed(pane_accelerator);
  if (handled && !pane_has_focus())
    root_view_->ReturnFocus();
  return handled;
}

void MenuBar::OnDidChangeFocus(views::View* focused_before,
                               views::View* focused_now) {
  // The base class goes first because it may end the pane focus, which both steps below read.
  views::AccessiblePaneView::OnDidChangeFocus(focused_before, focused_now);
  ShowMnemonics(pane_has_focus());
  if (!pane_has_focus())
    root_view_->ReturnFocus();
}

void MenuBar::ButtonPressed(int id, const ui::Event* event) {
  ShowMnemonics(pane_has_focus());
  if (!menu_model_ || id < 0 ||
      static_cast<size_t>(id) >= menu_model_->GetItemCount()) {
    return;
  }
  if (!root_view_->HasFocus())
    root_view_->RequestFocus();

  const size_t index = static_cast<size_t>(id);
  if (menu_model_->GetTypeAt(index) != ui::MenuModel::TYPE_SUBMENU) {
    menu_model_->ActivatedAt(index, 0);
    return;
  }

  SubmenuButton* button = button_at(index);
  KestruneMenuModel* submenu = menu_model_->GetSubmenuModelAt(index);
  if (!button || !submenu)
    return;
  CloseOpenMenu();
  // The delegate owns itself: it goes once its menu has closed.
  auto* delegate = new MenuDelegate(this);
  // Taken before RunMenu, so that the check after it can tell whether the delegate still exists.
  open_menu_ = delegate->GetWeakPtr();
  // ActivateButton and OpenByMnemonic pass no event, so their menus open as if by mouse, and the
  // delegate then does not hold back the first switch.
  const bool from_keyboard = event && event->IsKeyEvent();
  delegate->RunMenu(submenu, button,
                    from_keyboard ? ui::MENU_SOURCE_KEYBOARD
                                  : ui::MENU_SOURCE_MOUSE);
  if (open_menu_)
    open_menu_->AddObserver(this);
}

void MenuBar::ReadGtkColors() {
  background_color_ = ui::GetBgColor("GtkMenuBar#menubar");
  enabled_color_ =
      ui::GetFgColor("GtkMenuBar#menubar GtkMenuItem#menuitem GtkLabel");
  disabled_color_ = ui::GetFgColor(
      "GtkMenuBar#menubar GtkMenuItem#menuitem:disabled GtkLabel");
}

void MenuBar::ApplyColors() {
  SetBackground(views::CreateSolidBackground(background_color_));
  if (!menu_model_)
    return;
  // In an unfocused window, idle and hovered labels and the underlines take the disabled colour; a
  // pressed button keeps the enabled one.
  const SkColor text_color =
      window_->IsFocused() ? enabled_color_ : disabled_color_;
  for (views::View* child : children()) {
    auto* button = static_cast<SubmenuButton*>(child);
    button->SetTextColor(views::Button::STATE_NORMAL, text_color);
    button->SetTextColor(views::Button::STATE_DISABLED, disabled_color_);
    button->SetTextColor(views::Button::STATE_PRESSED, enabled_color_);
    button->SetTextColor(views::Button::STATE_HOVERED, text_color);
    button->SetUnderlineColor(text_color);
  }
}

void MenuBar::RefreshButtonUnderlines() {
  ShowMnemonics(pane_has_focus());
}

void MenuBar::ReleasePaneFocus() {
  // ReturnFocus runs even without pane focus, because ButtonPressed moves the focus to the root
  // view for mouse presses too.
  if (pane_has_focus())
    RemovePaneFocus();
  root_view_->ReturnFocus();
}

void MenuBar::OnBeforeExecuteCommand() {
  ReleasePaneFocus();
  root_view_->ResetAltState();
}

void MenuBar::OnMenuClosed() {
  RefreshButtonUnderlines();
}

void MenuBar::OnWindowBlur() {
  ApplyColors();
  ShowMnemonics(pane_has_focus());
}

void MenuBar::OnWindowFocus() {
  ApplyColors();
  ShowMnemonics(pane_has_focus());
}

void MenuBar::OnNativeThemeUpdated() {
  // The buttons were given the old colours by value, so reading the theme alone would leave them
  // unchanged.
  ReadGtkColors();
  ApplyColors();
}

}  // namespace kestrune

/*
 * Lays out a window's menu bar and content, and turns key input into menu actions. SetMenu() fills
 * the accelerator table and, for framed windows, creates the bar; the focus manager then calls
 * AcceleratorPressed(), which looks the key up in that table. HandleKeyEvent() works apart from
 * this, on Alt and mnemonic letters. The visible flag and the bar's place in the view tree change
 * together, and SaveFocus() has to run before the bar takes the focus so that ReturnFocus() has a
 * view to go back to.
 */
#include "shell/browser/ui/views/root_view.h"

#include <algorithm>

#include "shell/browser/native_window.h"
#include "shell/browser/ui/kestrune_menu_model.h"
#include "shell/browser/ui/views/menu_bar.h"
#include "ui/views/focus/focus_manager.h"
#include "ui/views/widget/widget.h"

namespace kestrune {

namespace {

// Alt alone, whatever the lock keys: the mnemonics' modifiers.
bool IsAltModifierOnly(int flags) {
  // With Caps Lock on, Alt+F still passes; Ctrl+Alt+F or Shift+Alt+F does not, as a second
  // modifier bit remains.
  flags &= ~(ui::EF_CAPS_LOCK_ON | ui::EF_NUM_LOCK_ON);
  return flags == ui::EF_ALT_DOWN;
}

}  // namespace

RootView::RootView(NativeWindow* window) : window_(window) {
  set_owned_by_client();
}

RootView::~RootView() {
  // The focus manager was given this view as the accelerators' target, so it must drop them before
  // the view goes.
  UnregisterMenuAccelerators();
  // The bar is not a child while hidden; shown, it is taken out first.
  menu_bar_visible_ = false;
  if (menu_bar_ && menu_bar_->parent() == this)
    RemoveChildView(menu_bar_.get());
}

const char* RootView::GetClassName() const {
  return "RootView";
}

views::View* RootView::content_view() const {
  return window_->content_view();
}

void RootView::SetMenu(KestruneMenuModel* menu_model) {
  if (menu_model) {
    // Done before the frame check, so a frameless window gets its menu's shortcuts without a bar.
    InstallMenuAccelerators(menu_model);
    // Frameless windows have no room for a bar.
    if (!window_->has_frame())
      return;
    if (!menu_bar_) {
      menu_bar_ = std::make_unique<MenuBar>(window_, this);
      // The unique_ptr owns the bar; taking it out of the view tree must not delete it, since it
      // is added again when shown.
      menu_bar_->set_owned_by_client();
      if (!menu_bar_autohide_)
        SetMenuBarVisibility(true);
    }
    menu_bar_->SetMenuModel(menu_model);
    InvalidateLayout();
    LayoutIfNeeded();
    return;
  }

  UnregisterMenuAccelerators();
  // The flag goes first: taking the bar out moves the focus, and the bar
  // hears of that and asks to be hidden.
  const bool was_visible = menu_bar_visible_;
  menu_bar_visible_ = false;
  if (menu_bar_ && menu_bar_->parent() == this)
    RemoveChildView(menu_bar_.get());
  if (content_view() && was_visible) {
    InvalidateLayout();
    LayoutIfNeeded();
  }
  menu_bar_.reset();
}

void RootView::UnregisterMenuAccelerators() {
  accelerator_table_.clear();
  if (views::Widget* widget = window_->GetWidget()) {
    if (views::FocusManager* focus_manager = widget->GetFocusManager())
      focus_manager->UnregisterAccelerators(this);
  }
}

void RootView::InstallMenuAccelerators(KestruneMenuModel* menu_model) {
  if (!menu_model)
    return;
  UnregisterMenuAccelerators();
  accelerator_util::GenerateAcceleratorTable(&accelerator_table_, menu_model);
  views::Widget* widget = window_->GetWidget();
  views::FocusManager* focus_manager =
      widget ? widget->GetFocusManager() : nullptr;
  if (!focus_manager)
    return;
  for (const auto& entry : accelerator_table_) {
    focus_manager->RegisterAccelerator(
        entry.first, views::FocusManager::kNormalPriority, this);
  }
}

void RootView::SetMenuBarVisibility(bool visible) {
  if (!content_view() || !menu_bar_ || menu_bar_visible_ == visible)
    return;
  // Set before the tree changes: if removing the bar moves the focus and leads back here through
  // ReturnFocus(), the check above ends that nested call.
  menu_bar_visible_ = visible;
  if (visible)
    AddChildView(menu_bar_.get());
  else
    RemoveChildView(menu_bar_.get());
  InvalidateLayout();
  LayoutIfNeeded();
}

void RootView::SaveFocus() {
  views::FocusManager* focus_manager = GetFocusManager();
  views::View* focused =
      focus_manager ? focus_manager->GetFocusedView() : nullptr;
  // The bar's own buttons are no place to return to.
  if (focused && menu_bar_ && menu_bar_->Contains(focused))
    return;
  // With nothing focused this clears the tracker, and ReturnFocus() then leaves the focus where it
  // is.
  last_focused_view_tracker_.SetView(focused);
}

void RootView::HandleKeyEvent(const ui::KeyEvent& event) {
  if (!menu_bar_)
    return;
  const bool key_down = event.type() == ui::EventType::kKeyPressed;
  const ui::KeyboardCode key = event.key_code();

  if (menu_bar_visible_ && key == ui::VKEY_MENU)
    menu_bar_->ShowMnemonics(key_down);

  // VKEY_A to VKEY_Z have the values of 'A' to 'Z', so the key code serves as the upper-case
  // mnemonic: Alt+F asks for u'F'.
  if (key_down && key >= ui::VKEY_A && key <= ui::VKEY_Z &&
      IsAltModifierOnly(event.flags()) &&
      menu_bar_->HasMnemonic(static_cast<char16_t>(key))) {
    if (!menu_bar_visible_) {
      SetMenuBarVisibility(true);
      SaveFocus();
      menu_bar_->SetPaneFocusAndFocusDefault();
    }
    menu_bar_->OpenByMnemonic(static_cast<char16_t>(key));
    return;
  }

  if (key_down && key == ui::VKEY_MENU) {
    menu_bar_alt_pressed_ = true;
    return;
  }

  // A lone Alt acts on its release, because at the press it is not yet known whether another key
  // will follow.
  if (!key_down && key == ui::VKEY_MENU && menu_bar_alt_pressed_) {
    menu_bar_alt_pressed_ = false;
    // Only an auto-hidden bar is toggled; one that stays in view just gets the focus below.
    if (menu_bar_autohide_ && content_view())
      SetMenuBarVisibility(!menu_bar_visible_);
    SaveFocus();
    if (menu_bar_ && menu_bar_visible_) {
      menu_bar_->SetPaneFocusAndFocusDefault();
      menu_bar_->ShowMnemonics(true);
    }
    return;
  }

  // Another key ends the lone press: after Alt down and an X that is no mnemonic, releasing Alt
  // does not toggle the bar.
  menu_bar_alt_pressed_ = false;
}

void RootView::ReturnFocus() {
  if (views::View* view = last_focused_view_tracker_.view()) {
    if (views::FocusManager* focus_manager = GetFocusManager())
      focus_manager->SetFocusedView(view);
  }
  if (menu_bar_autohide_)
    SetMenuBarVisibility(false);
}

void RootView::Layout() {
  views::View* content = content_view();
  if (!content)
    return;
  const gfx::Rect menu_bar_bounds =
      menu_bar_visible_ ? gfx::Rect(0, 0, width(), kMenuBarHeight)
                        : gfx::Rect();
  if (menu_bar_)
    menu_bar_->SetBoundsRect(menu_bar_bounds);
  const int top = menu_bar_visible_ ? menu_bar_bounds.bottom() : 0;
  // With the bar shown, a height of 600 puts the content at y 25 with height 575; a height of 10
  // would give -15 and is held at 0.
  content->SetBounds(0, top, width(),
                     std::max(height() - (menu_bar_visible_ ? kMenuBarHeight : 0),
                              0));
}

gfx::Size RootView::GetMinimumSize() const {
  return window_->GetMinimumSize();
}

gfx::Size RootView::GetMaximumSize() const {
  return window_->GetMaximumSize();
}

bool RootView::AcceleratorPressed(const ui::Accelerator& accelerator) {
  return accelerator_util::TriggerAcceleratorTableCommand(&accelerator_table_,
                                                         accelerator);
}

bool RootView::CanHandleAccelerators() const {
  // The window's menu works while the window is shown, whether or not the
  // bar is.
  const views::Widget* widget = GetWidget();
  return widget && widget->IsVisible();
}

}  // namespace kestrune

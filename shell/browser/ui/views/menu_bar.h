#ifndef SHELL_BROWSER_UI_VIEWS_MENU_BAR_H_
#define SHELL_BROWSER_UI_VIEWS_MENU_BAR_H_

#include "base/memory/weak_ptr.h"
#include "shell/browser/native_window_observer.h"
#include "shell/browser/ui/views/menu_delegate.h"
#include "ui/gfx/sk_color.h"
#include "ui/views/accessible_pane_view.h"
#include "ui/views/linux_ui/linux_ui.h"

namespace views {
class FocusManager;
class MenuButton;
}

namespace kestrune {

class KestruneMenuModel;
class NativeWindow;
class RootView;
class SubmenuButton;

// The in-window menu bar of a framed window: one button per top-level item
// of the window's menu, in the GTK theme's menu-bar colours, with mnemonic
// underlines. A top-level item with a submenu opens it under its button
// (through a MenuDelegate); one without runs at once. The keyboard enters
// the bar as a pane.
class MenuBar : public views::AccessiblePaneView,
                public MenuDelegate::Observer,
                public NativeWindowObserver,
                public ui::NativeThemeObserver {
 public:
  // Used until GTK is read.
  static constexpr SkColor kDefaultBackgroundColor = 0xFFE9E9E9;

  MenuBar(NativeWindow* window, RootView* root_view);
  MenuBar(const MenuBar&) = delete;
  MenuBar& operator=(const MenuBar&) = delete;
  ~MenuBar() override;

  // Rebuilds the buttons; a menu of the old model that is open closes.
  void SetMenuModel(KestruneMenuModel* model);
  KestruneMenuModel* GetMenuModel() const { return menu_model_; }

  void ShowMnemonics(bool visible);
  // `key` upper case for a to z.
  bool HasMnemonic(char16_t key);
  void OpenByMnemonic(char16_t key);

  // The submenu model and the button of the top-level item under a screen
  // point of the bar, when that item is a submenu.
  bool GetMenuButtonFromScreenPoint(const gfx::Point& screen_point,
                                    KestruneMenuModel** menu_model,
                                    views::MenuButton** button);
  // A button's id: its top-level item's index.
  int GetButtonId(views::MenuButton* button) const;
  // Presses the button with that id, as without an event.
  void ActivateButton(int id);

  // Takes pane focus on the first button; the first time, the bar also
  // takes Alt, so that Alt leaves the pane again.
  bool SetPaneFocusAndFocusDefault();

  SkColor background_color() const { return background_color_; }
  SkColor enabled_color() const { return enabled_color_; }
  SkColor disabled_color() const { return disabled_color_; }
  SubmenuButton* button_at(size_t index) const;

  // views::AccessiblePaneView:
  bool AcceleratorPressed(const ui::Accelerator& accelerator) override;
  void OnDidChangeFocus(views::View* focused_before,
                        views::View* focused_now) override;
  const char* GetClassName() const override;

  // MenuDelegate::Observer:
  void OnBeforeExecuteCommand() override;
  void OnMenuClosed() override;

  // NativeWindowObserver:
  void OnWindowBlur() override;
  void OnWindowFocus() override;

  // ui::NativeThemeObserver:
  void OnNativeThemeUpdated() override;

 private:
  void ButtonPressed(int id, const ui::Event* event);
  void ReadGtkColors();
  void ApplyColors();
  void RefreshButtonUnderlines();
  void ReleasePaneFocus();
  void CloseOpenMenu();

  SkColor background_color_ = kDefaultBackgroundColor;
  SkColor enabled_color_ = SK_ColorBLACK;
  SkColor disabled_color_ = 0xFF8B8E8F;
  NativeWindow* const window_;
  RootView* const root_view_;
  KestruneMenuModel* menu_model_ = nullptr;
  bool alt_accelerator_installed_ = false;
  // Where Alt was registered; it outlives the bar (the window's widget).
  views::FocusManager* alt_focus_manager_ = nullptr;
  base::WeakPtr<MenuDelegate> open_menu_;
  base::WeakPtrFactory<MenuBar> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_MENU_BAR_H_

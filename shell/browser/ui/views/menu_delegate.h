#ifndef SHELL_BROWSER_UI_VIEWS_MENU_DELEGATE_H_
#define SHELL_BROWSER_UI_VIEWS_MENU_DELEGATE_H_

#include <memory>

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/observer_list_types.h"
#include "ui/base/ui_base_types.h"
#include "ui/views/controls/menu/menu_delegate.h"

namespace views {
class MenuButton;
class MenuRunner;
}  // namespace views

namespace kestrune {

class KestruneMenuModel;
class MenuBar;
class MenuModelAdapter;

// Runs one top-level menu of a window's menu bar under its button. It
// tells its observers (the bar) before a command runs and after the menu
// closed, and switches to a neighbouring top-level menu when the pointer
// or an arrow key moves onto that menu's button. It deletes itself once
// its menu has closed.
class MenuDelegate : public views::MenuDelegate {
 public:
  class Observer {
   public:
    virtual void OnBeforeExecuteCommand() = 0;
    virtual void OnMenuClosed() = 0;

   protected:
    virtual ~Observer() = default;
  };

  explicit MenuDelegate(MenuBar* menu_bar);
  MenuDelegate(const MenuDelegate&) = delete;
  MenuDelegate& operator=(const MenuDelegate&) = delete;
  ~MenuDelegate() override;

  void RunMenu(KestruneMenuModel* model,
               views::MenuButton* button,
               ui::MenuSourceType source_type);

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

  // The id (top-level index) of the button whose menu is open; for tests.
  int open_menu_id() const { return id_; }

  // The menu bar is going (or changing its menu): the menu closes at once
  // without reporting, and this delegate deletes itself soon.
  void DetachFromMenuBar();

  base::WeakPtr<MenuDelegate> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

  // views::MenuDelegate:
  bool IsItemChecked(int id) const override;
  std::u16string GetLabel(int id) const override;
  bool GetAccelerator(int id, ui::Accelerator* accelerator) const override;
  bool IsCommandEnabled(int id) const override;
  bool IsCommandVisible(int id) const override;
  void ExecuteCommand(int id) override;
  void ExecuteCommand(int id, int mouse_event_flags) override;
  bool IsTriggerableEvent(views::MenuItemView* source,
                          int event_flags) const override;
  void OnMenuClosed(views::MenuItemView* menu) override;
  views::MenuItemView* GetSiblingMenu(
      views::MenuItemView* menu,
      const gfx::Point& screen_point,
      views::MenuAnchorPosition* anchor,
      bool* has_mnemonics,
      views::MenuButtonController** button_controller) override;
  void WillShowMenu(views::MenuItemView* menu) override;
  void WillHideMenu(views::MenuItemView* menu) override;
  void WillRefreshMenu(views::MenuItemView* menu) override;
  void DidRefreshMenu(views::MenuItemView* menu) override;

 private:
  void CancelRunner();
  // Deletes this delegate after the current task, once.
  void DeleteSoon();

  MenuBar* menu_bar_;
  int id_ = -1;
  std::unique_ptr<MenuModelAdapter> adapter_;
  std::unique_ptr<views::MenuRunner> menu_runner_;
  // The id of the button chosen while this menu was open, -1 for none.
  int button_to_open_ = -1;
  bool hold_first_switch_ = false;
  bool deleting_ = false;
  base::ObserverList<Observer> observers_;
  base::WeakPtrFactory<MenuDelegate> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_MENU_DELEGATE_H_

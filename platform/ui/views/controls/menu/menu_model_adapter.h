#ifndef UI_VIEWS_CONTROLS_MENU_MENU_MODEL_ADAPTER_H_
#define UI_VIEWS_CONTROLS_MENU_MENU_MODEL_ADAPTER_H_

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>
#include <memory>

#include "base/functional/callback.h"
#include "ui/views/controls/menu/menu_delegate.h"

namespace ui {
class MenuModel;
}

namespace views {

class MenuItemView;

// Shows a menu model: builds the menu items from it (labels, sublabels as
// secondary titles, icons, check and radio items, separators, submenus)
// and answers the menu's queries by finding the command id in the model
// tree. Tells each (sub)model when its menu shows and hides, and runs
// `on_menu_closed_callback` when the whole menu has closed.
class MenuModelAdapter : public MenuDelegate {
 public:
  explicit MenuModelAdapter(
      ui::MenuModel* menu_model,
      base::RepeatingClosure on_menu_closed_callback = {});
  MenuModelAdapter(const MenuModelAdapter&) = delete;
  MenuModelAdapter& operator=(const MenuModelAdapter&) = delete;
  ~MenuModelAdapter() override;

  // Replaces the items of `menu` by those of the model.
  void BuildMenu(MenuItemView* menu);
  // A new root, with this adapter as its delegate, built from the model.
  std::unique_ptr<MenuItemView> CreateMenu();

  ui::MenuModel* menu_model() const { return menu_model_; }

  // MenuDelegate:
  bool IsItemChecked(int id) const override;
  std::u16string GetLabel(int id) const override;
  bool GetAccelerator(int id, ui::Accelerator* accelerator) const override;
  bool IsCommandEnabled(int id) const override;
  bool IsCommandVisible(int id) const override;
  void ExecuteCommand(int id) override;
  void ExecuteCommand(int id, int mouse_event_flags) override;
  bool IsTriggerableEvent(MenuItemView* view, int event_flags) const override;
  void OnMenuClosed(MenuItemView* menu) override;
  void WillShowMenu(MenuItemView* menu) override;
  void WillHideMenu(MenuItemView* menu) override;
  void WillRefreshMenu(MenuItemView* menu) override;
  void DidRefreshMenu(MenuItemView* menu) override;

 protected:
  // The model and index holding `id`; false when none does.
  bool Find(int id, ui::MenuModel** model, size_t* index) const;

 private:
  void BuildMenuImpl(MenuItemView* menu, ui::MenuModel* model);

  ui::MenuModel* const menu_model_;
  base::RepeatingClosure on_menu_closed_callback_;
  // The model of each menu built (the root and every submenu item).
  std::map<MenuItemView*, ui::MenuModel*> menu_map_;
  // Where each command was when the menu was built: the queries of a
  // shown menu find their item without walking the model tree. Checked at
  // every use, as the model may change meanwhile.
  mutable std::unordered_map<int, std::pair<ui::MenuModel*, size_t>> places_;
  // The models told of a run of state queries not yet told of its end: a
  // runner that goes mid-run (script may end it) still ends the run.
  std::vector<ui::MenuModel*> querying_;
};

}  // namespace views

#endif  // UI_VIEWS_CONTROLS_MENU_MENU_MODEL_ADAPTER_H_

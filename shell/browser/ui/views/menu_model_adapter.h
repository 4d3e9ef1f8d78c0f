#ifndef SHELL_BROWSER_UI_VIEWS_MENU_MODEL_ADAPTER_H_
#define SHELL_BROWSER_UI_VIEWS_MENU_MODEL_ADAPTER_H_

#include "ui/views/controls/menu/menu_model_adapter.h"

namespace kestrune {

class KestruneMenuModel;

// The adapter of menu-bar menus: unlike pop-ups, they show the default
// accelerators of roles too.
class MenuModelAdapter : public views::MenuModelAdapter {
 public:
  explicit MenuModelAdapter(KestruneMenuModel* menu_model);
  MenuModelAdapter(const MenuModelAdapter&) = delete;
  MenuModelAdapter& operator=(const MenuModelAdapter&) = delete;
  ~MenuModelAdapter() override;

  // views::MenuModelAdapter:
  bool GetAccelerator(int id, ui::Accelerator* accelerator) const override;

 private:
  KestruneMenuModel* const menu_model_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_MENU_MODEL_ADAPTER_H_

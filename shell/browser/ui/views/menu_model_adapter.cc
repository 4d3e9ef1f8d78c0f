/*
 * Finds the accelerator to show for a menu item from its command id. Find() yields the model that
 * holds the id and the item's index in it, and that model is asked with the flag that lets
 * defaults in.
 */
#include "shell/browser/ui/views/menu_model_adapter.h"

#include "shell/browser/ui/kestrune_menu_model.h"

namespace kestrune {

MenuModelAdapter::MenuModelAdapter(KestruneMenuModel* menu_model)
    : views::MenuModelAdapter(menu_model), menu_model_(menu_model) {}

MenuModelAdapter::~MenuModelAdapter() = default;

bool MenuModelAdapter::GetAccelerator(int id,
                                      ui::Accelerator* accelerator) const {
  ui::MenuModel* model = nullptr;
  size_t index = 0;
  if (!Find(id, &model, &index))
    return false;
  // Every model in the tree of a KestruneMenuModel is one.
  return static_cast<KestruneMenuModel*>(model)->GetAcceleratorAtWithParams(
      index, true, accelerator);
}

}  // namespace kestrune

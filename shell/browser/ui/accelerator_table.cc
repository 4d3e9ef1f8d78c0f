#include "shell/browser/ui/accelerator_table.h"

#include "shell/browser/ui/kestrune_menu_model.h"

namespace accelerator_util {

void GenerateAcceleratorTable(AcceleratorTable* table,
                              kestrune::KestruneMenuModel* model) {
  // The count is read again for each item: asking the delegate runs
  // script, which may change the menu.
  for (size_t i = 0; i < model->GetItemCount(); ++i) {
    if (model->GetTypeAt(i) == ui::MenuModel::TYPE_SUBMENU) {
      if (kestrune::KestruneMenuModel* submenu = model->GetSubmenuModelAt(i))
        GenerateAcceleratorTable(table, submenu);
      continue;
    }
    ui::Accelerator accelerator;
    if (model->ShouldRegisterAcceleratorAt(i) &&
        model->GetAcceleratorAtWithParams(i, true, &accelerator)) {
      (*table)[accelerator] = {model->GetWeakPtr(), i};
    }
  }
}

bool TriggerAcceleratorTableCommand(AcceleratorTable* table,
                                    const ui::Accelerator& accelerator) {
  auto it = table->find(accelerator);
  if (it == table->end())
    return false;
  kestrune::KestruneMenuModel* model = it->second.model.get();
  const size_t position = it->second.position;
  // The menu may have changed since the table was built.
  if (!model || position >= model->GetItemCount() ||
      !model->IsEnabledAt(position))
    return false;
  model->ActivatedAt(position, accelerator.modifiers() &
                                   ui::Accelerator::kInterestingFlagsMask);
  return true;
}

}  // namespace accelerator_util

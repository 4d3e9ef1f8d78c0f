#ifndef SHELL_BROWSER_UI_ACCELERATOR_TABLE_H_
#define SHELL_BROWSER_UI_ACCELERATOR_TABLE_H_

#include <map>

#include "base/memory/weak_ptr.h"
#include "ui/base/accelerators/accelerator.h"

namespace kestrune {
class KestruneMenuModel;
}

namespace accelerator_util {

// The menu item that owns an accelerator of a window's menu. The model is
// held weakly: a submenu can go while the window still has the table.
struct MenuItem {
  base::WeakPtr<kestrune::KestruneMenuModel> model;
  size_t position = 0;
};

using AcceleratorTable = std::map<ui::Accelerator, MenuItem>;

// Adds the accelerators of the menu tree of `model` to `table`, depth first
// in item order (a later item takes an accelerator over from an earlier
// one). Role default accelerators count; items that do not register theirs
// and submenu items themselves are left out. Visibility and enabled state
// are not looked at.
void GenerateAcceleratorTable(AcceleratorTable* table,
                              kestrune::KestruneMenuModel* model);

// Runs the item that owns `accelerator` when it is enabled (a hidden item
// too), with the accelerator's modifiers as event flags. False when no item
// owns it or the item is disabled, so that the key goes on to others.
bool TriggerAcceleratorTableCommand(AcceleratorTable* table,
                                    const ui::Accelerator& accelerator);

}  // namespace accelerator_util

#endif  // SHELL_BROWSER_UI_ACCELERATOR_TABLE_H_

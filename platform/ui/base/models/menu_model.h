#ifndef UI_BASE_MODELS_MENU_MODEL_H_
#define UI_BASE_MODELS_MENU_MODEL_H_

#include <stddef.h>

#include <optional>
#include <string>

#include "ui/base/accelerators/accelerator.h"
#include "ui/gfx/image/image.h"

namespace ui {

// What presenters (pop-up menus, menu bars, exported menus) read of a menu:
// an ordered list of items, each with a command id, a type, a label and
// state the model answers each time it is asked. UI thread only.
class MenuModel {
 public:
  // The numbers are part of what the framework relies on.
  enum ItemType {
    TYPE_COMMAND = 0,
    TYPE_CHECK = 1,
    TYPE_RADIO = 2,
    TYPE_SEPARATOR = 3,
    TYPE_BUTTON_ITEM = 4,
    TYPE_SUBMENU = 5,
  };

  MenuModel();
  MenuModel(const MenuModel&) = delete;
  MenuModel& operator=(const MenuModel&) = delete;
  virtual ~MenuModel();

  virtual size_t GetItemCount() const = 0;
  virtual ItemType GetTypeAt(size_t index) const = 0;
  virtual int GetCommandIdAt(size_t index) const = 0;
  // May hold "&" mnemonic markers ("&&" for a literal ampersand).
  virtual std::u16string GetLabelAt(size_t index) const = 0;
  // Shown under or beside the label by presenters that can.
  virtual std::u16string GetSecondaryLabelAt(size_t index) const;
  // Whether the label (and icon) may change while the menu is shown.
  virtual bool IsItemDynamicAt(size_t index) const = 0;
  virtual bool GetAcceleratorAt(size_t index,
                                Accelerator* accelerator) const = 0;
  virtual bool IsItemCheckedAt(size_t index) const = 0;
  virtual int GetGroupIdAt(size_t index) const = 0;
  // Empty when the item has none.
  virtual gfx::Image GetIconAt(size_t index) const = 0;
  virtual bool IsEnabledAt(size_t index) const = 0;
  virtual bool IsVisibleAt(size_t index) const;
  virtual MenuModel* GetSubmenuModelAt(size_t index) const = 0;
  // Runs the item's command; `event_flags` are those of the activating
  // event (mouse buttons, modifiers), 0 when there was none.
  virtual void ActivatedAt(size_t index, int event_flags) = 0;
  // The menu (or submenu) is about to be shown / has been hidden.
  virtual void MenuWillShow() {}
  virtual void MenuWillClose() {}
  // Bracket a run of state queries (enabled, visible, checked,
  // accelerator) of a shown menu, during which nothing else changes the
  // items: a model whose answers are costly may take them all at once.
  virtual void WillQueryItemStates() {}
  virtual void DidQueryItemStates() {}

  // The position of the item with `command_id` in this model (not its
  // submenus).
  virtual std::optional<size_t> GetIndexOfCommandId(int command_id) const;

  // Finds `command_id` in the tree below `*model`, depth first in item
  // order; on success *model and *index name the model holding it.
  static bool GetModelAndIndexForCommandId(int command_id,
                                           MenuModel** model,
                                           size_t* index);
};

}  // namespace ui

#endif  // UI_BASE_MODELS_MENU_MODEL_H_

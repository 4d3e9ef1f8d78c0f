/*
 * Presents a menu model as a tree of menu items and acts as that tree's delegate. Building the
 * tree records which model each menu came from and where each command sits. Queries and
 * activations then go from command id through Find() to a model and index, while show, hide and
 * refresh notices go from the menu item to its model. Refreshes come in pairs, and the open ones
 * are tracked so that the destructor can close them.
 */
#include "ui/views/controls/menu/menu_model_adapter.h"

#include <algorithm>
#include <iterator>

#include "ui/base/models/menu_model.h"
#include "ui/events/event_constants.h"
#include "ui/views/controls/menu/menu_item_view.h"

namespace views {

MenuModelAdapter::MenuModelAdapter(
    ui::MenuModel* menu_model,
    base::RepeatingClosure on_menu_closed_callback)
    : menu_model_(menu_model),
      on_menu_closed_callback_(std::move(on_menu_closed_callback)) {}

MenuModelAdapter::~MenuModelAdapter() {
  // Ends refreshes that were begun but not finished, newest first, so each model still gets its
  // closing call.
  std::vector<ui::MenuModel*> querying = std::move(querying_);
  for (auto it = querying.rbegin(); it != querying.rend(); ++it)
    (*it)->DidQueryItemStates();
}

void MenuModelAdapter::BuildMenu(MenuItemView* menu) {
  // Both lookups describe the old tree. The map's keys are pointers to items about to be
  // destroyed, and a new item could reuse such an address.
  menu_map_.clear();
  places_.clear();
  menu->RemoveAllMenuItems();
  BuildMenuImpl(menu, menu_model_);
}

std::unique_ptr<MenuItemView> MenuModelAdapter::CreateMenu() {
  // The tree keeps a plain pointer to this adapter as its delegate, so the adapter must outlive
  // the tree's use of it.
  auto root = std::make_unique<MenuItemView>(this);
  BuildMenu(root.get());
  return root;
}

void MenuModelAdapter::BuildMenuImpl(MenuItemView* menu,
                                     ui::MenuModel* model) {
  menu_map_[menu] = model;
  for (size_t i = 0; i < model->GetItemCount(); ++i) {
    MenuItemView::Type type = MenuItemView::Type::kNormal;
    switch (model->GetTypeAt(i)) {
      case ui::MenuModel::TYPE_CHECK:
        type = MenuItemView::Type::kCheckbox;
        break;
      case ui::MenuModel::TYPE_RADIO:
        type = MenuItemView::Type::kRadio;
        break;
      case ui::MenuModel::TYPE_SEPARATOR:
        type = MenuItemView::Type::kSeparator;
        break;
      case ui::MenuModel::TYPE_SUBMENU:
        type = MenuItemView::Type::kSubMenu;
        break;
      default:
        break;
    }
    const int command = model->GetCommandIdAt(i);
    MenuItemView* item =
        menu->AppendMenuItem(command, model->GetLabelAt(i), type);
    // A separator's id is not recorded, so it cannot take the place of a real command with the
    // same id.
    if (type == MenuItemView::Type::kSeparator)
      continue;
    // The first place of a command wins, as in the tree walk.
    places_.emplace(command, std::make_pair(model, i));
    item->SetSecondaryTitle(model->GetSecondaryLabelAt(i));
    item->SetIcon(model->GetIconAt(i));
    if (type == MenuItemView::Type::kRadio)
      item->set_radio_group(model->GetGroupIdAt(i));
    if (type == MenuItemView::Type::kSubMenu) {
      // Without a submenu model the item stays empty and out of menu_map_, and later notices about
      // it are ignored.
      if (ui::MenuModel* submenu = model->GetSubmenuModelAt(i))
        BuildMenuImpl(item, submenu);
    }
  }
}

// Resolves a command id to its model and index, trying the recorded place before searching the
// whole model tree. `model` is written only on success.
bool MenuModelAdapter::Find(int id,
                            ui::MenuModel** model,
                            size_t* index) const {
  auto place = places_.find(id);
  if (place != places_.end()) {
    ui::MenuModel* cached = place->second.first;
    const size_t cached_index = place->second.second;
    // The model may have changed since the place was recorded, so the bound is checked first and
    // then the id. If command 7 was at index 3 and an insertion moved it to 4, the check at 3
    // fails and the search below records 4.
    if (cached_index < cached->GetItemCount() &&
        cached->GetCommandIdAt(cached_index) == id) {
      *model = cached;
      *index = cached_index;
      return true;
    }
  }
  // The search starts from the root model and replaces `found` with the model that holds the
  // command.
  ui::MenuModel* found = menu_model_;
  if (!ui::MenuModel::GetModelAndIndexForCommandId(id, &found, index))
    return false;
  *model = found;
  places_[id] = {found, *index};
  return true;
}

bool MenuModelAdapter::IsItemChecked(int id) const {
  ui::MenuModel* model = nullptr;
  size_t index = 0;
  // An unknown id stops at Find(), before the null model is used.
  return Find(id, &model, &index) && model->IsItemCheckedAt(index);
}

std::u16string MenuModelAdapter::GetLabel(int id) const {
  ui::MenuModel* model = nullptr;
  size_t index = 0;
  return Find(id, &model, &index) ? model->GetLabelAt(index)
                                  : std::u16string();
}

bool MenuModelAdapter::GetAccelerator(int id,
                                      ui::Accelerator* accelerator) const {
  ui::MenuModel* model = nullptr;
  size_t index = 0;
  return Find(id, &model, &index) &&
         model->GetAcceleratorAt(index, accelerator);
}

bool MenuModelAdapter::IsCommandEnabled(int id) const {
  ui::MenuModel* model = nullptr;
  size_t index = 0;
  // Unknown ids count as disabled here, unlike the base class default.
  return Find(id, &model, &index) && model->IsEnabledAt(index);
}

bool MenuModelAdapter::IsCommandVisible(int id) const {
  ui::MenuModel* model = nullptr;
  size_t index = 0;
  return Find(id, &model, &index) && model->IsVisibleAt(index);
}

void MenuModelAdapter::ExecuteCommand(int id) {
  // Routes both forms to the one below, the reverse of the base class; 0 stands for no flags.
  ExecuteCommand(id, 0);
}

void MenuModelAdapter::ExecuteCommand(int id, int mouse_event_flags) {
  ui::MenuModel* model = nullptr;
  size_t index = 0;
  if (Find(id, &model, &index))
    model->ActivatedAt(index, mouse_event_flags);
}

bool MenuModelAdapter::IsTriggerableEvent(MenuItemView* view,
                                          int event_flags) const {
  // Either the left or the right button chooses an item; flags holding only modifier keys do not.
  return (event_flags & (ui::EF_LEFT_MOUSE_BUTTON |
                         ui::EF_RIGHT_MOUSE_BUTTON)) != 0;
}

void MenuModelAdapter::OnMenuClosed(MenuItemView* menu) {
  if (on_menu_closed_callback_)
    on_menu_closed_callback_.Run();
}

void MenuModelAdapter::WillShowMenu(MenuItemView* menu) {
  auto it = menu_map_.find(menu);
  if (it != menu_map_.end())
    it->second->MenuWillShow();
}

void MenuModelAdapter::WillHideMenu(MenuItemView* menu) {
  auto it = menu_map_.find(menu);
  if (it != menu_map_.end())
    it->second->MenuWillClose();
}

void MenuModelAdapter::WillRefreshMenu(MenuItemView* menu) {
  auto it = menu_map_.find(menu);
  if (it == menu_map_.end())
    return;
  // Recorded before the model is called, so the refresh already counts as open during that call.
  querying_.push_back(it->second);
  it->second->WillQueryItemStates();
}

void MenuModelAdapter::DidRefreshMenu(MenuItemView* menu) {
  auto it = menu_map_.find(menu);
  if (it == menu_map_.end())
    return;
  // Searches from the newest entry, because one model can be listed more than once. With no open
  // entry the closing call is skipped, which keeps the calls paired.
  auto querying = std::find(querying_.rbegin(), querying_.rend(), it->second);
  if (querying == querying_.rend())
    return;
  // A reverse iterator's base() lies one element past it, hence the step: in A, B, C with a match
  // on B, base() alone would erase C. Erasing before the call below keeps the destructor from
  // closing this refresh again.
  querying_.erase(std::next(querying).base());
  it->second->DidQueryItemStates();
}

}  // namespace views

/*
 * Keeps menu items in a vector and answers presenters from it, asking the delegate by command id
 * for state that may change. The adding methods go through the inserting ones, which all end in
 * one bounds-checked insertion. Stored labels and icons are used unless the delegate calls the
 * item dynamic. The delegate may be null: items are then enabled, visible and unchecked, and
 * activating them does nothing. Opening is reported to the delegate at once, closing from a later
 * task.
 */
#include "ui/base/models/simple_menu_model.h"

#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"

namespace ui {

// With these defaults a delegate that overrides only ExecuteCommand gets enabled, visible,
// unchecked items with stored labels and no accelerators.
bool SimpleMenuModel::Delegate::IsCommandIdChecked(int command_id) const {
  return false;
}

bool SimpleMenuModel::Delegate::IsCommandIdEnabled(int command_id) const {
  return true;
}

bool SimpleMenuModel::Delegate::IsCommandIdVisible(int command_id) const {
  return true;
}

bool SimpleMenuModel::Delegate::IsCommandIdAlerted(int command_id) const {
  return false;
}

bool SimpleMenuModel::Delegate::IsItemForCommandIdDynamic(
    int command_id) const {
  return false;
}

// Reached when a delegate calls an item dynamic without overriding this; the label is then empty,
// whatever was stored for the item.
std::u16string SimpleMenuModel::Delegate::GetLabelForCommandId(
    int command_id) const {
  return std::u16string();
}

gfx::Image SimpleMenuModel::Delegate::GetIconForCommandId(
    int command_id) const {
  return gfx::Image();
}

bool SimpleMenuModel::Delegate::GetAcceleratorForCommandId(
    int command_id,
    Accelerator* accelerator) const {
  return false;
}

SimpleMenuModel::SimpleMenuModel(Delegate* delegate) : delegate_(delegate) {}

SimpleMenuModel::~SimpleMenuModel() = default;

namespace {

// A template because Item is private to SimpleMenuModel: this free function cannot name it, so the
// member functions pass the type in.
template <typename Item>
Item MakeItem(int command_id,
              MenuModel::ItemType type,
              const std::u16string& label = std::u16string(),
              int group_id = -1) {
  Item item;
  item.command_id = command_id;
  item.type = type;
  item.label = label;
  item.group_id = group_id;
  return item;
}

}  // namespace

// An index equal to the size appends. A larger one stops the program here, before an iterator past
// the end is formed. Items at or after the index move up by one, so indexes held by callers shift.
void SimpleMenuModel::InsertItemAtImpl(size_t index, Item item) {
  CHECK_LE(index, items_.size());
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index),
                std::move(item));
}

void SimpleMenuModel::InsertItemAt(size_t index,
                                   int command_id,
                                   const std::u16string& label) {
  InsertItemAtImpl(index, MakeItem<Item>(command_id, TYPE_COMMAND, label));
}

void SimpleMenuModel::InsertCheckItemAt(size_t index,
                                        int command_id,
                                        const std::u16string& label) {
  InsertItemAtImpl(index, MakeItem<Item>(command_id, TYPE_CHECK, label));
}

void SimpleMenuModel::InsertRadioItemAt(size_t index,
                                        int command_id,
                                        const std::u16string& label,
                                        int group_id) {
  InsertItemAtImpl(index,
                   MakeItem<Item>(command_id, TYPE_RADIO, label, group_id));
}

// Separators all share one id, so an id does not tell them apart; only the index does.
void SimpleMenuModel::InsertSeparatorAt(size_t index) {
  InsertItemAtImpl(index, MakeItem<Item>(kSeparatorId, TYPE_SEPARATOR));
}

void SimpleMenuModel::InsertSubMenuAt(size_t index,
                                      int command_id,
                                      const std::u16string& label,
                                      MenuModel* model) {
  Item item = MakeItem<Item>(command_id, TYPE_SUBMENU, label);
  // Only the pointer is kept, so the submenu's model has to live as long as this item can be asked
  // for it.
  item.submenu = model;
  InsertItemAtImpl(index, std::move(item));
}

void SimpleMenuModel::AddItem(int command_id, const std::u16string& label) {
  InsertItemAt(items_.size(), command_id, label);
}

void SimpleMenuModel::AddSeparator() {
  InsertSeparatorAt(items_.size());
}

void SimpleMenuModel::AddSubMenu(int command_id,
                                 const std::u16string& label,
                                 MenuModel* model) {
  InsertSubMenuAt(items_.size(), command_id, label, model);
}

// The stored icon shows only while the item is not dynamic; otherwise GetIconAt asks the delegate.
void SimpleMenuModel::SetIcon(size_t index, const gfx::Image& icon) {
  CHECK_LT(index, items_.size());
  items_[index].icon = icon;
}

void SimpleMenuModel::Clear() {
  items_.clear();
}

// The bounds check behind the per-item getters. The reference holds only until items are next
// inserted or cleared.
const SimpleMenuModel::Item& SimpleMenuModel::ItemAt(size_t index) const {
  CHECK_LT(index, items_.size());
  return items_[index];
}

size_t SimpleMenuModel::GetItemCount() const {
  return items_.size();
}

MenuModel::ItemType SimpleMenuModel::GetTypeAt(size_t index) const {
  return ItemAt(index).type;
}

int SimpleMenuModel::GetCommandIdAt(size_t index) const {
  return ItemAt(index).command_id;
}

std::u16string SimpleMenuModel::GetLabelAt(size_t index) const {
  if (IsItemDynamicAt(index))
    return delegate_->GetLabelForCommandId(GetCommandIdAt(index));
  return ItemAt(index).label;
}

// The null test comes first, so a true result also proves there is a delegate; GetLabelAt and
// GetIconAt rely on that when they call it unchecked.
bool SimpleMenuModel::IsItemDynamicAt(size_t index) const {
  return delegate_ && ItemAt(index).type != TYPE_SEPARATOR &&
         delegate_->IsItemForCommandIdDynamic(GetCommandIdAt(index));
}

bool SimpleMenuModel::GetAcceleratorAt(size_t index,
                                       Accelerator* accelerator) const {
  return delegate_ &&
         delegate_->GetAcceleratorForCommandId(GetCommandIdAt(index),
                                               accelerator);
}

bool SimpleMenuModel::IsItemCheckedAt(size_t index) const {
  const Item& item = ItemAt(index);
  // Plain commands and submenus report unchecked without the delegate being asked, even if it
  // would say yes for their id.
  if (!delegate_ || (item.type != TYPE_CHECK && item.type != TYPE_RADIO))
    return false;
  return delegate_->IsCommandIdChecked(item.command_id);
}

int SimpleMenuModel::GetGroupIdAt(size_t index) const {
  return ItemAt(index).group_id;
}

gfx::Image SimpleMenuModel::GetIconAt(size_t index) const {
  if (IsItemDynamicAt(index))
    return delegate_->GetIconForCommandId(GetCommandIdAt(index));
  return ItemAt(index).icon;
}

bool SimpleMenuModel::IsEnabledAt(size_t index) const {
  const Item& item = ItemAt(index);
  // Separators have no command of their own, so the delegate is not asked about their shared id.
  if (!delegate_ || item.type == TYPE_SEPARATOR)
    return true;
  return delegate_->IsCommandIdEnabled(item.command_id);
}

bool SimpleMenuModel::IsVisibleAt(size_t index) const {
  const Item& item = ItemAt(index);
  if (!delegate_ || item.type == TYPE_SEPARATOR)
    return true;
  return delegate_->IsCommandIdVisible(item.command_id);
}

MenuModel* SimpleMenuModel::GetSubmenuModelAt(size_t index) const {
  return ItemAt(index).submenu;
}

void SimpleMenuModel::ActivatedAt(size_t index, int event_flags) {
  if (delegate_)
    delegate_->ExecuteCommand(GetCommandIdAt(index), event_flags);
}

void SimpleMenuModel::MenuWillShow() {
  if (delegate_)
    delegate_->OnMenuWillShow(this);
}

void SimpleMenuModel::MenuWillClose() {
  // The weak pointer cancels the task if the model is destroyed before it runs; the delegate then
  // gets no MenuClosed. The calling thread needs a default task runner.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&SimpleMenuModel::OnMenuClosed,
                                weak_factory_.GetWeakPtr()));
}

void SimpleMenuModel::OnMenuClosed() {
  // The delegate may delete this model inside the call, so nothing may touch members after it.
  if (delegate_)
    delegate_->MenuClosed(this);
}

}  // namespace ui

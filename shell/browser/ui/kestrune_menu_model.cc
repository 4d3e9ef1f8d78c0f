/*
 * Extends the toolkit's simple menu model with strings stored per command id and with questions
 * passed on to a delegate. Callers address items by index; each method turns the index into a
 * command id before it looks in a map or asks the delegate. Show and close events go through the
 * base class first and then to the observers.
 */
#include "shell/browser/ui/kestrune_menu_model.h"

namespace kestrune {

bool KestruneMenuModel::Delegate::GetAcceleratorForCommandId(
    int command_id,
    ui::Accelerator* accelerator) const {
  return GetAcceleratorForCommandIdWithParams(command_id, false, accelerator);
}

// The same pointer goes to the base class and to delegate_, which keeps the derived type needed
// for the additional queries.
KestruneMenuModel::KestruneMenuModel(Delegate* delegate)
    : ui::SimpleMenuModel(delegate), delegate_(delegate) {}

KestruneMenuModel::~KestruneMenuModel() = default;

void KestruneMenuModel::AddObserver(Observer* observer) {
  observers_.AddObserver(observer);
}

void KestruneMenuModel::RemoveObserver(Observer* observer) {
  observers_.RemoveObserver(observer);
}

// static
std::u16string KestruneMenuModel::Lookup(
    const std::map<int, std::u16string>& map,
    int command_id) {
  // An id without an entry gives an empty string, so callers can't tell text that was never set
  // from text set to empty. Using find also avoids adding an entry for each lookup.
  auto it = map.find(command_id);
  return it == map.end() ? std::u16string() : it->second;
}

// Items that share a command id share the text, and a later call replaces the earlier one.
void KestruneMenuModel::SetToolTip(size_t index, const std::u16string& text) {
  tool_tips_[GetCommandIdAt(index)] = text;
}

std::u16string KestruneMenuModel::GetToolTipAt(size_t index) const {
  return Lookup(tool_tips_, GetCommandIdAt(index));
}

void KestruneMenuModel::SetRole(size_t index, const std::u16string& role) {
  roles_[GetCommandIdAt(index)] = role;
}

void KestruneMenuModel::SetSublabel(size_t index, const std::u16string& text) {
  sublabels_[GetCommandIdAt(index)] = text;
}

std::u16string KestruneMenuModel::GetSublabelAt(size_t index) const {
  return Lookup(sublabels_, GetCommandIdAt(index));
}

std::u16string KestruneMenuModel::GetSecondaryLabelAt(size_t index) const {
  return GetSublabelAt(index);
}

bool KestruneMenuModel::GetAcceleratorAtWithParams(
    size_t index,
    bool use_default_accelerator,
    ui::Accelerator* accelerator) const {
  if (!delegate_)
    return false;
  return delegate_->GetAcceleratorForCommandIdWithParams(
      GetCommandIdAt(index), use_default_accelerator, accelerator);
}

bool KestruneMenuModel::ShouldRegisterAcceleratorAt(size_t index) const {
  if (!delegate_)
    return true;
  return delegate_->ShouldRegisterAcceleratorForCommandId(
      GetCommandIdAt(index));
}

bool KestruneMenuModel::WorksWhenHiddenAt(size_t index) const {
  if (!delegate_)
    return true;
  return delegate_->ShouldCommandIdWorkWhenHidden(GetCommandIdAt(index));
}

KestruneMenuModel* KestruneMenuModel::GetSubmenuModelAt(size_t index) const {
  // The cast is unchecked: inserting a submenu of another model type would make this undefined
  // behaviour. A null submenu stays null.
  return static_cast<KestruneMenuModel*>(
      ui::SimpleMenuModel::GetSubmenuModelAt(index));
}

void KestruneMenuModel::MenuWillShow() {
  // The base class tells the delegate synchronously, so it can react before the observers hear of
  // the menu.
  ui::SimpleMenuModel::MenuWillShow();
  for (Observer& observer : observers_)
    observer.OnMenuWillShow();
}

void KestruneMenuModel::MenuWillClose() {
  // Here the base class only posts the delegate's notice as a task. The observers therefore hear
  // of the close before the delegate does, though this call comes first.
  ui::SimpleMenuModel::MenuWillClose();
  for (Observer& observer : observers_)
    observer.OnMenuWillClose();
}

void KestruneMenuModel::WillQueryItemStates() {
  if (delegate_)
    delegate_->WillQueryItemStates();
}

void KestruneMenuModel::DidQueryItemStates() {
  if (delegate_)
    delegate_->DidQueryItemStates();
}

}  // namespace kestrune

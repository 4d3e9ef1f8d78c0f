#include "shell/browser/ui/test_support/test_menu_delegate.h"

namespace kestrune::test {

TestMenuDelegate::TestMenuDelegate() = default;
TestMenuDelegate::~TestMenuDelegate() = default;

bool TestMenuDelegate::IsCommandIdChecked(int id) const {
  return checked.count(id);
}

bool TestMenuDelegate::IsCommandIdEnabled(int id) const {
  return !disabled.count(id);
}

bool TestMenuDelegate::IsCommandIdVisible(int id) const {
  return !hidden.count(id);
}

bool TestMenuDelegate::GetAcceleratorForCommandIdWithParams(
    int id,
    bool use_default,
    ui::Accelerator* accelerator) const {
  auto it = accelerators.find(id);
  if (it != accelerators.end()) {
    *accelerator = it->second;
    return true;
  }
  if (!use_default)
    return false;
  it = default_accelerators.find(id);
  if (it == default_accelerators.end())
    return false;
  *accelerator = it->second;
  return true;
}

bool TestMenuDelegate::ShouldRegisterAcceleratorForCommandId(int id) const {
  return !unregistered.count(id);
}

bool TestMenuDelegate::ShouldCommandIdWorkWhenHidden(int id) const {
  return false;
}

void TestMenuDelegate::ExecuteCommand(int id, int flags) {
  executed.emplace_back(id, flags);
}

void TestMenuDelegate::OnMenuWillShow(ui::SimpleMenuModel* source) {
  log.push_back("show");
}

void TestMenuDelegate::MenuClosed(ui::SimpleMenuModel* source) {
  log.push_back("closed");
}

}  // namespace kestrune::test

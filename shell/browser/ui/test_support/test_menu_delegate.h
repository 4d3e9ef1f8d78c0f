#ifndef SHELL_BROWSER_UI_TEST_SUPPORT_TEST_MENU_DELEGATE_H_
#define SHELL_BROWSER_UI_TEST_SUPPORT_TEST_MENU_DELEGATE_H_

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/browser/ui/kestrune_menu_model.h"

namespace kestrune::test {

// A menu model's delegate whose answers a test sets by command id, and
// which records what it is told ("show", "closed", and every command run
// with its event flags).
class TestMenuDelegate : public KestruneMenuModel::Delegate {
 public:
  TestMenuDelegate();
  ~TestMenuDelegate() override;

  std::map<int, ui::Accelerator> accelerators;
  std::map<int, ui::Accelerator> default_accelerators;
  std::set<int> disabled;
  std::set<int> hidden;
  std::set<int> checked;
  std::set<int> unregistered;
  std::vector<std::pair<int, int>> executed;
  std::vector<std::string> log;

  bool IsCommandIdChecked(int id) const override;
  bool IsCommandIdEnabled(int id) const override;
  bool IsCommandIdVisible(int id) const override;
  bool GetAcceleratorForCommandIdWithParams(
      int id,
      bool use_default,
      ui::Accelerator* accelerator) const override;
  bool ShouldRegisterAcceleratorForCommandId(int id) const override;
  bool ShouldCommandIdWorkWhenHidden(int id) const override;
  void ExecuteCommand(int id, int flags) override;
  void OnMenuWillShow(ui::SimpleMenuModel* source) override;
  void MenuClosed(ui::SimpleMenuModel* source) override;
};

}  // namespace kestrune::test

#endif  // SHELL_BROWSER_UI_TEST_SUPPORT_TEST_MENU_DELEGATE_H_

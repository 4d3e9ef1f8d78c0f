#ifndef SHELL_BROWSER_UI_TEST_SUPPORT_TEST_MENU_DELEGATE_H_
#define SHELL_BROWSER_UI_TEST_SUPPORT_TEST_MENU_DELEGATE_H_

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/browser/ui/kestrune_menu_model.h"

namespace kestrune::test {

// The items of a GtkMenu, in order.
std::vector<GtkWidget*> GtkMenuChildren(GtkWidget* menu);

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
  // The runs of state queries opened, those still open, and the state
  // queries (checked, enabled, visible, accelerator) asked inside and
  // outside a run; `on_query` runs at each of those queries.
  int query_runs = 0;
  int open_query_runs = 0;
  mutable int queries_in_runs = 0;
  mutable int queries_outside_runs = 0;
  std::function<void()> on_query;
  // The runs open at each "show".
  std::vector<int> open_query_runs_at_show;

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
  void WillQueryItemStates() override;
  void DidQueryItemStates() override;

 private:
  void Queried() const;
};

}  // namespace kestrune::test

#endif  // SHELL_BROWSER_UI_TEST_SUPPORT_TEST_MENU_DELEGATE_H_

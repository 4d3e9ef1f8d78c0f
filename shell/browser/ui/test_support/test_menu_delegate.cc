/*
 * Answers a menu model's questions from sets and maps that a test fills in. State queries go
 * through Queried(), which sorts them by whether a run opened by WillQueryItemStates() is still
 * open, so a test can check that they are grouped. An id found in no container is enabled,
 * visible, unchecked and without an accelerator.
 */
#include "shell/browser/ui/test_support/test_menu_delegate.h"

namespace kestrune::test {

std::vector<GtkWidget*> GtkMenuChildren(GtkWidget* menu) {
  std::vector<GtkWidget*> children;
  GList* list = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* item = list; item; item = item->next)
    children.push_back(GTK_WIDGET(item->data));
  // Frees the list cells alone; the widgets still belong to the menu.
  g_list_free(list);
  return children;
}

TestMenuDelegate::TestMenuDelegate() = default;
TestMenuDelegate::~TestMenuDelegate() = default;

bool TestMenuDelegate::IsCommandIdChecked(int id) const {
  Queried();
  return checked.count(id);
}

bool TestMenuDelegate::IsCommandIdEnabled(int id) const {
  Queried();
  return !disabled.count(id);
}

bool TestMenuDelegate::IsCommandIdVisible(int id) const {
  Queried();
  return !hidden.count(id);
}

bool TestMenuDelegate::GetAcceleratorForCommandIdWithParams(
    int id,
    bool use_default,
    ui::Accelerator* accelerator) const {
  Queried();
  auto it = accelerators.find(id);
  if (it != accelerators.end()) {
    *accelerator = it->second;
    return true;
  }
  // Defaults count only when asked for, and an entry in accelerators wins over one for the same id
  // here.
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
  open_query_runs_at_show.push_back(open_query_runs);
}

void TestMenuDelegate::MenuClosed(ui::SimpleMenuModel* source) {
  log.push_back("closed");
}

void TestMenuDelegate::WillQueryItemStates() {
  ++query_runs;
  ++open_query_runs;
}

void TestMenuDelegate::DidQueryItemStates() {
  --open_query_runs;
}

void TestMenuDelegate::Queried() const {
  if (open_query_runs > 0)
    ++queries_in_runs;
  else
    ++queries_outside_runs;
  // Runs after counting but before the caller looks up its answer, so the hook can still change
  // that answer.
  if (on_query)
    on_query();
}

}  // namespace kestrune::test

/*
 * Checks how a pop-up menu's GTK widgets take their state from the model. The fixture fills a
 * model and one submenu whose state questions go to a counting delegate, and shows a real window
 * to pop up over. The first test compares the query counts, then the widgets, with what the
 * delegate was told; the second destroys the runner from within the first query and checks that
 * the run is still closed.
 */
#include "ui/views/controls/menu/menu_runner.h"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "base/functional/callback_helpers.h"
#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "shell/browser/native_window.h"
#include "shell/browser/test_support/native_window_test_util.h"
#include "shell/browser/ui/kestrune_menu_model.h"
#include "shell/browser/ui/test_support/test_menu_delegate.h"
#include "ui/base/accelerators/accelerator.h"
#include "ui/views/test_support/views_test_util.h"

namespace kestrune {
namespace {

// Pop-ups refresh their items' state from the model just before they
// show, in one run of state queries per menu.
class MenuRunnerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The toolkit must be up before the window below is made.
    ASSERT_TRUE(views::test::InitializeToolkitForTesting());
    window_ = test::CreateHiddenWindow();
    window_->Show();
    model_.InsertItemAt(0, 1, u"Plain");
    model_.InsertItemAt(1, 2, u"Off");
    model_.InsertItemAt(2, 3, u"Gone");
    model_.InsertCheckItemAt(3, 4, u"Ticked");
    model_.InsertItemAt(4, 5, u"Keyed");
    model_.InsertSubMenuAt(5, 6, u"More", &submenu_);
    submenu_.InsertItemAt(0, 7, u"Inner");
    // These are command ids, not indices: id 2 sits at index 1, id 3 at index 2, id 4 at index 3.
    delegate_.disabled = {2};
    delegate_.hidden = {3};
    delegate_.checked = {4};
    delegate_.accelerators[5] = ui::Accelerator(
        static_cast<ui::KeyboardCode>('K'), ui::EF_CONTROL_DOWN);
  }

  void Popup(views::MenuRunner* runner) {
    runner->RunMenuAt(window_->GetWidget(), nullptr, gfx::Rect(10, 10, 0, 0),
                      views::MenuAnchorPosition::kTopLeft,
                      ui::MENU_SOURCE_MOUSE);
  }

  // Members are destroyed in reverse order: the window first, then the models, then the delegate
  // the models were given, and the task environment last.
  base::test::SingleThreadTaskEnvironment task_environment_;
  test::TestMenuDelegate delegate_;
  KestruneMenuModel model_{&delegate_};
  KestruneMenuModel submenu_{&delegate_};
  std::unique_ptr<NativeWindow> window_;
};

TEST_F(MenuRunnerTest, RefreshAsksInsideOneRun) {
  views::MenuRunner runner(&model_, views::MenuRunner::CONTEXT_MENU,
                           base::DoNothing());
  Popup(&runner);
  ASSERT_TRUE(runner.GetGtkMenuForTesting());
  // Only the shown menu was refreshed, and its run is over.
  EXPECT_EQ(delegate_.query_runs, 1);
  EXPECT_EQ(delegate_.open_query_runs, 0);
  EXPECT_GT(delegate_.queries_in_runs, 0);
  EXPECT_EQ(delegate_.queries_outside_runs, 0);

  const std::vector<GtkWidget*> items =
      test::GtkMenuChildren(runner.GetGtkMenuForTesting());
  // The hidden item still has its widget, so the indices here match those of the model.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_TRUE(gtk_widget_get_sensitive(items[0]));
  EXPECT_FALSE(gtk_widget_get_sensitive(items[1]));
  EXPECT_TRUE(gtk_widget_get_visible(items[0]));
  EXPECT_FALSE(gtk_widget_get_visible(items[2]));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[3])));
  guint key = 0;
  GdkModifierType modifiers = static_cast<GdkModifierType>(0);
  gtk_accel_label_get_accel(
      GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(items[4]))), &key, &modifiers);
  // The accelerator was given as 'K', but the label holds the lower-case key value.
  EXPECT_EQ(key, static_cast<guint>(GDK_KEY_k));
  EXPECT_EQ(modifiers, GDK_CONTROL_MASK);

  // Later questions, as from accelerators, are asked outside any run.
  EXPECT_FALSE(model_.IsEnabledAt(1));
  // The count was 0 above, so this one is the IsEnabledAt() call alone.
  EXPECT_EQ(delegate_.queries_outside_runs, 1);
  runner.Cancel();
}

TEST_F(MenuRunnerTest, RunnerGoneDuringTheRefreshEndsItsRun) {
  auto runner = std::make_unique<views::MenuRunner>(
      &model_, views::MenuRunner::CONTEXT_MENU, base::DoNothing());
  // The first answer ends the pop-up, as a script that pops up another
  // menu over the window does.
  delegate_.on_query = [&runner] { runner.reset(); };
  // The callback destroys the runner while RunMenuAt() is still on the stack, so Popup() gets a
  // plain pointer and must not touch it after that call.
  Popup(runner.get());
  EXPECT_FALSE(runner);
  EXPECT_EQ(delegate_.query_runs, 1);
  EXPECT_EQ(delegate_.open_query_runs, 0);
  // The other items are not asked about once the runner is gone.
  EXPECT_EQ(delegate_.queries_in_runs, 1);
}

}  // namespace
}  // namespace kestrune

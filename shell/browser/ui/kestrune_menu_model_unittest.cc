/*
 * Exercises the menu model against a scripted delegate, then the accelerator table built from such
 * models. The delegate's public maps and sets decide what each command id answers, and its logs
 * show what reached it and in which order. The fixture supplies a task environment, because the
 * delegate learns of a closed menu through a posted task that runs only when the test lets it.
 */
#include "shell/browser/ui/kestrune_menu_model.h"

#include <string>
#include <vector>

#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "shell/browser/ui/accelerator_table.h"
#include "shell/browser/ui/test_support/test_menu_delegate.h"
#include "ui/events/event_constants.h"

namespace kestrune {
namespace {

// Observers given the same log write into one sequence, so a test can check their order relative
// to each other as well as the calls themselves.
class LoggingObserver : public KestruneMenuModel::Observer {
 public:
  LoggingObserver(std::string name, std::vector<std::string>* log)
      : name_(std::move(name)), log_(log) {}
  void OnMenuWillShow() override { log_->push_back(name_ + " show"); }
  void OnMenuWillClose() override { log_->push_back(name_ + " close"); }

 private:
  const std::string name_;
  std::vector<std::string>* const log_;
};

// Works for capital letters, whose character codes equal the key codes: 'C' is 0x43, the same as
// VKEY_C. A lowercase letter would name a different key.
ui::KeyboardCode Key(char letter) {
  return static_cast<ui::KeyboardCode>(letter);
}

class KestruneMenuModelTest : public testing::Test {
 protected:
  base::test::SingleThreadTaskEnvironment task_environment_;
  std::vector<std::string> log_;
};

TEST_F(KestruneMenuModelTest, WithoutADelegate) {
  KestruneMenuModel model(nullptr);
  model.InsertItemAt(0, 7, u"Item");
  ui::Accelerator accelerator;
  // Even a request that allows default accelerators fails, as there is no delegate to ask.
  EXPECT_FALSE(model.GetAcceleratorAtWithParams(0, true, &accelerator));
  EXPECT_TRUE(model.ShouldRegisterAcceleratorAt(0));
  EXPECT_TRUE(model.WorksWhenHiddenAt(0));
}

TEST_F(KestruneMenuModelTest, StringsAreKeptByCommandId) {
  test::TestMenuDelegate delegate;
  KestruneMenuModel model(&delegate);
  model.InsertItemAt(0, 1, u"One");
  model.InsertItemAt(1, 2, u"Two");
  model.SetToolTip(0, u"tip one");
  model.SetSublabel(1, u"sub two");
  // Set twice to show that the second text replaces the first.
  model.SetSublabel(1, u"sub two again");
  EXPECT_EQ(model.GetToolTipAt(0), u"tip one");
  EXPECT_EQ(model.GetToolTipAt(1), u"");
  EXPECT_EQ(model.GetSublabelAt(1), u"sub two again");
  // Presenters read the sublabel as the secondary label.
  EXPECT_EQ(model.GetSecondaryLabelAt(1), u"sub two again");

  // Moving an item keeps its strings; clearing keeps them for the ids.
  model.InsertItemAt(0, 3, u"Three");
  // Item "One" was pushed from index 0 to index 1 by the insertion, and its tip is found there
  // through command id 1.
  EXPECT_EQ(model.GetToolTipAt(1), u"tip one");
  model.Clear();
  // A new item with a different label but the old id 2 picks up the sublabel set before Clear.
  model.InsertItemAt(0, 2, u"Two again");
  EXPECT_EQ(model.GetSublabelAt(0), u"sub two again");
}

TEST_F(KestruneMenuModelTest, ShowAndCloseNotifications) {
  test::TestMenuDelegate delegate;
  KestruneMenuModel model(&delegate);
  LoggingObserver first("first", &log_);
  LoggingObserver second("second", &log_);
  model.AddObserver(&first);
  model.AddObserver(&second);

  // The delegate hears first on show; on close the observers hear at once
  // and the delegate later.
  model.MenuWillShow();
  EXPECT_EQ(delegate.log, std::vector<std::string>{"show"});
  EXPECT_EQ(log_, (std::vector<std::string>{"first show", "second show"}));
  model.MenuWillClose();
  EXPECT_EQ(log_, (std::vector<std::string>{"first show", "second show",
                                            "first close", "second close"}));
  // The delegate's log is still unchanged here: its close notice waits in the task queue until
  // RunUntilIdle.
  EXPECT_EQ(delegate.log, std::vector<std::string>{"show"});
  task_environment_.RunUntilIdle();
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"show", "closed"}));

  // A model gone before the posted task tells nobody.
  auto short_lived = std::make_unique<KestruneMenuModel>(&delegate);
  short_lived->MenuWillClose();
  // Destroyed while its close notice is still queued. The log staying at two entries shows that
  // the pending task was dropped and didn't touch the dead model.
  short_lived.reset();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(delegate.log.size(), 2u);
  // The observers are declared after the model and so are destroyed before it. Without these calls
  // the model's list would briefly hold observers that no longer exist.
  model.RemoveObserver(&first);
  model.RemoveObserver(&second);
}

TEST_F(KestruneMenuModelTest, DefaultAcceleratorsOnlyWhenAsked) {
  test::TestMenuDelegate delegate;
  KestruneMenuModel model(&delegate);
  model.InsertItemAt(0, 1, u"Copy");
  // Registered as a default only, so whether it is found depends on the flag alone.
  delegate.default_accelerators[1] =
      ui::Accelerator(Key('C'), ui::EF_CONTROL_DOWN);
  ui::Accelerator accelerator;
  // The platform's query never sees role defaults.
  EXPECT_FALSE(model.GetAcceleratorAt(0, &accelerator));
  EXPECT_TRUE(model.GetAcceleratorAtWithParams(0, true, &accelerator));
  EXPECT_EQ(accelerator.key_code(), Key('C'));
}

// Builds a table from a root menu with one submenu and follows it through triggering, an emptied
// menu and a destroyed one. Each item stands for one rule: shared, default, unregistered, disabled
// or hidden.
TEST_F(KestruneMenuModelTest, AcceleratorTable) {
  test::TestMenuDelegate delegate;
  KestruneMenuModel root(&delegate);
  KestruneMenuModel submenu(&delegate);
  const ui::Accelerator ctrl_a(ui::VKEY_A, ui::EF_CONTROL_DOWN);
  const ui::Accelerator ctrl_b(Key('B'), ui::EF_CONTROL_DOWN);
  const ui::Accelerator ctrl_c(Key('C'), ui::EF_CONTROL_DOWN);
  const ui::Accelerator ctrl_d(Key('D'), ui::EF_CONTROL_DOWN);
  root.InsertItemAt(0, 1, u"First A");
  root.InsertSubMenuAt(1, 2, u"Sub", &submenu);
  submenu.InsertItemAt(0, 3, u"Second A");
  submenu.InsertItemAt(1, 4, u"Default B");
  submenu.InsertItemAt(2, 5, u"Unregistered C");
  submenu.InsertItemAt(3, 6, u"Disabled D");
  // A separator has to be passed over without adding an entry.
  submenu.InsertSeparatorAt(4);
  root.InsertItemAt(2, 99, u"Hidden");
  delegate.hidden.insert(99);
  delegate.accelerators[1] = ctrl_a;
  delegate.accelerators[2] = ctrl_c;  // The submenu item itself: never.
  delegate.accelerators[3] = ctrl_a;
  delegate.default_accelerators[4] = ctrl_b;
  delegate.accelerators[5] = ctrl_c;
  delegate.unregistered.insert(5);
  delegate.accelerators[6] = ctrl_d;
  delegate.disabled.insert(6);
  delegate.accelerators[99] = ui::Accelerator(Key('H'), ui::EF_ALT_DOWN);

  accelerator_util::AcceleratorTable table;
  accelerator_util::GenerateAcceleratorTable(&table, &root);
  // The four are Ctrl+A, Ctrl+B, Ctrl+D and Alt+H. Ctrl+C has no entry: one of its two owners is a
  // submenu item and the other is unregistered. The disabled Ctrl+D is still listed, as that state
  // is checked on triggering.
  ASSERT_EQ(table.size(), 4u);
  // Depth first in item order: the later item owns a shared accelerator.
  EXPECT_EQ(table[ctrl_a].model.get(), &submenu);
  // Command 1 in the root came first with Ctrl+A, but command 3 at index 0 of the submenu replaced
  // it.
  EXPECT_EQ(table[ctrl_a].position, 0u);
  // This entry exists only through a default accelerator, so the table is built with defaults
  // allowed, unlike the platform's query.
  EXPECT_EQ(table[ctrl_b].position, 1u);
  // Uses count because indexing a map with an absent key would insert an entry.
  EXPECT_FALSE(table.count(ctrl_c));

  // Triggering runs the enabled owner with the accelerator's modifiers;
  // a hidden item runs too, a disabled one takes nothing.
  EXPECT_TRUE(accelerator_util::TriggerAcceleratorTableCommand(&table, ctrl_a));
  // These two fail for different reasons: Ctrl+D has an owner that is disabled, while Ctrl+C isn't
  // in the table.
  EXPECT_FALSE(accelerator_util::TriggerAcceleratorTableCommand(&table, ctrl_d));
  EXPECT_FALSE(accelerator_util::TriggerAcceleratorTableCommand(&table, ctrl_c));
  EXPECT_TRUE(accelerator_util::TriggerAcceleratorTableCommand(
      &table, ui::Accelerator(Key('H'), ui::EF_ALT_DOWN)));
  // Command 3 and not 1 ran for Ctrl+A, which confirms who owns it. The two refused accelerators
  // left no trace.
  EXPECT_EQ(delegate.executed,
            (std::vector<std::pair<int, int>>{{3, ui::EF_CONTROL_DOWN},
                                              {99, ui::EF_ALT_DOWN}}));

  // Items that went since the table was built run nothing.
  submenu.Clear();
  // The submenu model still exists, but the entry's position 1 now lies beyond its end.
  EXPECT_FALSE(accelerator_util::TriggerAcceleratorTableCommand(&table, ctrl_b));
  {
    // Here the model itself dies at the end of the block while the table lives on, so the entry's
    // model pointer must read as null when it is triggered.
    KestruneMenuModel gone(&delegate);
    gone.InsertItemAt(0, 7, u"Gone");
    delegate.accelerators[7] = ui::Accelerator(Key('G'), ui::EF_ALT_DOWN);
    accelerator_util::GenerateAcceleratorTable(&table, &gone);
  }
  EXPECT_FALSE(accelerator_util::TriggerAcceleratorTableCommand(
      &table, ui::Accelerator(Key('G'), ui::EF_ALT_DOWN)));
  // Still the two commands from before, so neither stale entry reached the delegate.
  EXPECT_EQ(delegate.executed.size(), 2u);
}

}  // namespace
}  // namespace kestrune

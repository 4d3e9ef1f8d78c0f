/*
 * Checks the order in which accelerator targets are asked, what ends or shortens the asking, and
 * that a key reaches the focused view when no target takes it. Targets write their names to a
 * shared log, so one comparison shows both who was asked and in which order; the view counts its
 * key presses instead. The managers get a null widget, which these paths do not use.
 */
#include "ui/views/focus/focus_manager.h"

#include <functional>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ui/views/view.h"

namespace views {
namespace {

using ::testing::ElementsAre;

// Logs its name before on_press runs, so a target that changes the registrations from its callback
// still appears in the log. `handles` is the answer that ends or continues the asking.
class Target : public ui::AcceleratorTarget {
 public:
  Target(std::string name, std::vector<std::string>* log, bool handles = true)
      : name_(std::move(name)), log_(log), handles_(handles) {}

  bool AcceleratorPressed(const ui::Accelerator& accelerator) override {
    log_->push_back(name_);
    if (on_press)
      on_press();
    return handles_;
  }
  bool CanHandleAccelerators() const override { return enabled; }

  bool enabled = true;
  std::function<void()> on_press;

 private:
  const std::string name_;
  std::vector<std::string>* const log_;
  const bool handles_;
};

class KeyView : public View {
 public:
  bool OnKeyPressed(const ui::KeyEvent& event) override {
    ++keys;
    return true;
  }
  int keys = 0;
};

// Pairs VKEY_A with Control, so a key event below must carry that key code to match it.
const ui::Accelerator kCtrlS(ui::VKEY_A, ui::EF_CONTROL_DOWN);

TEST(FocusManagerTest, ShortcutsAreAskedHighFirstThenNewestFirst) {
  FocusManager focus_manager(nullptr);
  std::vector<std::string> log;
  Target first("first", &log, /*handles=*/false);
  Target second("second", &log, /*handles=*/false);
  Target high("high", &log, /*handles=*/false);
  focus_manager.RegisterAccelerator(kCtrlS, FocusManager::kNormalPriority,
                                    &first);
  focus_manager.RegisterAccelerator(kCtrlS, FocusManager::kHighPriority, &high);
  focus_manager.RegisterAccelerator(kCtrlS, FocusManager::kNormalPriority,
                                    &second);
  // A second registration is no second target.
  focus_manager.RegisterAccelerator(kCtrlS, FocusManager::kNormalPriority,
                                    &first);
  EXPECT_FALSE(focus_manager.ProcessAccelerator(kCtrlS));
  EXPECT_THAT(log, ElementsAre("high", "second", "first"));

  // A target that cannot take shortcuts is skipped; one that handles the
  // shortcut ends the asking.
  log.clear();
  Target handler("handler", &log);
  focus_manager.RegisterAccelerator(kCtrlS, FocusManager::kNormalPriority,
                                    &handler);
  high.enabled = false;
  // The list is now high, handler, second, first: `high` is passed over without a log entry and
  // `handler` stops the walk.
  EXPECT_TRUE(focus_manager.ProcessAccelerator(kCtrlS));
  EXPECT_THAT(log, ElementsAre("handler"));

  // Unregistered during the asking: not asked any more.
  log.clear();
  focus_manager.UnregisterAccelerator(kCtrlS, &handler);
  // `second` comes before `first`, so the removal happens while `first` is still waiting in the
  // copy being walked.
  second.on_press = [&] { focus_manager.UnregisterAccelerators(&first); };
  EXPECT_FALSE(focus_manager.ProcessAccelerator(kCtrlS));
  EXPECT_THAT(log, ElementsAre("second"));
  // `high` is disabled but still registered, so the entry remains until both it and `second` are
  // gone.
  EXPECT_TRUE(focus_manager.IsAcceleratorRegistered(kCtrlS));
  focus_manager.UnregisterAccelerators(&second);
  focus_manager.UnregisterAccelerators(&high);
  EXPECT_FALSE(focus_manager.IsAcceleratorRegistered(kCtrlS));
}

TEST(FocusManagerTest, KeysGoToShortcutsBeforeTheFocusedView) {
  FocusManager focus_manager(nullptr);
  KeyView view;
  focus_manager.SetFocusedView(&view);
  std::vector<std::string> log;
  Target target("target", &log);
  focus_manager.RegisterAccelerator(kCtrlS, FocusManager::kNormalPriority,
                                    &target);

  // Num Lock is set as well; the shortcut must match all the same, because OnKeyEvent masks the
  // flags.
  EXPECT_TRUE(focus_manager.OnKeyEvent(
      ui::KeyEvent(ui::EventType::kKeyPressed, ui::VKEY_A,
                   ui::EF_CONTROL_DOWN | ui::EF_NUM_LOCK_ON)));
  EXPECT_THAT(log, ElementsAre("target"));
  EXPECT_EQ(view.keys, 0);
  EXPECT_TRUE(focus_manager.OnKeyEvent(
      ui::KeyEvent(ui::EventType::kKeyPressed, ui::VKEY_A, ui::EF_NONE)));
  EXPECT_EQ(view.keys, 1);

  focus_manager.ViewRemoved(&view);
  EXPECT_EQ(focus_manager.GetFocusedView(), nullptr);
}

}  // namespace
}  // namespace views

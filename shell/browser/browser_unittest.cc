/*
 * Tests the order of lifecycle notifications and the outcome of quitting or exiting, with windows,
 * observers and the main loop's quit closure taking part. Recorder and the window close handlers
 * append to one shared log, so a single expected list fixes the order across all of them. An
 * ordinary quit runs through before-quit, closing the windows, will-quit and quit; the tests stop
 * it at different points and check which flags and windows remain. The loop is ended by a posted
 * task, so tests run pending tasks before counting closure runs.
 */
#include "shell/browser/browser.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/path_service.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "base/time/time.h"
#include "chrome/common/chrome_paths.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/browser/native_window.h"
#include "shell/browser/test_support/native_window_test_util.h"
#include "shell/browser/window_list.h"
#include "shell/common/application_info.h"
#include "ui/base/x/test_support/x11_probe.h"
#include "ui/views/test_support/views_test_util.h"

namespace kestrune {
namespace {

using test::CreateHiddenWindow;
using test::TestCloseHandler;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Logs the lifecycle notifications under the `app` event names, each
// prefixed with `prefix`, and prevents the next `prevent_*` cancellable
// ones.
class Recorder : public BrowserObserver {
 public:
  // The log is borrowed and has to outlive the recorder. Prefixes tell several recorders on one
  // log apart.
  explicit Recorder(std::vector<std::string>* log, std::string prefix = "")
      : log_(log), prefix_(std::move(prefix)) {}

  // Counts down by one for each notification prevented, so 1 stops the first quit and lets the
  // next one pass.
  int prevent_before_quit = 0;
  int prevent_will_quit = 0;
  // Runs before the prevention counter is looked at. If it triggers a nested before-quit, that
  // inner one therefore takes a prevention first: with a count of 1, the inner is prevented and
  // the outer is not.
  std::function<void()> on_before_quit;
  base::Value::Dict last_launch_info;

 private:
  void Log(const std::string& what) { log_->push_back(prefix_ + what); }

  // Writes the flag only to set it, so a recorder never cancels a prevention made by another
  // observer.
  void OnBeforeQuit(bool* prevent_default) override {
    Log("before-quit");
    if (on_before_quit)
      on_before_quit();
    if (prevent_before_quit > 0) {
      --prevent_before_quit;
      *prevent_default = true;
    }
  }
  void OnWillQuit(bool* prevent_default) override {
    Log("will-quit");
    if (prevent_will_quit > 0) {
      --prevent_will_quit;
      *prevent_default = true;
    }
  }
  void OnWindowAllClosed() override { Log("window-all-closed"); }
  void OnQuit() override { Log("quit"); }
  void OnWillFinishLaunching() override { Log("will-finish-launching"); }
  void OnFinishLaunching(base::Value::Dict launch_info) override {
    Log("ready");
    last_launch_info = std::move(launch_info);
  }

  std::vector<std::string>* const log_;
  const std::string prefix_;
};

// Members are destroyed in reverse order, so browser_ goes before the recorder and the log it
// reports to. The destructor body unregisters the recorder while both still exist.
class BrowserTest : public testing::Test {
 protected:
  BrowserTest() { browser_.AddObserver(&recorder_); }
  ~BrowserTest() override { browser_.RemoveObserver(&recorder_); }

  // Stands in for the main loop's quit closure; counts its runs.
  void HandOverQuitClosure() {
    browser_.SetMainMessageLoopQuitClosure(
        base::BindOnce([](int* runs) { ++*runs; }, &loop_quits_));
  }

  base::test::TaskEnvironment task_environment_;
  std::vector<std::string> log_;
  Recorder recorder_{&log_};
  Browser browser_;
  int loop_quits_ = 0;
};

// Covers the shortest path, where nothing has to close, and the split between the notifications,
// which are finished when Quit() returns, and the loop's end, which needs a task to run.
TEST_F(BrowserTest, QuitWithoutWindowsNotifiesInOrderAndQuitsTheLoopOnce) {
  HandOverQuitClosure();
  browser_.Quit();
  EXPECT_THAT(log_, ElementsAre("before-quit", "will-quit", "quit"));
  EXPECT_TRUE(browser_.is_shutting_down());
  // The loop is quit from a task of its own, not inside the notification.
  EXPECT_EQ(loop_quits_, 0);

  task_environment_.RunUntilIdle();
  EXPECT_EQ(loop_quits_, 1);

  // A quit after `quit` emits nothing and does not quit again.
  browser_.Quit();
  task_environment_.RunUntilIdle();
  EXPECT_THAT(log_, ElementsAre("before-quit", "will-quit", "quit"));
  EXPECT_EQ(loop_quits_, 1);
}

// The quit comes either while the main loop runs or before it exists (from
// the application's top-level code); the loop ends either way.
class BrowserQuitLoopTest : public BrowserTest,
                            public testing::WithParamInterface<bool> {};

// Both orders must give the same log. With the quit first, no closure exists yet when Quit() runs,
// so handing one over later has to end the loop by itself.
TEST_P(BrowserQuitLoopTest, QuitEndsTheMainLoop) {
  const bool quit_before_loop = GetParam();
  base::RunLoop run_loop;
  bool timed_out = false;
  // Only a guard against hanging; never reached when the quit works.
  task_environment_.GetMainThreadTaskRunner()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(
          [](bool* timed_out, base::RepeatingClosure quit) {
            *timed_out = true;
            quit.Run();
          },
          &timed_out, run_loop.QuitClosure()),
      base::Seconds(60));

  if (quit_before_loop) {
    browser_.Quit();
    browser_.SetMainMessageLoopQuitClosure(run_loop.QuitWhenIdleClosure());
  } else {
    browser_.SetMainMessageLoopQuitClosure(run_loop.QuitWhenIdleClosure());
    // Posted, not called, so that Quit() runs from inside run_loop.Run(). Unretained is enough
    // because the fixture keeps browser_ alive past the loop.
    task_environment_.GetMainThreadTaskRunner()->PostTask(
        FROM_HERE, base::BindOnce(&Browser::Quit, base::Unretained(&browser_)));
  }
  run_loop.Run();
  EXPECT_FALSE(timed_out);
  EXPECT_THAT(log_, ElementsAre("before-quit", "will-quit", "quit"));
}

INSTANTIATE_TEST_SUITE_P(All,
                         BrowserQuitLoopTest,
                         testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "BeforeTheLoop"
                                             : "WhileTheLoopRuns";
                         });

TEST_F(BrowserTest, PreventedBeforeQuitKeepsEverythingOpen) {
  HandOverQuitClosure();
  Recorder second(&log_, "second:");
  browser_.AddObserver(&second);
  std::unique_ptr<NativeWindow> window = CreateHiddenWindow();
  TestCloseHandler handler(window.get(), "w", &log_);

  // Only the first recorder prevents, and only once; one objection is enough to stop the quit.
  recorder_.prevent_before_quit = 1;
  browser_.Quit();
  // Every observer hears before-quit, even after one prevented it.
  EXPECT_THAT(log_, ElementsAre("before-quit", "second:before-quit"));
  EXPECT_FALSE(browser_.is_quitting());
  EXPECT_FALSE(window->IsClosed());

  // The next quit asks again, and goes through.
  log_.clear();
  browser_.Quit();
  EXPECT_THAT(log_, ElementsAre("before-quit", "second:before-quit", "close:w",
                                "closed:w", "will-quit", "second:will-quit",
                                "quit", "second:quit"));
  task_environment_.RunUntilIdle();
  EXPECT_EQ(loop_quits_, 1);
  // This recorder is destroyed at the end of the test, ahead of the fixture's browser_, so it must
  // not stay registered.
  browser_.RemoveObserver(&second);
}

// A quit a before-quit listener asks for runs inside the first one: it
// emits before-quit again and goes on unless that one is prevented.
struct QuitInBeforeQuitCase {
  const char* name;
  int prevent;  // how many before-quit notifications are prevented
  int asks;     // how many listener calls ask for a quit
  bool window;
  std::vector<std::string> log;
  bool shut_down;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const QuitInBeforeQuitCase& c, std::ostream* os) {
  *os << c.name;
}

class BrowserQuitInBeforeQuitTest
    : public BrowserTest,
      public testing::WithParamInterface<QuitInBeforeQuitCase> {};

TEST_P(BrowserQuitInBeforeQuitTest, RunsTheAskedQuit) {
  const QuitInBeforeQuitCase& c = GetParam();
  std::unique_ptr<NativeWindow> window;
  std::unique_ptr<TestCloseHandler> handler;
  if (c.window) {
    window = CreateHiddenWindow();
    handler = std::make_unique<TestCloseHandler>(window.get(), "w", &log_);
  }
  recorder_.prevent_before_quit = c.prevent;
  // Counts down across nested calls. With 1, the outer before-quit sees 1 and calls Quit(); the
  // before-quit inside it sees 0 and does not.
  int asks = c.asks;
  recorder_.on_before_quit = [&] {
    if (asks-- > 0)
      browser_.Quit();
  };
  browser_.Quit();
  EXPECT_EQ(log_, c.log);
  EXPECT_EQ(browser_.is_shutting_down(), c.shut_down);
  // Both flags go together: a completed quit leaves them set, while an abandoned one leaves them
  // clear.
  EXPECT_EQ(browser_.is_quitting(), c.shut_down);
}

// The expected log holds two before-quit entries in every row, because a single nested quit is let
// in. In the last row, 100 just means that neither count runs out, so the end after two has to
// come from Browser itself.
INSTANTIATE_TEST_SUITE_P(
    All,
    BrowserQuitInBeforeQuitTest,
    testing::ValuesIn(std::vector<QuitInBeforeQuitCase>{
        {"AskedOnce", 0, 1, false,
         {"before-quit", "before-quit", "will-quit", "quit"}, true},
        {"PreventedThenAsked", 1, 1, false,
         {"before-quit", "before-quit", "will-quit", "quit"}, true},
        {"PreventedThenAskedWithAWindow", 1, 1, true,
         {"before-quit", "before-quit", "close:w", "closed:w", "will-quit",
          "quit"},
         true},
        {"TheAskedOnePreventedToo", 2, 1, false,
         {"before-quit", "before-quit"}, false},
        // Prevented and asked each time: it ends after the second.
        {"PreventedAndAskedEachTime", 100, 100, false,
         {"before-quit", "before-quit"}, false},
    }),
    [](const testing::TestParamInfo<QuitInBeforeQuitCase>& info) {
      return std::string(info.param.name);
    });

// The refusing window is asked first, which shows that a refusal does not cut the round short. The
// quit is then abandoned, so will-quit and quit stay out of the log.
TEST_F(BrowserTest, AWindowRefusingToCloseAbandonsTheQuit) {
  HandOverQuitClosure();
  std::unique_ptr<NativeWindow> first = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> second = CreateHiddenWindow();
  TestCloseHandler first_handler(first.get(), "first", &log_);
  TestCloseHandler second_handler(second.get(), "second", &log_);
  first_handler.prevent = true;
  // A quit requested from a `close` handler while the quit runs is ignored.
  first_handler.on_close = [&] { browser_.Quit(); };

  browser_.Quit();
  // The second window is still asked; nothing follows the refusal.
  EXPECT_THAT(log_, ElementsAre("before-quit", "close:first", "close:second",
                                "closed:second"));
  EXPECT_FALSE(browser_.is_quitting());
  EXPECT_FALSE(browser_.is_shutting_down());

  // Once the window lets itself be closed, a later quit completes.
  first_handler.prevent = false;
  log_.clear();
  // Just the first window is left to ask. Its handler still calls Quit(), and the log shows that
  // this adds no second before-quit.
  browser_.Quit();
  EXPECT_THAT(log_, ElementsAre("before-quit", "close:first", "closed:first",
                                "will-quit", "quit"));
  task_environment_.RunUntilIdle();
  EXPECT_EQ(loop_quits_, 1);
}

// A `close` handler that quits after an earlier window refused starts a
// new quit, which asks the same window again while it is still deciding.
TEST_F(BrowserTest, QuittingFromACloseHandlerAfterARefusalDoesNotRecurse) {
  // Unlike in the test before, the first window has already refused when the second one's handler
  // calls Quit(), so the outer quit is over and the request counts. The new quit asks the first
  // window again but logs no second close:second, as that handler is still running; asking it
  // again would make the two call each other without end.
  std::unique_ptr<NativeWindow> first = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> second = CreateHiddenWindow();
  TestCloseHandler first_handler(first.get(), "first", &log_);
  TestCloseHandler second_handler(second.get(), "second", &log_);
  first_handler.prevent = true;
  second_handler.on_close = [&] { browser_.Quit(); };

  browser_.Quit();
  EXPECT_THAT(log_, ElementsAre("before-quit", "close:first", "close:second",
                                "before-quit", "close:first", "closed:second"));
  EXPECT_FALSE(first->IsClosed());
  EXPECT_FALSE(browser_.is_quitting());
}

// Windows already closed do not come back when will-quit is prevented, so the application runs on
// without one. The second quit therefore logs no close entries.
TEST_F(BrowserTest, PreventedWillQuitKeepsRunningWithoutWindows) {
  HandOverQuitClosure();
  std::unique_ptr<NativeWindow> window = CreateHiddenWindow();
  TestCloseHandler handler(window.get(), "w", &log_);
  recorder_.prevent_will_quit = 1;

  browser_.Quit();
  // No window-all-closed for the windows the quit closed.
  EXPECT_THAT(log_,
              ElementsAre("before-quit", "close:w", "closed:w", "will-quit"));
  EXPECT_TRUE(WindowList::IsEmpty());
  EXPECT_FALSE(browser_.is_quitting());
  EXPECT_FALSE(browser_.is_shutting_down());
  task_environment_.RunUntilIdle();
  EXPECT_EQ(loop_quits_, 0);

  log_.clear();
  browser_.Quit();
  EXPECT_THAT(log_, ElementsAre("before-quit", "will-quit", "quit"));
}

// Only the first window has a handler, so the second leaves nothing in the log and is checked
// through IsClosed() and the X server.
TEST_F(BrowserTest, QuitClosesTheWindowsOnTheScreen) {
  HandOverQuitClosure();
  std::unique_ptr<NativeWindow> first = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> second = CreateHiddenWindow();
  TestCloseHandler first_handler(first.get(), "first", &log_);
  first->Show();
  second->Show();
  ui::test::X11Probe probe;
  const auto first_xid = first->GetAcceleratedWidget();
  const auto second_xid = second->GetAcceleratedWidget();
  // Mapping happens asynchronously in X11, so the test waits until both windows are up before
  // quitting.
  ASSERT_TRUE(views::test::RunUntil(
      [&] { return probe.IsMapped(first_xid) && probe.IsMapped(second_xid); }));

  browser_.Quit();
  EXPECT_THAT(log_, ElementsAre("before-quit", "close:first", "closed:first",
                                "will-quit", "quit"));
  EXPECT_TRUE(first->IsClosed());
  EXPECT_TRUE(second->IsClosed());
  EXPECT_TRUE(WindowList::IsEmpty());
  // Gone from the screen too.
  EXPECT_TRUE(views::test::RunUntil(
      [&] { return !probe.Exists(first_xid) && !probe.Exists(second_xid); }));
  // The waiting above also ran pending tasks, so the loop's quit has happened without a separate
  // drain.
  EXPECT_EQ(loop_quits_, 1);
}

// The hidden window is created first and must be skipped; of the visible ones, the earlier created
// gets the focus although the later one has it.
TEST_F(BrowserTest, FocusGoesToTheFirstVisibleWindow) {
  std::unique_ptr<NativeWindow> hidden = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> first = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> last = CreateHiddenWindow();
  first->Show();
  // Each window is waited for before the next step, so that a late focus event for the first
  // cannot pass for the effect of Focus().
  ASSERT_TRUE(views::test::RunUntil([&] { return first->IsFocused(); }));
  last->Show();
  ASSERT_TRUE(views::test::RunUntil([&] { return last->IsFocused(); }));

  browser_.Focus();
  EXPECT_TRUE(views::test::RunUntil([&] { return first->IsFocused(); }));
  EXPECT_FALSE(last->IsFocused());
  EXPECT_FALSE(hidden->IsVisible());
}

TEST_F(BrowserTest, LastWindowClosingOutsideAQuitIsReported) {
  std::unique_ptr<NativeWindow> first = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> second = CreateHiddenWindow();
  first->Close();
  EXPECT_THAT(log_, IsEmpty());
  second->Close();
  EXPECT_THAT(log_, ElementsAre("window-all-closed"));
  EXPECT_FALSE(browser_.is_quitting());
}

// The refusing window and both preventions are there to show that Exit() consults none of them: no
// close, before-quit or will-quit entry appears, while closed and quit still do.
TEST_F(BrowserTest, ExitAfterTheLoopStartedDestroysWindowsWithoutAsking) {
  HandOverQuitClosure();
  std::vector<int> exit_codes;
  // Returning true accepts the code, which lets the orderly shutdown go on; the death test below
  // returns false.
  browser_.SetExitCodeSetter(base::BindRepeating(
      [](std::vector<int>* codes, int code) {
        codes->push_back(code);
        return true;
      },
      &exit_codes));
  std::unique_ptr<NativeWindow> first = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> second = CreateHiddenWindow();
  TestCloseHandler first_handler(first.get(), "first", &log_);
  TestCloseHandler second_handler(second.get(), "second", &log_);
  first_handler.prevent = true;
  recorder_.prevent_before_quit = 1;
  recorder_.prevent_will_quit = 1;

  browser_.Exit(7);
  EXPECT_THAT(exit_codes, ElementsAre(7));
  EXPECT_THAT(log_, ElementsAre("closed:first", "closed:second", "quit"));
  EXPECT_TRUE(browser_.is_exiting());
  EXPECT_TRUE(browser_.is_shutting_down());
  task_environment_.RunUntilIdle();
  EXPECT_EQ(loop_quits_, 1);
}

TEST_F(BrowserTest, ExitWithoutWindowsShutsDownAtOnce) {
  HandOverQuitClosure();
  browser_.SetExitCodeSetter(base::BindRepeating([](int) { return true; }));
  browser_.Exit(0);
  EXPECT_THAT(log_, ElementsAre("quit"));
  task_environment_.RunUntilIdle();
  EXPECT_EQ(loop_quits_, 1);
}

// Before the main loop is set up there is nothing to wind down: the
// process ends with the code, whether no exit-code setter was handed over
// yet or it refuses.
TEST(BrowserExitDeathTest, ExitBeforeTheLoopEndsTheProcessWithTheCode) {
  // Makes the child re-execute the test binary up to this test instead of continuing from a bare
  // fork, which is unreliable once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Browser browser;
        browser.Exit(3);
      },
      testing::ExitedWithCode(3), "");
  // A setter that returns false has not taken the code, so the process itself must still end with
  // 5.
  EXPECT_EXIT(
      {
        Browser browser;
        browser.SetExitCodeSetter(
            base::BindRepeating([](int) { return false; }));
        browser.Exit(5);
      },
      testing::ExitedWithCode(5), "");
}

TEST_F(BrowserTest, WhenReadyRunsCallbacksOnceWhenReadyAndAtOnceAfterwards) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  // Two levels below the temporary directory, so the later DirectoryExists() check cannot be
  // satisfied by that directory alone.
  const base::FilePath user_data = temp.GetPath().Append("a").Append("b");
  ASSERT_TRUE(base::PathService::Override(chrome::DIR_USER_DATA, user_data));

  browser_.WhenReady(base::BindOnce(
      [](std::vector<std::string>* log) { log->push_back("first"); }, &log_));
  browser_.WhenReady(base::BindOnce(
      [](std::vector<std::string>* log) { log->push_back("second"); }, &log_));
  EXPECT_THAT(log_, IsEmpty());
  EXPECT_FALSE(browser_.is_ready());

  browser_.WillFinishLaunching();
  base::Value::Dict launch_info;
  launch_info.Set("key", "value");
  browser_.DidFinishLaunching(launch_info.Clone());
  EXPECT_TRUE(browser_.is_ready());
  // WhenReady() callbacks run in the order they were added, after will-finish-launching and ahead
  // of the observers' ready.
  EXPECT_THAT(log_,
              ElementsAre("will-finish-launching", "first", "second", "ready"));
  EXPECT_EQ(recorder_.last_launch_info, launch_info);
  EXPECT_TRUE(base::DirectoryExists(user_data));

  log_.clear();
  browser_.WhenReady(base::BindOnce(
      [](std::vector<std::string>* log) { log->push_back("late"); }, &log_));
  EXPECT_THAT(log_, ElementsAre("late"));

  // Undone by hand, since this override is process-wide and the temporary directory is about to be
  // deleted.
  base::PathService::RemoveOverrideForTests(chrome::DIR_USER_DATA);
}

// The fixture's recorder is registered first, so its callback changes the list before the removed
// one's turn comes. The prevention ends the quit after this single notification.
TEST_F(BrowserTest, ObserversChangedDuringANotification) {
  Recorder added(&log_, "added:");
  Recorder removed(&log_, "removed:");
  browser_.AddObserver(&removed);
  recorder_.on_before_quit = [&] {
    browser_.AddObserver(&added);
    browser_.RemoveObserver(&removed);
  };
  recorder_.prevent_before_quit = 1;

  browser_.Quit();
  // The one added on the way hears it; the one removed on the way does not.
  EXPECT_THAT(log_, ElementsAre("before-quit", "added:before-quit"));
  browser_.RemoveObserver(&added);
  EXPECT_FALSE(browser_.HasObserver(&added));
  EXPECT_FALSE(browser_.HasObserver(&removed));
}

// The overridden name and version live outside browser_, so they are saved and put back; otherwise
// later tests in the process would see them.
TEST_F(BrowserTest, NameAndVersionFallBackToTheDefaults) {
  const std::string saved_name = OverriddenApplicationName();
  const std::string saved_version = OverriddenApplicationVersion();

  browser_.SetName("Lifecycle App");
  browser_.SetVersion("1.2.3");
  EXPECT_EQ(browser_.GetName(), "Lifecycle App");
  EXPECT_EQ(browser_.GetVersion(), "1.2.3");
  EXPECT_EQ(OverriddenApplicationName(), "Lifecycle App");

  browser_.SetName("");
  browser_.SetVersion("");
  EXPECT_EQ(browser_.GetName(), GetApplicationName());
  EXPECT_FALSE(browser_.GetName().empty());
  EXPECT_EQ(browser_.GetVersion(), GetApplicationVersion());

  OverriddenApplicationName() = saved_name;
  OverriddenApplicationVersion() = saved_version;
}

}  // namespace
}  // namespace kestrune

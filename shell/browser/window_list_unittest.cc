/*
 * Exercises the process-wide window list with real hidden windows. ListRecorder observes the list
 * itself, while TestCloseHandler writes what each window goes through into a separate log, so a
 * test can compare what a window was asked with what the list reported. The list is shared by the
 * whole process, so each test has to leave it empty for the next one. The recorder is declared
 * before the windows and therefore goes after them, still registered when they are destroyed.
 */
#include "shell/browser/window_list.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/browser/test_support/native_window_test_util.h"
#include "shell/browser/window_list_observer.h"

namespace kestrune {
namespace {

using test::CreateHiddenWindow;
using test::TestCloseHandler;
using ::testing::ElementsAre;

// Records the list's notifications; Log() renders them as "added:<name>",
// "removed:<name>", "cancelled:<name>" and "all-closed", with the names
// given to the windows (possibly after they were added).
class ListRecorder : public WindowListObserver {
 public:
  ListRecorder() { WindowList::AddObserver(this); }
  ~ListRecorder() override { WindowList::RemoveObserver(this); }

  void Name(NativeWindow* window, std::string name) {
    names_[window] = std::move(name);
  }

  // Names are looked up here and not when an event arrives, because CreateHiddenWindow() adds the
  // window before the test has a pointer to name. A window never named shows as "?", for example
  // "added:?".
  std::vector<std::string> Log() const {
    std::vector<std::string> log;
    for (const auto& [what, window] : events_) {
      // Only the all-closed event is stored with a null window, so it is rendered without a colon
      // and a name.
      if (!window) {
        log.push_back(what);
        continue;
      }
      auto it = names_.find(window);
      log.push_back(what + ":" + (it == names_.end() ? "?" : it->second));
    }
    return log;
  }
  void Clear() { events_.clear(); }

 private:
  void OnWindowAdded(NativeWindow* window) override {
    events_.push_back({"added", window});
  }
  void OnWindowRemoved(NativeWindow* window) override {
    events_.push_back({"removed", window});
  }
  void OnWindowCloseCancelled(NativeWindow* window) override {
    events_.push_back({"cancelled", window});
  }
  void OnWindowAllClosed() override {
    events_.push_back({"all-closed", nullptr});
  }

  // The pointers serve only as keys into `names_` and are not dereferenced, so the log can still
  // be rendered after a window was deleted.
  std::vector<std::pair<std::string, NativeWindow*>> events_;
  std::map<NativeWindow*, std::string> names_;
};

TEST(WindowListTest, TracksWindowsInOrderAndReportsTheLastOneLeaving) {
  ListRecorder recorder;
  ASSERT_TRUE(WindowList::IsEmpty());

  std::unique_ptr<NativeWindow> a = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> b = CreateHiddenWindow();
  recorder.Name(a.get(), "a");
  recorder.Name(b.get(), "b");
  EXPECT_THAT(WindowList::GetWindows(), ElementsAre(a.get(), b.get()));
  EXPECT_FALSE(WindowList::IsEmpty());
  // The test has not called AddWindow yet: creating the windows is what listed them.
  EXPECT_THAT(recorder.Log(), ElementsAre("added:a", "added:b"));

  // Adding again changes nothing.
  WindowList::AddWindow(a.get());
  EXPECT_THAT(WindowList::GetWindows(), ElementsAre(a.get(), b.get()));

  recorder.Clear();
  // Closing takes the window out of the list, but the object lives on until reset() below, so
  // IsClosed() can still be asked.
  a->CloseImmediately();
  EXPECT_TRUE(a->IsClosed());
  EXPECT_THAT(WindowList::GetWindows(), ElementsAre(b.get()));
  EXPECT_THAT(recorder.Log(), ElementsAre("removed:a"));

  // Destroying a window that already left must not report a second time.
  a.reset();
  EXPECT_THAT(recorder.Log(), ElementsAre("removed:a"));

  b->CloseImmediately();
  // The log was not cleared after `a` left, so its entry is still in front. "all-closed" comes
  // after "removed:b", since the list reports the removal before it checks for emptiness.
  EXPECT_THAT(recorder.Log(),
              ElementsAre("removed:a", "removed:b", "all-closed"));
  EXPECT_TRUE(WindowList::IsEmpty());

  // Every emptying is reported once, also a later one.
  recorder.Clear();
  std::unique_ptr<NativeWindow> c = CreateHiddenWindow();
  recorder.Name(c.get(), "c");
  c->CloseImmediately();
  c.reset();
  EXPECT_THAT(recorder.Log(),
              ElementsAre("added:c", "removed:c", "all-closed"));
}

TEST(WindowListTest, DestroyingAnOpenWindowTakesItOutOfTheList) {
  ListRecorder recorder;
  std::unique_ptr<NativeWindow> a = CreateHiddenWindow();
  recorder.Name(a.get(), "a");
  recorder.Clear();
  // No close comes first here: the destructor alone has to take the window out, and as it was the
  // only one, the list reports all closed as well.
  a.reset();
  EXPECT_TRUE(WindowList::IsEmpty());
  EXPECT_THAT(recorder.Log(), ElementsAre("removed:a", "all-closed"));
}

TEST(WindowListTest, CloseAllWindowsAsksEveryWindowEvenAfterARefusal) {
  ListRecorder recorder;
  std::vector<std::string> log;
  std::unique_ptr<NativeWindow> a = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> b = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> c = CreateHiddenWindow();
  recorder.Name(a.get(), "a");
  recorder.Name(b.get(), "b");
  recorder.Name(c.get(), "c");
  TestCloseHandler a_handler(a.get(), "a", &log);
  TestCloseHandler b_handler(b.get(), "b", &log);
  TestCloseHandler c_handler(c.get(), "c", &log);
  // Only the first window refuses, which shows that the walk goes on past a refusal.
  a_handler.prevent = true;
  recorder.Clear();

  WindowList::CloseAllWindows();
  // `a` logs "close:a" without "closed:a" because it refused; `b` and `c` log both.
  EXPECT_THAT(log, ElementsAre("close:a", "close:b", "closed:b", "close:c",
                               "closed:c"));
  // There is no "all-closed" here, because `a` is still listed.
  EXPECT_THAT(recorder.Log(),
              ElementsAre("cancelled:a", "removed:b", "removed:c"));
  EXPECT_THAT(WindowList::GetWindows(), ElementsAre(a.get()));
  EXPECT_FALSE(a->IsClosed());

  // Closed windows are not asked again.
  a_handler.prevent = false;
  log.clear();
  WindowList::CloseAllWindows();
  EXPECT_THAT(log, ElementsAre("close:a", "closed:a"));
  EXPECT_TRUE(WindowList::IsEmpty());
  // Only the last entry is checked, as the events of the first round are still in the log.
  EXPECT_EQ(recorder.Log().back(), "all-closed");
}

TEST(WindowListTest, CloseAllWindowsCopesWithHandlersClosingOtherWindows) {
  std::vector<std::string> log;
  std::unique_ptr<NativeWindow> a = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> b = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> c = CreateHiddenWindow();
  TestCloseHandler a_handler(a.get(), "a", &log);
  TestCloseHandler b_handler(b.get(), "b", &log);
  TestCloseHandler c_handler(c.get(), "c", &log);
  // The handler of the first window deletes the second and closes the
  // third; neither may be asked to close afterwards.
  a_handler.on_close = [&] {
    b.reset();
    c->CloseImmediately();
  };

  WindowList::CloseAllWindows();
  // "closed:a" is last because the other two go while the handler of `a` is still running. Neither
  // "close:b" nor "close:c" appears, so they were not asked.
  EXPECT_THAT(log, ElementsAre("close:a", "closed:b", "closed:c", "closed:a"));
  EXPECT_TRUE(a->IsClosed());
  EXPECT_TRUE(WindowList::IsEmpty());
}

TEST(WindowListTest, DestroyAllWindowsClosesWithoutAsking) {
  ListRecorder recorder;
  std::vector<std::string> log;
  std::unique_ptr<NativeWindow> a = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> b = CreateHiddenWindow();
  TestCloseHandler a_handler(a.get(), "a", &log);
  TestCloseHandler b_handler(b.get(), "b", &log);
  // Both would refuse if asked, so their closing shows that the refusal was not consulted.
  a_handler.prevent = true;
  b_handler.prevent = true;

  WindowList::DestroyAllWindows();
  EXPECT_THAT(log, ElementsAre("closed:a", "closed:b"));
  EXPECT_TRUE(a->IsClosed());
  EXPECT_TRUE(b->IsClosed());
  EXPECT_TRUE(WindowList::IsEmpty());
  EXPECT_EQ(recorder.Log().back(), "all-closed");
}

}  // namespace
}  // namespace kestrune

#include "shell/browser/window_list.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/browser/test_support/fake_native_window.h"
#include "shell/browser/window_list_observer.h"

namespace kestrune {
namespace {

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

  std::vector<std::string> Log() const {
    std::vector<std::string> log;
    for (const auto& [what, window] : events_) {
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

  std::vector<std::pair<std::string, NativeWindow*>> events_;
  std::map<NativeWindow*, std::string> names_;
};

TEST(WindowListTest, TracksWindowsInOrderAndReportsTheLastOneLeaving) {
  ListRecorder recorder;
  ASSERT_TRUE(WindowList::IsEmpty());

  auto a = std::make_unique<FakeNativeWindow>();
  auto b = std::make_unique<FakeNativeWindow>();
  recorder.Name(a.get(), "a");
  recorder.Name(b.get(), "b");
  EXPECT_THAT(WindowList::GetWindows(), ElementsAre(a.get(), b.get()));
  EXPECT_FALSE(WindowList::IsEmpty());
  EXPECT_THAT(recorder.Log(), ElementsAre("added:a", "added:b"));

  // Adding again changes nothing.
  WindowList::AddWindow(a.get());
  EXPECT_THAT(WindowList::GetWindows(), ElementsAre(a.get(), b.get()));

  recorder.Clear();
  a->CloseImmediately();
  EXPECT_TRUE(a->IsClosed());
  EXPECT_THAT(WindowList::GetWindows(), ElementsAre(b.get()));
  EXPECT_THAT(recorder.Log(), ElementsAre("removed:a"));

  // Destroying a window that already left must not report a second time.
  a.reset();
  EXPECT_THAT(recorder.Log(), ElementsAre("removed:a"));

  b->CloseImmediately();
  EXPECT_THAT(recorder.Log(),
              ElementsAre("removed:a", "removed:b", "all-closed"));
  EXPECT_TRUE(WindowList::IsEmpty());
}

TEST(WindowListTest, DestroyingAnOpenWindowTakesItOutOfTheList) {
  ListRecorder recorder;
  auto a = std::make_unique<FakeNativeWindow>();
  recorder.Name(a.get(), "a");
  recorder.Clear();
  a.reset();
  EXPECT_TRUE(WindowList::IsEmpty());
  EXPECT_THAT(recorder.Log(), ElementsAre("removed:a", "all-closed"));
}

TEST(WindowListTest, CloseAllWindowsAsksEveryWindowEvenAfterARefusal) {
  ListRecorder recorder;
  std::vector<std::string> log;
  FakeNativeWindow a, b, c;
  recorder.Name(&a, "a");
  recorder.Name(&b, "b");
  recorder.Name(&c, "c");
  TestCloseHandler a_handler(&a, "a", &log);
  TestCloseHandler b_handler(&b, "b", &log);
  TestCloseHandler c_handler(&c, "c", &log);
  a_handler.prevent = true;
  c.set_closable(false);
  recorder.Clear();

  WindowList::CloseAllWindows();
  // An unclosable window refuses without asking its handlers.
  EXPECT_THAT(log, ElementsAre("close:a", "close:b", "closed:b"));
  EXPECT_THAT(recorder.Log(),
              ElementsAre("cancelled:a", "removed:b", "cancelled:c"));
  EXPECT_THAT(WindowList::GetWindows(), ElementsAre(&a, &c));

  // Closed windows are not asked again.
  a_handler.prevent = false;
  c.set_closable(true);
  log.clear();
  WindowList::CloseAllWindows();
  EXPECT_THAT(log, ElementsAre("close:a", "closed:a", "close:c", "closed:c"));
  EXPECT_EQ(b.close_calls(), 1);
  EXPECT_TRUE(WindowList::IsEmpty());
  EXPECT_EQ(recorder.Log().back(), "all-closed");
}

TEST(WindowListTest, CloseAllWindowsCopesWithHandlersClosingOtherWindows) {
  std::vector<std::string> log;
  auto a = std::make_unique<FakeNativeWindow>();
  auto b = std::make_unique<FakeNativeWindow>();
  FakeNativeWindow c;
  TestCloseHandler a_handler(a.get(), "a", &log);
  TestCloseHandler c_handler(&c, "c", &log);
  // The handler of the first window deletes the second and closes the
  // third; neither may be asked to close afterwards.
  a_handler.on_close = [&] {
    b.reset();
    c.CloseImmediately();
  };

  WindowList::CloseAllWindows();
  EXPECT_THAT(log, ElementsAre("close:a", "closed:c", "closed:a"));
  EXPECT_EQ(c.close_calls(), 0);
  EXPECT_TRUE(a->IsClosed());
  EXPECT_TRUE(WindowList::IsEmpty());
}

TEST(WindowListTest, DestroyAllWindowsClosesWithoutAsking) {
  ListRecorder recorder;
  std::vector<std::string> log;
  FakeNativeWindow a, b;
  TestCloseHandler a_handler(&a, "a", &log);
  a_handler.prevent = true;
  b.set_closable(false);

  WindowList::DestroyAllWindows();
  EXPECT_THAT(log, ElementsAre("closed:a"));
  EXPECT_TRUE(a.IsClosed());
  EXPECT_TRUE(b.IsClosed());
  EXPECT_EQ(a.close_calls(), 0);
  EXPECT_EQ(b.close_immediately_calls(), 1);
  EXPECT_TRUE(WindowList::IsEmpty());
  EXPECT_EQ(recorder.Log().back(), "all-closed");
}

}  // namespace
}  // namespace kestrune

#include "shell/browser/api/kestrune_api_auto_updater.h"

#include <memory>
#include <string>
#include <vector>

#include "gin/converter.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/browser/test_support/native_window_test_util.h"
#include "shell/browser/window_list.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "shell/common/gin_helper/test_support/browser_v8_test.h"

namespace kestrune::api {
namespace {

using ::testing::ElementsAre;
using test::CreateHiddenWindow;
using test::TestCloseHandler;

class AutoUpdaterTest : public gin_helper::test::BrowserV8Test {
 protected:
  void SetUp() override {
    BrowserV8Test::SetUp();
    // The emitter prototype has to be in place before AutoUpdater::Create(), so that the new
    // object can emit through it.
    v8::HandleScope handle_scope(isolate());
    // An emitter that only records the names it is asked to emit.
    v8::Local<v8::Value> prototype = RunScript(
        "({ emit(name) { (this.events = this.events || []).push(name); return true; } })");
    ASSERT_TRUE(prototype->IsObject());
    gin_helper::internal::SetEventEmitterPrototype(isolate(),
                                                   prototype.As<v8::Object>());
    gin::Handle<AutoUpdater> updater = AutoUpdater::Create(isolate());
    ASSERT_TRUE(context()
                    ->Global()
                    ->Set(context(), gin::StringToV8(isolate(), "updater"),
                          updater.ToV8())
                    .FromJust());
    // Windows left open by another test would change what quitAndInstall() does.
    ASSERT_TRUE(WindowList::IsEmpty());
  }

  void TearDown() override {
    gin_helper::internal::ClearEventEmitterPrototypeForTesting();
    BrowserV8Test::TearDown();
  }

  // The `events` array comes into being with the first emit, hence the fallback to an empty list
  // before that.
  std::string Events() {
    return RunScriptToString("(updater.events || []).join()");
  }
};

constexpr char kTwice[] = "before-quit-for-update,before-quit-for-update";

TEST_F(AutoUpdaterTest, QuitAndInstallClosesEveryWindowAndAnnouncesItTwice) {
  std::vector<std::string> log;
  std::unique_ptr<NativeWindow> a = CreateHiddenWindow();
  std::unique_ptr<NativeWindow> b = CreateHiddenWindow();
  TestCloseHandler a_handler(a.get(), "a", &log);
  TestCloseHandler b_handler(b.get(), "b", &log);

  EXPECT_EQ("undefined", RunScriptToString("updater.quitAndInstall()"));
  // The log shows one window closing completely before the next is asked.
  EXPECT_THAT(log, ElementsAre("close:a", "closed:a", "close:b", "closed:b"));
  EXPECT_EQ(kTwice, Events());

  // The quit is done: a window opened and closed later announces nothing.
  std::unique_ptr<NativeWindow> later = CreateHiddenWindow();
  // This empties the window list again; an updater still registered there would announce a third
  // time.
  later->CloseImmediately();
  EXPECT_TRUE(WindowList::IsEmpty());
  EXPECT_EQ(kTwice, Events());
}

TEST_F(AutoUpdaterTest, AWindowThatRefusesToCloseHoldsTheSecondAnnouncement) {
  std::vector<std::string> log;
  std::unique_ptr<NativeWindow> a = CreateHiddenWindow();
  TestCloseHandler a_handler(a.get(), "a", &log);
  // The handler refuses the close, so the list never empties and the updater stays registered,
  // waiting.
  a_handler.prevent = true;

  RunScript("updater.quitAndInstall()");
  EXPECT_EQ("before-quit-for-update", Events());
  EXPECT_FALSE(a->IsClosed());

  // Once the window does close, the update's quit goes on.
  a_handler.prevent = false;
  // No new quitAndInstall() call is made: the closing of the last window alone resumes the quit.
  a->Close();
  EXPECT_EQ(kTwice, Events());
  std::unique_ptr<NativeWindow> later = CreateHiddenWindow();
  later->CloseImmediately();
  EXPECT_EQ(kTwice, Events());
}

TEST_F(AutoUpdaterTest, WithoutWindowsOnlyAnnouncesTheRestart) {
  // The URL given does not come back from getFeedURL(), and checking for updates emits nothing
  // here.
  EXPECT_EQ("", RunScriptToString("updater.setFeedURL({ url: 'https://x' }); "
                                  "updater.checkForUpdates(); updater.getFeedURL()"));
  EXPECT_EQ("", Events());
  // The window list is empty at the first run, so no second run follows and one announcement is
  // all there is.
  RunScript("updater.quitAndInstall()");
  EXPECT_EQ("before-quit-for-update", Events());
}

}  // namespace
}  // namespace kestrune::api

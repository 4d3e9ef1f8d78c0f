#ifndef BLINK_RENDERER_CORE_TEST_SUPPORT_PAGE_TEST_H_
#define BLINK_RENDERER_CORE_TEST_SUPPORT_PAGE_TEST_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/test_support/task_environment.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "gtest/gtest.h"
#include "uv.h"
#include "v8.h"

namespace gin {
class IsolateHolder;
}

namespace blink {

class LocalFrame;

// Remembers what a frame asked of its host.
class TestFrameClient : public FrameClient {
 public:
  struct ConsoleMessage {
    ConsoleLevel level;
    std::string message;
    int line;
    std::string source;
  };
  void AddConsoleMessage(ConsoleLevel level, const std::string& message,
                         int line, const std::string& source) override {
    console.push_back({level, message, line, source});
  }
  void RunAlert(const std::string& message) override {
    dialogs.push_back("alert:" + message);
  }
  bool RunConfirm(const std::string& message) override {
    dialogs.push_back("confirm:" + message);
    return confirm_answer;
  }
  std::optional<std::string> RunPrompt(const std::string& message,
                                       const std::string& value) override {
    dialogs.push_back("prompt:" + message + ":" + value);
    return prompt_answer;
  }
  void CloseWindow() override { ++close_requests; }
  void NavigationRequested(const GURL& url, bool replace) override {
    navigations.push_back((replace ? "replace:" : "") + url.spec());
  }
  void ReloadRequested() override { navigations.push_back("reload"); }
  void TitleChanged(const std::string& title) override { titles.push_back(title); }
  std::string GetCookies(const GURL& url) override {
    cookie_calls.push_back("get " + url.spec());
    return cookie_line;
  }
  void SetCookie(const GURL& url, const std::string& line) override {
    cookie_calls.push_back("set " + url.spec() + " " + line);
  }
  void FormSubmitted(HTMLFormElement& form, HTMLElement* submitter) override {
    ++submissions;
  }
  void ScheduleAnimationFrame() override {
    ++animation_frame_requests;
    if (frame_wanted) frame_wanted();
  }
  void LayoutInvalidated() override {
    if (frame_wanted) frame_wanted();
  }
  void DidCreateScriptContext(v8::Local<v8::Context>, int world_id) override {
    contexts.push_back("created:" + std::to_string(world_id));
  }
  void WillReleaseScriptContext(v8::Local<v8::Context>, int world_id) override {
    contexts.push_back("released:" + std::to_string(world_id));
  }
  ResourceFetcher* GetResourceFetcher() override { return fetcher; }
  void StyleSheetsChanged() override { ++style_sheet_changes; }
  void DidClearWindowObject() override { loads.push_back("clear-window"); }
  void DidCreateDocumentElement() override {
    loads.push_back("document-element");
  }
  void DidDispatchDOMContentLoadedEvent() override {
    loads.push_back("dom-content-loaded");
  }
  void DidFinishLoad() override { loads.push_back("finish"); }
  void DidFailLoad(int net_error) override {
    loads.push_back("fail:" + std::to_string(net_error));
  }
  bool RunBeforeUnloadConfirm(bool is_reload) override {
    dialogs.push_back(is_reload ? "beforeunload:reload" : "beforeunload");
    return leave_answer;
  }

  std::vector<ConsoleMessage> console;
  std::vector<std::string> dialogs;
  std::vector<std::string> navigations;
  std::vector<std::string> titles;
  // document.cookie: what the host answers, and every call in order.
  std::string cookie_line;
  std::vector<std::string> cookie_calls;
  std::vector<std::string> contexts;
  int close_requests = 0;
  int submissions = 0;
  int animation_frame_requests = 0;
  int style_sheet_changes = 0;
  // Load lifecycle notifications, in order.
  std::vector<std::string> loads;
  ResourceFetcher* fetcher = nullptr;
  bool leave_answer = true;
  // Called when the frame asks for a frame (a painter's cue).
  std::function<void()> frame_wanted;
  bool confirm_answer = false;
  std::optional<std::string> prompt_answer;
};

// An isolate (on Node's platform, as the other V8 tests) and a frame
// showing a page at https://example.test/. Unlike those tests no context
// stays entered, so microtasks run after each outermost script as they do
// in a renderer.
class PageTest : public testing::Test {
 public:
  PageTest();
  ~PageTest() override;

  void SetUp() override;
  void TearDown() override;

 protected:
  v8::Isolate* isolate() const { return isolate_; }
  LocalFrame& frame() { return *frame_; }
  TestFrameClient& client() { return client_; }
  void Load(const std::string& html,
            const std::string& url = "https://example.test/");

  // Runs `source` in `world` and gives its completion value as text, or
  // "<exception: message>" when it threw (the exception is still
  // reported to the page as uncaught).
  std::string Run(const std::string& source, int world = 0);
  // Full collection, with the weak callbacks run.
  void CollectGarbage();
  // Runs the main thread's tasks that are due, repeatedly for `ms`
  // milliseconds (timers that come due meanwhile run too).
  void RunTasksFor(int ms);
  // Runs tasks until `done` holds (true) or `timeout_ms` passed (false).
  bool RunUntil(const std::function<bool()>& done, int timeout_ms = 5000);

 private:
  base::test::SingleThreadTaskEnvironment task_environment_;
  uv_loop_t loop_;
  std::unique_ptr<gin::IsolateHolder> holder_;
  v8::Isolate* isolate_ = nullptr;
  std::optional<v8::Locker> locker_;
  std::optional<v8::Isolate::Scope> isolate_scope_;
  std::optional<v8::HandleScope> handle_scope_;
  TestFrameClient client_;
  std::unique_ptr<LocalFrame> frame_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_TEST_SUPPORT_PAGE_TEST_H_

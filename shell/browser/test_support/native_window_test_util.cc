/*
 * Makes real windows for tests and watches what they report. Both creation functions start the
 * toolkit first; CreateWindow() also turns a script into the options object. The two observers
 * register with the window on construction and unregister on destruction, holding it weakly in
 * between, so that window and observer may be destroyed in either order.
 */
#include "shell/browser/test_support/native_window_test_util.h"

#include <algorithm>
#include <utility>

#include "base/check.h"
#include "gin/converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "ui/views/test_support/views_test_util.h"

namespace kestrune::test {

std::unique_ptr<NativeWindow> CreateHiddenWindow(NativeWindow* parent) {
  CHECK(views::test::InitializeToolkitForTesting())
      << "window tests need an X display (they run under make test)";
  return NativeWindow::Create(gin_helper::Dictionary(), parent);
}

std::unique_ptr<NativeWindow> CreateWindow(v8::Isolate* isolate,
                                           std::string_view options_script,
                                           NativeWindow* parent) {
  CHECK(views::test::InitializeToolkitForTesting())
      << "window tests need an X display (they run under make test)";
  // The local handles below live in this scope. The isolate must already have a current context,
  // since both compiling and running use it.
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // The parentheses make the script an expression. Without them "{width: 300}" would parse as a
  // block with a label and give the number 300 instead of an object.
  v8::Local<v8::Script> script =
      v8::Script::Compile(
          context,
          gin::StringToV8(isolate, "(" + std::string(options_script) + ")"))
          .ToLocalChecked();
  // A script that throws has no result, and ToLocalChecked() then ends the process.
  v8::Local<v8::Value> value = script->Run(context).ToLocalChecked();
  CHECK(value->IsObject()) << "the options script gives no object";
  gin_helper::Dictionary options(isolate, value.As<v8::Object>());
  std::unique_ptr<NativeWindow> window = NativeWindow::Create(options, parent);
  window->InitFromOptions(options);
  return window;
}

TestCloseHandler::TestCloseHandler(NativeWindow* window,
                                   std::string name,
                                   std::vector<std::string>* log)
    : window_(window->GetWeakPtr()), name_(std::move(name)), log_(log) {
  window->AddObserver(this);
}

TestCloseHandler::~TestCloseHandler() {
  if (window_)
    window_->RemoveObserver(this);
}

void TestCloseHandler::WillCloseWindow(bool* prevent_default) {
  // Logged before on_close runs, so anything the callback logs itself comes after this entry.
  log_->push_back("close:" + name_);
  // The callback runs before `prevent` is read, so it can still decide the fate of this same close
  // by setting it.
  if (on_close)
    on_close();
  if (prevent)
    *prevent_default = true;
}

void TestCloseHandler::OnWindowClosed() {
  log_->push_back("closed:" + name_);
}

WindowEventRecorder::WindowEventRecorder(NativeWindow* window)
    : window_(window->GetWeakPtr()) {
  window->AddObserver(this);
}

WindowEventRecorder::~WindowEventRecorder() {
  if (window_)
    window_->RemoveObserver(this);
}

// Names are compared whole: an app command is ignored only when given with its prefix and command
// name.
std::vector<std::string> WindowEventRecorder::EventsWithout(
    const std::vector<std::string>& ignored) const {
  std::vector<std::string> events;
  for (const std::string& event : events_) {
    if (std::find(ignored.begin(), ignored.end(), event) == ignored.end())
      events.push_back(event);
  }
  return events;
}

// Leaves `prevent_default` alone, so recording does not keep the window open.
void WindowEventRecorder::WillCloseWindow(bool* prevent_default) {
  Record("close");
}
void WindowEventRecorder::OnWindowClosed() {
  Record("closed");
}
void WindowEventRecorder::OnWindowBlur() {
  Record("blur");
}
void WindowEventRecorder::OnWindowFocus() {
  Record("focus");
}
void WindowEventRecorder::OnWindowShow() {
  Record("show");
}
void WindowEventRecorder::OnWindowHide() {
  Record("hide");
}
void WindowEventRecorder::OnWindowMaximize() {
  Record("maximize");
}
void WindowEventRecorder::OnWindowUnmaximize() {
  Record("unmaximize");
}
void WindowEventRecorder::OnWindowMinimize() {
  Record("minimize");
}
void WindowEventRecorder::OnWindowRestore() {
  Record("restore");
}
void WindowEventRecorder::OnWindowResize() {
  Record("resize");
}
void WindowEventRecorder::OnWindowMove() {
  Record("move");
}
void WindowEventRecorder::OnWindowEnterFullScreen() {
  Record("enter-full-screen");
}
void WindowEventRecorder::OnWindowLeaveFullScreen() {
  Record("leave-full-screen");
}
void WindowEventRecorder::OnWindowAlwaysOnTopChanged() {
  Record("always-on-top-changed");
}
void WindowEventRecorder::OnExecuteAppCommand(const std::string& command_name) {
  events_.push_back("app-command:" + command_name);
}

}  // namespace kestrune::test

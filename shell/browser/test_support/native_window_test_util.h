#ifndef SHELL_BROWSER_TEST_SUPPORT_NATIVE_WINDOW_TEST_UTIL_H_
#define SHELL_BROWSER_TEST_SUPPORT_NATIVE_WINDOW_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "shell/browser/native_window.h"
#include "shell/browser/native_window_observer.h"
#include "v8.h"

namespace kestrune::test {

// A real window with every default, not shown (the window's options that
// show it are applied by InitFromOptions, which this does not run). GTK
// is started on the test display first.
std::unique_ptr<NativeWindow> CreateHiddenWindow(
    NativeWindow* parent = nullptr);

// A real window made from `options_script` (a JavaScript expression giving
// the options object, run in the isolate's current context), with
// InitFromOptions applied as the window's wrapper does.
std::unique_ptr<NativeWindow> CreateWindow(v8::Isolate* isolate,
                                           std::string_view options_script,
                                           NativeWindow* parent = nullptr);

// Plays a window's `close` handler and watches it close: appends
// "close:<name>" when the window is asked to close (then runs `on_close`
// and prevents when `prevent` is set) and "closed:<name>" when it closed.
class TestCloseHandler : public NativeWindowObserver {
 public:
  TestCloseHandler(NativeWindow* window,
                   std::string name,
                   std::vector<std::string>* log);
  ~TestCloseHandler() override;

  bool prevent = false;
  std::function<void()> on_close;

 private:
  // NativeWindowObserver:
  void WillCloseWindow(bool* prevent_default) override;
  void OnWindowClosed() override;

  // The window may go before the handler.
  base::WeakPtr<NativeWindow> window_;
  const std::string name_;
  std::vector<std::string>* const log_;
};

// Records the window's notifications by name ("show", "maximize",
// "enter-full-screen", "resize", ...), in order.
class WindowEventRecorder : public NativeWindowObserver {
 public:
  explicit WindowEventRecorder(NativeWindow* window);
  ~WindowEventRecorder() override;

  const std::vector<std::string>& events() const { return events_; }
  // The recorded events other than the ones named in `ignored`.
  std::vector<std::string> EventsWithout(
      const std::vector<std::string>& ignored) const;
  void Clear() { events_.clear(); }

 private:
  void Record(const char* name) { events_.push_back(name); }

  // NativeWindowObserver:
  void WillCloseWindow(bool* prevent_default) override;
  void OnWindowClosed() override;
  void OnWindowBlur() override;
  void OnWindowFocus() override;
  void OnWindowShow() override;
  void OnWindowHide() override;
  void OnWindowMaximize() override;
  void OnWindowUnmaximize() override;
  void OnWindowMinimize() override;
  void OnWindowRestore() override;
  void OnWindowResize() override;
  void OnWindowMove() override;
  void OnWindowEnterFullScreen() override;
  void OnWindowLeaveFullScreen() override;
  void OnWindowAlwaysOnTopChanged() override;
  void OnExecuteAppCommand(const std::string& command_name) override;

  base::WeakPtr<NativeWindow> window_;
  std::vector<std::string> events_;
};

}  // namespace kestrune::test

#endif  // SHELL_BROWSER_TEST_SUPPORT_NATIVE_WINDOW_TEST_UTIL_H_

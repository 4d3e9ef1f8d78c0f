#ifndef SHELL_BROWSER_TEST_SUPPORT_FAKE_NATIVE_WINDOW_H_
#define SHELL_BROWSER_TEST_SUPPORT_FAKE_NATIVE_WINDOW_H_

#include <functional>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "shell/browser/native_window.h"
#include "shell/browser/native_window_observer.h"

namespace kestrune {

// A window without a toolkit behind it. Close() asks the observers (which
// may prevent it, as a `close` handler would) and closes at once unless
// prevented or made unclosable; the object stays alive after closing.
class FakeNativeWindow : public NativeWindow {
 public:
  FakeNativeWindow();
  ~FakeNativeWindow() override;

  // An unclosable window refuses every Close() without asking anyone.
  void set_closable(bool closable) { closable_ = closable; }

  int close_calls() const { return close_calls_; }
  int close_immediately_calls() const { return close_immediately_calls_; }

  // NativeWindow:
  void Close() override;
  void CloseImmediately() override;

 private:
  bool closable_ = true;
  int close_calls_ = 0;
  int close_immediately_calls_ = 0;
};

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

}  // namespace kestrune

#endif  // SHELL_BROWSER_TEST_SUPPORT_FAKE_NATIVE_WINDOW_H_

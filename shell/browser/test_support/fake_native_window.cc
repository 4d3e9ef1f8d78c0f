/*
 * Runs a window's closing sequence without a real window: Close() asks the observers through the
 * base class's notifications and goes on to CloseImmediately() unless refused, while
 * TestCloseHandler writes what it is told to the caller's log.
 */
#include "shell/browser/test_support/fake_native_window.h"

#include <utility>

namespace kestrune {

FakeNativeWindow::FakeNativeWindow() = default;
FakeNativeWindow::~FakeNativeWindow() = default;

void FakeNativeWindow::Close() {
  // Counted ahead of the checks, so refused, prevented and repeated calls count as well.
  ++close_calls_;
  if (IsClosed())
    return;
  if (!closable_) {
    NotifyWindowCloseCancelled();
    return;
  }
  if (!NotifyWindowWillClose())
    return;
  CloseImmediately();
}

void FakeNativeWindow::CloseImmediately() {
  ++close_immediately_calls_;
  NotifyWindowClosed();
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
  log_->push_back("close:" + name_);
  if (on_close)
    on_close();
  if (prevent)
    *prevent_default = true;
}

void TestCloseHandler::OnWindowClosed() {
  log_->push_back("closed:" + name_);
}

}  // namespace kestrune

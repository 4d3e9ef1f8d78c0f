/*
 * Keeps one accessibility mode for the whole process, in an instance made on first use; flags
 * accumulate until DisableAccessibility clears them all.
 */
#include "base/no_destructor.h"
#include "content/public/browser/browser_accessibility_state.h"

namespace content {

namespace {

class BrowserAccessibilityStateImpl : public BrowserAccessibilityState {
 public:
  ui::AXMode GetAccessibilityMode() override { return mode_; }
  void OnScreenReaderDetected() override {
    AddAccessibilityModeFlags(ui::kAXModeComplete);
  }
  void DisableAccessibility() override { mode_ = ui::AXMode(); }
  void AddAccessibilityModeFlags(ui::AXMode mode) override {
    // Combined, not assigned, so a narrower request cannot switch off flags set earlier.
    mode_ = mode_ | mode;
  }

 private:
  ui::AXMode mode_;
};

}  // namespace

// static
BrowserAccessibilityState* BrowserAccessibilityState::GetInstance() {
  static base::NoDestructor<BrowserAccessibilityStateImpl> instance;
  return instance.get();
}

}  // namespace content

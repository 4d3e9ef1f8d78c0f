#ifndef CONTENT_PUBLIC_BROWSER_BROWSER_ACCESSIBILITY_STATE_H_
#define CONTENT_PUBLIC_BROWSER_BROWSER_ACCESSIBILITY_STATE_H_

#include "ui/accessibility/ax_mode.h"

namespace content {

// The process's accessibility mode, which pages follow. Nothing here
// detects assistive technology by itself; the application switches it.
// UI thread.
class BrowserAccessibilityState {
 public:
  static BrowserAccessibilityState* GetInstance();

  virtual ui::AXMode GetAccessibilityMode() = 0;
  // What detecting a screen reader does: the complete mode is added.
  virtual void OnScreenReaderDetected() = 0;
  // Everything off.
  virtual void DisableAccessibility() = 0;
  virtual void AddAccessibilityModeFlags(ui::AXMode mode) = 0;

 protected:
  virtual ~BrowserAccessibilityState() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_BROWSER_ACCESSIBILITY_STATE_H_

#ifndef SHELL_BROWSER_KESTRUNE_NAVIGATION_THROTTLE_H_
#define SHELL_BROWSER_KESTRUNE_NAVIGATION_THROTTLE_H_

#include "content/public/browser/navigation_throttle.h"

namespace kestrune {

// Lets the main script veto a navigation before its request goes out
// ("will-frame-navigate", "will-navigate") and before each redirect is
// followed ("will-redirect").
class KestruneNavigationThrottle : public content::NavigationThrottle {
 public:
  explicit KestruneNavigationThrottle(content::NavigationHandle* handle);
  ~KestruneNavigationThrottle() override;

  ThrottleAction WillStartRequest() override;
  ThrottleAction WillRedirectRequest() override;
  const char* GetNameForLogging() override;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_NAVIGATION_THROTTLE_H_

#ifndef SHELL_BROWSER_KESTRUNE_NAVIGATION_THROTTLE_H_
#define SHELL_BROWSER_KESTRUNE_NAVIGATION_THROTTLE_H_

#include "content/public/browser/navigation_throttle.h"

namespace kestrune {

// Lets the main script veto navigations: "will-frame-navigate" (and for a
// main frame "will-navigate") before a page's own navigation starts,
// "will-redirect" before any redirect is followed. A handler that calls
// preventDefault() cancels the navigation.
class KestruneNavigationThrottle : public content::NavigationThrottle {
 public:
  explicit KestruneNavigationThrottle(content::NavigationHandle* handle);
  ~KestruneNavigationThrottle() override;

  // content::NavigationThrottle:
  ThrottleAction WillStartRequest() override;
  ThrottleAction WillRedirectRequest() override;
  const char* GetNameForLogging() override;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_NAVIGATION_THROTTLE_H_

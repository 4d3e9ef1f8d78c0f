#ifndef SHELL_BROWSER_KESTRUNE_NAVIGATION_THROTTLE_H_
#define SHELL_BROWSER_KESTRUNE_NAVIGATION_THROTTLE_H_

#include "base/memory/weak_ptr.h"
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

 private:
  // A listener may end the navigation (close the page, load another URL),
  // and this throttle with it.
  base::WeakPtrFactory<KestruneNavigationThrottle> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_NAVIGATION_THROTTLE_H_

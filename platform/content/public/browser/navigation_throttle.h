#ifndef CONTENT_PUBLIC_BROWSER_NAVIGATION_THROTTLE_H_
#define CONTENT_PUBLIC_BROWSER_NAVIGATION_THROTTLE_H_

namespace content {

class NavigationHandle;

// Asked before a navigation's request starts and before each redirect is
// followed; may cancel the navigation (it then ends with ERR_ABORTED).
// Owned by the navigation, which outlives it.
class NavigationThrottle {
 public:
  enum ThrottleAction { PROCEED = 0, DEFER = 1, CANCEL = 2 };

  explicit NavigationThrottle(NavigationHandle* handle) : handle_(handle) {}
  NavigationThrottle(const NavigationThrottle&) = delete;
  NavigationThrottle& operator=(const NavigationThrottle&) = delete;
  virtual ~NavigationThrottle() = default;

  // DEFER is not supported here: it counts as PROCEED.
  virtual ThrottleAction WillStartRequest() { return PROCEED; }
  virtual ThrottleAction WillRedirectRequest() { return PROCEED; }
  virtual const char* GetNameForLogging() = 0;

  NavigationHandle* navigation_handle() const { return handle_; }

 private:
  NavigationHandle* const handle_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_NAVIGATION_THROTTLE_H_

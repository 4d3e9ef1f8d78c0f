#ifndef CONTENT_PUBLIC_BROWSER_NAVIGATION_THROTTLE_H_
#define CONTENT_PUBLIC_BROWSER_NAVIGATION_THROTTLE_H_

namespace content {

class NavigationHandle;

// Asked at the checkpoints of one navigation whether it may go on. The
// embedder's browser client makes them, one list per navigation; the
// first that cancels ends the navigation as aborted.
class NavigationThrottle {
 public:
  enum ThrottleAction {
    PROCEED = 0,
    CANCEL = 2,
  };

  explicit NavigationThrottle(NavigationHandle* navigation_handle)
      : navigation_handle_(navigation_handle) {}
  NavigationThrottle(const NavigationThrottle&) = delete;
  NavigationThrottle& operator=(const NavigationThrottle&) = delete;
  virtual ~NavigationThrottle() = default;

  // Before the request of the document goes out.
  virtual ThrottleAction WillStartRequest() { return PROCEED; }
  // Before a redirect is followed; the handle's URL is already the new one.
  virtual ThrottleAction WillRedirectRequest() { return PROCEED; }
  // Before the response's document is committed.
  virtual ThrottleAction WillProcessResponse() { return PROCEED; }
  // Before a document that needs no loader (about:blank) is committed.
  virtual ThrottleAction WillCommitWithoutUrlLoader() { return PROCEED; }
  virtual const char* GetNameForLogging() = 0;

  NavigationHandle* navigation_handle() const { return navigation_handle_; }

 private:
  NavigationHandle* const navigation_handle_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_NAVIGATION_THROTTLE_H_

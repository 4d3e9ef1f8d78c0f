#ifndef CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_OBSERVER_H_
#define CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_OBSERVER_H_

#include "base/observer_list_types.h"

namespace content {

class WebContents;

// Watches one page; stops watching by itself when the page goes.
class WebContentsObserver : public base::CheckedObserver {
 public:
  WebContentsObserver(const WebContentsObserver&) = delete;
  WebContentsObserver& operator=(const WebContentsObserver&) = delete;

  // The page is being destroyed; web_contents() is still valid here and
  // null afterwards.
  virtual void WebContentsDestroyed() {}

  WebContents* web_contents() const { return web_contents_; }

 protected:
  explicit WebContentsObserver(WebContents* web_contents);
  ~WebContentsObserver() override;

  // Starts watching `web_contents` (may be null) instead.
  void Observe(WebContents* web_contents);

 private:
  friend class WebContents;

  void ResetWebContents();

  WebContents* web_contents_ = nullptr;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_OBSERVER_H_

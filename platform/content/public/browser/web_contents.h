#ifndef CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_H_
#define CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_H_

#include <memory>

#include "base/observer_list.h"

namespace content {

class WebContentsObserver;

// One page: its frames, its navigation and its renderer.
//
// Until pages exist here this is only the identity that the framework's
// wrappers and observers attach to; it loads and shows nothing.
class WebContents {
 public:
  static std::unique_ptr<WebContents> Create();

  WebContents(const WebContents&) = delete;
  WebContents& operator=(const WebContents&) = delete;
  // Tells the observers (WebContentsDestroyed) first.
  virtual ~WebContents();

 private:
  friend class WebContentsObserver;

  WebContents();

  base::ObserverList<WebContentsObserver> observers_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_H_

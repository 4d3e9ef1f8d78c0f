#ifndef CONTENT_PUBLIC_BROWSER_NAVIGATION_HANDLE_H_
#define CONTENT_PUBLIC_BROWSER_NAVIGATION_HANDLE_H_

#include <stdint.h>

#include <optional>

#include "content/public/browser/global_routing_id.h"
#include "url/gurl.h"

namespace content {

class RenderFrameHost;
class WebContents;

// One navigation of one frame, from its start to its finish (observers see
// it in DidStartNavigation and DidFinishNavigation).
class NavigationHandle {
 public:
  virtual ~NavigationHandle() = default;

  // Unique within the browser, from 1.
  virtual int64_t GetNavigationId() const = 0;
  virtual const GURL& GetURL() const = 0;
  virtual int GetFrameTreeNodeId() const = 0;
  virtual bool IsInMainFrame() const = 0;
  virtual bool IsInPrimaryMainFrame() const = 0;
  // A move inside the current document (a fragment, the history API).
  virtual bool IsSameDocument() const = 0;
  // Asked for by the page (a link, a location change), not the browser.
  virtual bool IsRendererInitiated() const = 0;
  virtual bool HasCommitted() const = 0;
  // Finished without a new document: 0 when it committed.
  virtual int GetNetErrorCode() const = 0;
  // Where it committed; null before it did (or when it did not).
  virtual RenderFrameHost* GetRenderFrameHost() const = 0;
  virtual WebContents* GetWebContents() const = 0;
  // The frame whose document asked for it; none for the browser's own.
  virtual std::optional<GlobalRenderFrameHostId> GetInitiatorFrameId()
      const = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_NAVIGATION_HANDLE_H_

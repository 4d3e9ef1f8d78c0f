#ifndef CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_OBSERVER_H_
#define CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_OBSERVER_H_

#include <string>
#include <vector>

#include "base/observer_list_types.h"
#include "base/process/kill.h"
#include "content/public/browser/navigation_details.h"
#include "content/public/common/web_cursor.h"
#include "ui/gfx/geometry/size.h"
#include "url/gurl.h"

namespace content {

class NavigationEntry;
class NavigationHandle;
class RenderFrameHost;
class RenderProcessHost;
class WebContents;

// Watches one page; stops watching by itself when the page goes. All calls
// come on the UI thread, synchronously inside the event that causes them.
class WebContentsObserver : public base::CheckedObserver {
 public:
  WebContentsObserver(const WebContentsObserver&) = delete;
  WebContentsObserver& operator=(const WebContentsObserver&) = delete;

  // A frame's renderer end was made, or went (the frame left the page, or
  // its process ended).
  virtual void RenderFrameCreated(RenderFrameHost* render_frame_host) {}
  virtual void RenderFrameDeleted(RenderFrameHost* render_frame_host) {}
  // A frame's place in the page is shown by another host now (a cross-site
  // navigation moved it to another process); `old_host` goes right after.
  virtual void RenderFrameHostChanged(RenderFrameHost* old_host,
                                      RenderFrameHost* new_host) {}
  // A frame left the page for good (its host went just before).
  virtual void FrameDeleted(int frame_tree_node_id) {}

  // The process of the page's main frame ended; RenderProcessGone is told
  // too, for every process of the page that ended.
  virtual void PrimaryMainFrameRenderProcessGone(
      base::TerminationStatus status) {}
  virtual void RenderProcessGone(RenderProcessHost* host,
                                 base::TerminationStatus status) {}
  virtual void OnRendererUnresponsive(RenderProcessHost* host) {}
  // A close was asked for and the page's before-unload handling kept it.
  virtual void BeforeUnloadDialogCancelled() {}
  virtual void OnRendererResponsive(RenderProcessHost* host) {}

  virtual void DidStartNavigation(NavigationHandle* navigation_handle) {}
  // A redirect is being followed; the handle has the new URL.
  virtual void DidRedirectNavigation(NavigationHandle* navigation_handle) {}
  // Every navigation that started ends here, committed or not.
  virtual void DidFinishNavigation(NavigationHandle* navigation_handle) {}
  // The page began or stopped loading anything.
  virtual void DidStartLoading() {}
  virtual void DidStopLoading() {}

  // A frame's document was parsed (DOMContentLoaded) or has loaded (its load
  // event fired).
  virtual void DOMContentLoaded(RenderFrameHost* render_frame_host) {}
  virtual void DidFinishLoad(RenderFrameHost* render_frame_host,
                             const GURL& validated_url) {}
  virtual void DocumentOnLoadCompletedInPrimaryMainFrame() {}
  // A navigation of a frame failed: no new document.
  virtual void DidFailLoad(RenderFrameHost* render_frame_host,
                           const GURL& validated_url,
                           int error_code) {}

  // The title of the page changed (`entry` is the committed entry).
  virtual void TitleWasSet(NavigationEntry* entry) {}
  // The page's theme colour changed (WebContents::GetThemeColor).
  virtual void DidChangeThemeColor() {}
  // The icons a main frame's document names (valid URLs, in its order).
  virtual void DidUpdateFaviconURL(RenderFrameHost* render_frame_host,
                                   const std::vector<GURL>& candidates) {}
  virtual void OnDidAddMessageToConsole(RenderFrameHost* source_frame,
                                        int level,
                                        const std::u16string& message,
                                        int line_number,
                                        const std::u16string& source_id) {}

  // A navigation of the main frame committed its history entry.
  virtual void NavigationEntryCommitted(
      const LoadCommittedDetails& load_details) {}
  // The page's view got or lost the keyboard focus.
  virtual void OnWebContentsFocused() {}
  virtual void OnWebContentsLostFocus() {}
  // The cursor the page asks for over itself changed.
  virtual void DidChangeCursor(const WebCursor& cursor) {}
  // With preferred-size mode on (WebContents::EnablePreferredSizeMode),
  // the main frame's document wants another size.
  virtual void PreferredSizeChanged(const gfx::Size& pref_size) {}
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
  friend class WebContentsImpl;

  void ResetWebContents();

  WebContents* web_contents_ = nullptr;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_OBSERVER_H_

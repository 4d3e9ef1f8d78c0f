#ifndef CONTENT_BROWSER_WEB_CONTENTS_WEB_CONTENTS_IMPL_H_
#define CONTENT_BROWSER_WEB_CONTENTS_WEB_CONTENTS_IMPL_H_

#include <memory>
#include <optional>
#include <string>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "content/common/frame.mojom.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "content/browser/renderer_host/navigation_controller_impl.h"
#include "content/browser/renderer_host/navigation_request.h"
#include "content/public/browser/child_process_handle.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/navigation_details.h"
#include "content/public/browser/media_stream_request.h"
#include "content/public/browser/web_contents.h"
#include "content/public/common/web_cursor.h"
#include "ui/gfx/geometry/rect.h"

namespace content {

class FrameTreeNode;
class NavigationRequest;
class PageView;
class RenderFrameHostImpl;
class RenderProcessHostImpl;

class WebContentsImpl : public WebContents {
 public:
  explicit WebContentsImpl(const CreateParams& params);
  WebContentsImpl(const WebContentsImpl&) = delete;
  WebContentsImpl& operator=(const WebContentsImpl&) = delete;
  ~WebContentsImpl() override;

  FrameTreeNode* root() const { return root_.get(); }
  NavigationControllerImpl& controller() { return controller_; }
  base::WeakPtr<WebContentsImpl> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

  // Starts a navigation of a frame of this page.
  void Navigate(FrameTreeNode* node, NavigationRequest::Params params);
  // A move within the document `node` shows; the navigation under way in
  // the node, if any, goes on.
  void NavigateWithinDocument(FrameTreeNode* node,
                              NavigationRequest::Params params);

  // From the frames, requests and processes of the page, for the observers.
  void RenderFrameCreated(RenderFrameHostImpl* frame);
  void RenderFrameDeleted(RenderFrameHostImpl* frame);
  void RenderFrameHostChanged(RenderFrameHostImpl* old_host,
                              RenderFrameHostImpl* new_host);
  void FrameDeleted(int frame_tree_node_id);
  void DidStartNavigation(NavigationRequest* request);
  void DidRedirectNavigation(NavigationRequest* request);
  void DidFinishNavigation(NavigationRequest* request);
  void DidFailLoad(RenderFrameHostImpl* frame, const GURL& url, int net_error);
  void DOMContentLoaded(RenderFrameHostImpl* frame);
  void DidFinishLoad(RenderFrameHostImpl* frame, const GURL& url);
  void TitleChanged(RenderFrameHostImpl* frame, const std::u16string& title);
  // The page's script closed its window.
  void RequestClose(RenderFrameHostImpl* frame);
  void DidAddMessageToConsole(RenderFrameHostImpl* frame,
                              int level,
                              const std::u16string& message,
                              int line_number,
                              const std::u16string& source_id);
  void RenderProcessGone(RenderProcessHostImpl* process,
                         const ChildProcessTerminationInfo& termination);
  void RendererUnresponsive(RenderProcessHostImpl* process,
                            base::RepeatingClosure hang_monitor_restarter);
  void RendererResponsive(RenderProcessHostImpl* process);
  // Window opening (web_contents_impl_window_open.cc). A page names the
  // windows it reaches (the ones it opened, its opener) by their window
  // ids; the browser checks every use against that relation.
  int window_id() const { return window_id_; }
  static WebContentsImpl* FromWindowId(int window_id);
  // `opener`'s request; the answer as mojom::FrameHost::CreateNewWindow's.
  int CreateNewWindow(RenderFrameHostImpl* opener,
                      const mojom::CreateNewWindowParams& params);
  void PostMessageToWindow(RenderFrameHostImpl* sender,
                           int window_id,
                           std::vector<uint8_t> data,
                           const std::string& target_origin);
  void CloseWindow(RenderFrameHostImpl* sender, int window_id);
  void FocusWindow(RenderFrameHostImpl* sender, int window_id);
  void NavigateWindow(RenderFrameHostImpl* sender,
                      int window_id,
                      const std::string& url);
  void OpenURL(RenderFrameHostImpl* sender,
               const std::string& url,
               int disposition);
  // What a new main frame of this page is told of its opener and name.
  int opener_window_id() const;
  const std::string& opened_name() const { return opened_name_; }
  // The most windows one page keeps open at once: a page that opens more
  // gets null (a loop of window.open must not flood the desktop).
  static constexpr size_t kMaxOpenedWindows = 25;

  // Shows the page at the zoom level its zoom map gives it now.
  void UpdateZoom();
  // Whether anything loads changed: tells DidStartLoading / DidStopLoading.
  void UpdateLoadingState();

  // WebContents:
  BrowserContext* GetBrowserContext() override;
  void SetUserAgentOverride(const std::string& user_agent) override {
    user_agent_override_ = user_agent;
  }
  std::string GetUserAgentOverride() override { return user_agent_override_; }
  RenderFrameHost* GetOpener() override;
  // save_package.cc
  bool SavePage(const base::FilePath& main_file,
                const base::FilePath& dir_path,
                SavePageType save_type) override;
  RenderFrameHost* GetPrimaryMainFrame() override;
  // web_contents_impl_page_ops.cc:
  void Find(int request_id,
            const std::u16string& search_text,
            const FindOptions& options,
            bool skip_delay) override;
  void StopFinding(StopFindAction action) override;
  void ExecuteEditCommand(const std::string& command,
                          const std::u16string& value) override;
  std::optional<uint32_t> GetThemeColor() override { return theme_color_; }
  // What the primary main frame's document names: theme colour, icons.
  void UpdatePageFacts(RenderFrameHostImpl* frame,
                       std::optional<uint32_t> theme_color,
                       const std::vector<GURL>& favicons);
  std::optional<uint32_t> theme_color_;
  // web_contents_impl_page_events.cc: full screen, the cursor, the
  // preferred size and bounds the page asks for, and the user's input
  // that lets it ask.
  void NotifyUserActivation() override;
  // Whether the user pressed a button or key in the page (or a caller
  // vouched for one) a short while ago.
  bool HasRecentUserActivation() const;
  void EnterFullscreen(RenderFrameHostImpl* frame,
                       base::OnceCallback<void(bool granted)> done);
  void ExitFullscreenFromPage();
  void ExitFullscreen() override;
  // web_contents_impl_media.cc: a frame's capture requests and its list
  // of devices.
  void RequestMediaStream(RenderFrameHostImpl* frame,
                          MediaStreamRequest request,
                          MediaResponseCallback callback);
  void EnumerateMediaDevices(
      RenderFrameHostImpl* frame,
      base::OnceCallback<void(std::vector<blink::mojom::MediaStreamDevice>)>
          callback);
  // window.moveTo/moveBy/resizeTo/resizeBy of the main frame: the bounds
  // it asks for, from its window's, to the delegate.
  void RequestWindowRect(RenderFrameHostImpl* frame, int kind, int x, int y);
  // web_contents_impl_pointer_lock.cc:
  void RequestPointerLock(RenderFrameHostImpl* frame,
                          bool user_gesture,
                          base::OnceCallback<void(int32_t)> done);
  void ExitPointerLockFromPage(RenderFrameHostImpl* frame);
  void GotResponseToLockMouseRequest(blink::PointerLockResult result) override;
  bool HasMouseLock() override;
  void UnlockMouse() override;
  // The lock ended (the page view already let the pointer go): the page
  // and the delegate hear of it.
  void PointerLockEnded(bool by_page);
  base::OnceCallback<void(int32_t)> pending_pointer_lock_;
  GlobalRenderFrameHostId pointer_lock_frame_;
  bool pointer_unlocked_by_page_ = false;
  // Whether the page view has the keyboard focus (a new main frame is told).
  bool page_focused_ = false;
  void CursorChanged(RenderFrameHostImpl* frame, const WebCursor& cursor);
  void PreferredSizeChanged(RenderFrameHostImpl* frame, const gfx::Size& size);
  base::TimeTicks last_user_activation_;
  void NavigationEntryCommitted(const LoadCommittedDetails& details);
  void ForEachRenderFrameHost(
      const std::function<void(RenderFrameHost*)>& on_frame) override;
  NavigationController& GetController() override;
  views::View* GetPageView() override;
  RenderWidgetHostView* GetRenderWidgetHostView() override;
  WebContentsDelegate* GetDelegate() override;
  void SetDelegate(WebContentsDelegate* delegate) override;
  const GURL& GetLastCommittedURL() override;
  const GURL& GetVisibleURL() override;
  const std::u16string& GetTitle() override;
  bool IsLoading() override;
  bool ShouldShowLoadingUI() override;
  bool IsWaitingForResponse() override;
  void Stop() override;
  bool IsCrashed() override;
  base::TerminationStatus GetCrashedStatus() override;
  const blink::web_pref::WebPreferences& GetOrCreateWebPreferences() override;
  void OnWebPreferencesChanged() override;
  Visibility GetVisibility() override;
  void WasShown() override;
  void WasHidden() override;
  void WasOccluded() override;
  bool IsBeingDestroyed() override;
  bool NeedToFireBeforeUnloadOrUnloadEvents() override;
  void DispatchBeforeUnload(bool auto_cancel) override;
  void ClosePage() override;
  // web_contents_impl_inner.cc:
  bool AttachInnerWebContents(WebContents* inner,
                              RenderFrameHost* outer_frame) override;
  WebContents* GetOuterWebContents() override;
  void DetachFromOuterWebContents() override;
  std::vector<WebContents*> GetInnerWebContents() override;
  void EnablePreferredSizeMode() override;
  // A sub-frame's renderer told where its element is now: an inner page
  // shown there follows it.
  void EmbeddedRectChanged(RenderFrameHostImpl* frame);

 protected:
  void AddObserver(WebContentsObserver* observer) override;
  void RemoveObserver(WebContentsObserver* observer) override;

 private:
  bool ComputeIsLoading();
  void BeforeUnloadAnswered(bool auto_cancel, bool proceed);
  void BeforeUnloadDecided(bool proceed);
  // Puts the page view on the primary main frame's renderer, once that
  // frame is live and when it changed.
  void ConnectPageView();
  // Tells the main frame's renderers when the page's hidden state changes.
  void UpdateVisibility(Visibility visibility);

  // The windows this page opened (or the page that opened it) reachable
  // from `sender`'s page under `window_id`; null for any other id.
  WebContentsImpl* ReachableWindow(RenderFrameHostImpl* sender, int window_id);
  // Tells the pages related to this one that it is going.
  void NotifyRelatedWindowsOfClose();

  const int window_id_;
  // The page that opened this one and the frame whose script did (none
  // with noopener); the windows this page opened, live or gone.
  base::WeakPtr<WebContentsImpl> opener_;
  GlobalRenderFrameHostId opener_frame_;
  std::vector<base::WeakPtr<WebContentsImpl>> opened_;
  // The name it was opened under (window.name of its main frame).
  std::string opened_name_;
  std::string user_agent_override_;

  base::ObserverList<WebContentsObserver> observers_;
  WebContentsDelegate* delegate_ = nullptr;
  NavigationControllerImpl controller_{this};
  std::unique_ptr<FrameTreeNode> root_;
  std::unique_ptr<PageView> page_view_;
  // The frame whose renderer the page view shows.
  GlobalRenderFrameHostId page_view_frame_;
  std::optional<blink::web_pref::WebPreferences> web_preferences_;
  std::u16string title_;
  bool is_loading_ = false;
  bool crashed_ = false;
  base::TerminationStatus crashed_status_ =
      base::TERMINATION_STATUS_STILL_RUNNING;
  BrowserContext* const browser_context_;
  bool being_destroyed_ = false;
  // The page closed itself once: later requests change nothing.
  bool closed_by_page_ = false;
  Visibility visibility_ = Visibility::VISIBLE;

  // Inner pages (web_contents_impl_inner.cc).
  struct InnerPage {
    base::WeakPtr<WebContentsImpl> page;
    int frame_tree_node_id;
  };
  void PlaceInnerPage(const InnerPage& inner);
  // An inner page took the keyboard: the outer page's frame that shows it
  // focuses its element.
  void TellOuterPageOfFocus();
  void PlaceInnerPages();
  // Detaches the inner pages shown at `frame_tree_node_id` (-1: all).
  void DetachInnerPagesAt(int frame_tree_node_id);
  std::vector<InnerPage> inner_pages_;
  base::WeakPtr<WebContentsImpl> outer_page_;

  base::WeakPtrFactory<WebContentsImpl> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_WEB_CONTENTS_WEB_CONTENTS_IMPL_H_

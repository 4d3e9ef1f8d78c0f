#ifndef CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_H_
#define CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/process/kill.h"
#include "base/supports_user_data.h"
#include "blink/public/common/input/pointer_lock_result.h"
#include "content/public/browser/visibility.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace blink::web_pref {
struct WebPreferences;
}

namespace views {
class View;
}

namespace content {

class BrowserContext;
class NavigationController;
class RenderFrameHost;
class RenderProcessHost;
class RenderWidgetHostView;
class WebContentsDelegate;
class WebContentsObserver;

// One page: its frames, their renderer process, its navigations and
// history. The main frame's document runs in one renderer process; a
// navigation of the main frame to another site moves the page to a new
// process, while same-site navigations and sub-frames stay in it. UI thread
// only. Other layers attach their per-page records as user data (see
// WebContentsUserData); they are destroyed with the page.
class WebContents : public base::SupportsUserData {
 public:
  struct CreateParams {
    CreateParams();
    CreateParams(const CreateParams&);
    CreateParams& operator=(const CreateParams&);
    ~CreateParams();

    // The page starts hidden (for a window not shown yet).
    bool initially_hidden = false;
    // The partition the page belongs to (outlives the page); null for a
    // page of no context, whose zoom stays in memory.
    BrowserContext* browser_context = nullptr;
  };

  // A page with an empty main frame; its renderer starts with its first
  // navigation.
  static std::unique_ptr<WebContents> Create(
      const CreateParams& params = CreateParams());
  // The page of a frame; null for none.
  static WebContents* FromRenderFrameHost(RenderFrameHost* frame);
  static WebContents* FromFrameTreeNodeId(int frame_tree_node_id);
  // Every live page, in the order they were made.
  static std::vector<WebContents*> GetAllWebContents();

  WebContents(const WebContents&) = delete;
  WebContents& operator=(const WebContents&) = delete;
  // Tells the observers (WebContentsDestroyed) first.
  virtual ~WebContents() = default;

  // How SavePage writes the page.
  enum SavePageType {
    SAVE_PAGE_TYPE_AS_ONLY_HTML = 0,
    SAVE_PAGE_TYPE_AS_COMPLETE_HTML = 1,
    SAVE_PAGE_TYPE_AS_MHTML = 2,
  };

  // As made with; never changes.
  virtual BrowserContext* GetBrowserContext() = 0;
  // The user agent of the page's loads and of its documents' navigator
  // from the next navigation on; empty: the browser's own.
  virtual void SetUserAgentOverride(const std::string& user_agent) {}
  virtual std::string GetUserAgentOverride() { return std::string(); }
  // The frame whose script opened this page, while it lives; null for a
  // page no page opened, one opened with noopener, or an opener gone.
  virtual RenderFrameHost* GetOpener() = 0;
  // Saves the page's document to `main_file` (its files into `dir_path`
  // for the complete form) as a download of the page's context, made
  // before this returns; false when no save could start.
  virtual bool SavePage(const base::FilePath& main_file,
                        const base::FilePath& dir_path,
                        SavePageType save_type) = 0;
  virtual RenderFrameHost* GetPrimaryMainFrame() = 0;
  // Every frame of the page, the main frame first, in tree order.
  virtual void ForEachRenderFrameHost(
      const std::function<void(RenderFrameHost*)>& on_frame) = 0;
  virtual NavigationController& GetController() = 0;
  // The view that shows the page in a window (owned by the page; add it
  // to a widget's view tree to show it): it draws what the main frame's
  // renderer paints and passes it the mouse and the keyboard.
  virtual views::View* GetPageView() = 0;
  // The same view as the surface of the page's pixels and input, for
  // those who use them without a window.
  virtual RenderWidgetHostView* GetRenderWidgetHostView() { return nullptr; }

  // Guest pages: `inner` shows in this page at the place of the element of
  // `outer_frame` (a sub-frame of this page), over what this page paints
  // there; the mouse over it and the keyboard while it has the focus go to
  // it. The caller keeps owning `inner`; it leaves this page when either
  // page or the frame goes, or on DetachFromOuterWebContents(). False when
  // the frame is no sub-frame of this page or `inner` is this page or holds
  // it.
  virtual bool AttachInnerWebContents(WebContents* inner,
                                      RenderFrameHost* outer_frame) = 0;
  // The page this one is attached in, or null.
  virtual WebContents* GetOuterWebContents() = 0;
  virtual void DetachFromOuterWebContents() = 0;
  // The pages attached in this one, in the order they were attached.
  virtual std::vector<WebContents*> GetInnerWebContents() = 0;

  virtual WebContentsDelegate* GetDelegate() = 0;
  virtual void SetDelegate(WebContentsDelegate* delegate) = 0;

  virtual const GURL& GetLastCommittedURL() = 0;
  virtual const GURL& GetVisibleURL() = 0;
  // The title for display: the document's, else the URL.
  virtual const std::u16string& GetTitle() = 0;
  virtual bool IsLoading() = 0;
  // A main-frame navigation to another document is under way.
  virtual bool ShouldShowLoadingUI() = 0;
  virtual bool IsWaitingForResponse() = 0;
  // Stops every navigation under way.
  virtual void Stop() = 0;

  // The main frame's process ended and no document replaced it.
  virtual bool IsCrashed() = 0;
  virtual base::TerminationStatus GetCrashedStatus() = 0;

  // The preferences the page's frames get (the platform's defaults with the
  // embedder's overrides, see ContentBrowserClient::OverrideWebkitPrefs);
  // recomputed by OnWebPreferencesChanged() for frames made afterwards.
  virtual const blink::web_pref::WebPreferences& GetOrCreateWebPreferences() = 0;
  virtual void OnWebPreferencesChanged() = 0;

  // Whether the page can be seen; its documents' visibilityState follows.
  virtual Visibility GetVisibility() = 0;
  virtual void WasShown() = 0;
  virtual void WasHidden() = 0;
  virtual void WasOccluded() = 0;

  // Whether the page is being destroyed.
  virtual bool IsBeingDestroyed() = 0;

  // Closing with the page's consent. The browser cannot tell whether a
  // document has beforeunload handlers without asking its renderer, so
  // every page with a live main frame needs asking.
  virtual bool NeedToFireBeforeUnloadOrUnloadEvents() = 0;
  // Asks the page's handlers; the delegate hears the answer
  // (BeforeUnloadFired) and, when the page may go, gets CloseContents.
  // A page that asks to stay is left to the delegate's before-unload
  // dialog (RunBeforeUnloadDialog); without auto-cancel only that dialog
  // may let it go.
  virtual void DispatchBeforeUnload(bool auto_cancel) = 0;
  // Closes the page without asking it: the delegate gets CloseContents.
  virtual void ClosePage() = 0;

  // What the page lets those who capture it learn of it (its origin, a
  // handle text), and whom.
  struct CaptureHandleConfig {
    CaptureHandleConfig();
    CaptureHandleConfig(const CaptureHandleConfig&);
    CaptureHandleConfig& operator=(const CaptureHandleConfig&);
    ~CaptureHandleConfig();

    bool expose_origin = false;
    std::u16string capture_handle;
    bool all_origins_permitted = false;
    std::vector<url::Origin> permitted_origins;
  };
  const CaptureHandleConfig& GetCaptureHandleConfig() const {
    return capture_handle_config_;
  }
  void SetCaptureHandleConfig(const CaptureHandleConfig& config) {
    capture_handle_config_ = config;
  }

  // Finding text in the page for the user; the delegate's FindReply
  // answers for `request_id`.
  struct FindOptions {
    bool forward = true;
    bool match_case = false;
    bool new_session = true;
  };
  virtual void Find(int request_id,
                    const std::u16string& search_text,
                    const FindOptions& options,
                    bool skip_delay) = 0;
  enum class StopFindAction {
    kClearSelection,
    kKeepSelection,
    kActivateSelection,
  };
  virtual void StopFinding(StopFindAction action) = 0;
  // An editing command on what has the focus in the page ("undo", "redo",
  // "cut", "copy", "paste", "pasteAndMatchStyle", "delete", "selectAll",
  // "unselect", "replace", "replaceMisspelling", "insertText",
  // "scrollToTop", "scrollToBottom", "centerSelection").
  virtual void ExecuteEditCommand(const std::string& command,
                                  const std::u16string& value) = 0;
  // The theme colour the page names (ARGB), if any.
  virtual std::optional<uint32_t> GetThemeColor() = 0;
  // The page's full screen ended (Escape, its window left full screen):
  // every frame of it is told.
  virtual void ExitFullscreen() = 0;
  // The delegate's answer to RequestToLockMouse: kSuccess locks the
  // pointer for the page (when its window can grab it), anything else
  // fails the page's request with that result.
  virtual void GotResponseToLockMouseRequest(blink::PointerLockResult result) = 0;
  // Whether the page has the pointer locked now; UnlockMouse takes it
  // back (the user's Escape).
  virtual bool HasMouseLock() = 0;
  virtual void UnlockMouse() = 0;
  // The user (or a caller who vouches for one) acted on the page: for a
  // short while it may ask for what needs the user's asking.
  virtual void NotifyUserActivation() = 0;
  // The main frame reports its document's preferred size from now on
  // (WebContentsObserver::PreferredSizeChanged, the delegate's
  // UpdatePreferredSize).
  virtual void EnablePreferredSizeMode() = 0;
  void Undo() { ExecuteEditCommand("undo", {}); }
  void Redo() { ExecuteEditCommand("redo", {}); }
  void Cut() { ExecuteEditCommand("cut", {}); }
  void Copy() { ExecuteEditCommand("copy", {}); }
  void Paste() { ExecuteEditCommand("paste", {}); }
  void PasteAndMatchStyle() { ExecuteEditCommand("pasteAndMatchStyle", {}); }
  void Delete() { ExecuteEditCommand("delete", {}); }
  void SelectAll() { ExecuteEditCommand("selectAll", {}); }
  void CollapseSelection() { ExecuteEditCommand("unselect", {}); }
  void Replace(const std::u16string& text) { ExecuteEditCommand("replace", text); }
  void ReplaceMisspelling(const std::u16string& text) {
    ExecuteEditCommand("replaceMisspelling", text);
  }

 protected:
  friend class WebContentsObserver;

  WebContents() = default;

  virtual void AddObserver(WebContentsObserver* observer) = 0;
  virtual void RemoveObserver(WebContentsObserver* observer) = 0;

 private:
  CaptureHandleConfig capture_handle_config_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_H_

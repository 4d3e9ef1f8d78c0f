#ifndef CONTENT_BROWSER_RENDERER_HOST_NAVIGATION_CONTROLLER_IMPL_H_
#define CONTENT_BROWSER_RENDERER_HOST_NAVIGATION_CONTROLLER_IMPL_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/navigation_entry.h"

namespace content {

class NavigationRequest;
class WebContentsImpl;

class NavigationEntryImpl : public NavigationEntry {
 public:
  explicit NavigationEntryImpl(const GURL& url);
  ~NavigationEntryImpl() override;

  void set_url(const GURL& url) { url_ = url; }
  void set_title(const std::u16string& title) { title_ = title; }
  // Entries with the same id belong to one document (moves within it made
  // them); a new document gets a new id.
  int document_id() const { return document_id_; }
  void set_document_id(int id) { document_id_ = id; }

  // NavigationEntry:
  int GetUniqueID() const override;
  const GURL& GetURL() const override;
  const std::u16string& GetTitle() const override;
  std::u16string GetTitleForDisplay() const override;

 private:
  const int unique_id_;
  int document_id_ = 0;
  GURL url_;
  std::u16string title_;
};

// The history of a page: committed main-frame documents in order, and the
// entry a main-frame navigation under way will land on.
class NavigationControllerImpl : public NavigationController {
 public:
  explicit NavigationControllerImpl(WebContentsImpl* web_contents);
  NavigationControllerImpl(const NavigationControllerImpl&) = delete;
  NavigationControllerImpl& operator=(const NavigationControllerImpl&) =
      delete;
  ~NavigationControllerImpl() override;

  // A main-frame navigation committed: a new entry after the current one
  // (dropping those ahead of it), the current one replaced, or a move to an
  // entry of the history.
  // The page's observers hear of the committed entry afterwards.
  void DidCommitMainFrame(const NavigationRequest& request);
  // The index of the entry `offset` entries away from the last committed
  // one when both belong to one document, else -1.
  int IndexWithinDocument(int offset);
  // The current entry's title.
  void SetTitle(const std::u16string& title);
  // Main-frame navigations the page started itself.
  void NavigateFromRenderer(const GURL& url, bool replace,
                            GlobalRenderFrameHostId initiator);
  // A page's navigation to one of its blobs, its bytes and type along.
  void NavigateToBlobFromRenderer(const GURL& url, bool replace,
                                  GlobalRenderFrameHostId initiator,
                                  std::string body, std::string mime_type);
  // A page's form posting `post_data` with `extra_headers` (its type).
  void PostFromRenderer(const GURL& url, std::string post_data,
                        std::string extra_headers);

  // NavigationController:
  void LoadURL(const GURL& url) override;
  void LoadURLWithParams(const LoadURLParams& params) override;
  void Reload(ReloadType reload_type, bool check_for_repost) override;
  NavigationEntry* GetPendingEntry() override;
  void DiscardNonCommittedEntries() override;
  NavigationEntry* GetLastCommittedEntry() override;
  NavigationEntry* GetEntryAtIndex(int index) override;
  int GetEntryCount() override;
  int GetCurrentEntryIndex() override;
  int GetLastCommittedEntryIndex() override;
  bool CanGoBack() override;
  bool CanGoForward() override;
  bool CanGoToOffset(int offset) override;
  void GoBack() override;
  void GoForward() override;
  void GoToIndex(int index) override;
  void GoToOffset(int offset) override;
  bool CanPruneAllButLastCommitted() override;
  bool IsNavigatingToPendingEntry() override;
  void PruneAllButLastCommitted() override;

 private:
  void CommitMainFrame(const NavigationRequest& request);
  // Whether the main frame shows the document of the last committed entry,
  // with no other on its way: only that one can move within itself.
  bool ShowsLastCommittedDocument();
  // Whether a load of `url` only moves the current document to another
  // fragment.
  bool IsFragmentMove(const GURL& url);
  // Moves the shown document to the entry at `index` of its own.
  void NavigateWithinDocument(const GURL& url, int index);
  // `load` carries what the application asked the document with.
  void Navigate(const GURL& url,
                bool renderer_initiated,
                bool replace,
                int history_index,
                const LoadURLParams* load = nullptr,
                std::optional<GlobalRenderFrameHostId> initiator = {},
                int load_flags = 0);

  WebContentsImpl* const web_contents_;
  std::vector<std::unique_ptr<NavigationEntryImpl>> entries_;
  int last_committed_index_ = -1;
  // The entry of the navigation under way, when it is a new one.
  std::unique_ptr<NavigationEntryImpl> pending_entry_;
  // The index a history navigation under way lands on.
  int pending_index_ = -1;
  bool in_navigate_ = false;
};

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_NAVIGATION_CONTROLLER_IMPL_H_

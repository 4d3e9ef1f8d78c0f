#ifndef CONTENT_PUBLIC_BROWSER_NAVIGATION_CONTROLLER_H_
#define CONTENT_PUBLIC_BROWSER_NAVIGATION_CONTROLLER_H_

#include <optional>
#include <string>

#include "content/public/common/referrer.h"
#include "url/gurl.h"

namespace content {

class NavigationEntry;

// The history of a page and the navigations of its main frame.
class NavigationController {
 public:
  enum LoadURLType {
    LOAD_TYPE_DEFAULT,
    LOAD_TYPE_HTTP_POST,
    LOAD_TYPE_DATA,
  };
  enum UserAgentOverrideOption {
    UA_OVERRIDE_INHERIT,
    UA_OVERRIDE_FALSE,
    UA_OVERRIDE_TRUE,
  };
  enum class ReloadType { NONE, NORMAL, BYPASSING_CACHE };

  struct LoadURLParams {
    explicit LoadURLParams(const GURL& url);
    LoadURLParams(const LoadURLParams&);
    LoadURLParams& operator=(const LoadURLParams&);
    ~LoadURLParams();

    GURL url;
    Referrer referrer;
    // Header lines ("Name: value"), separated by line feeds.
    std::string extra_headers;
    LoadURLType load_type = LOAD_TYPE_DEFAULT;
    GURL base_url_for_data_url;
    ReloadType reload_type = ReloadType::NONE;
    // ui::PageTransition bits.
    int transition_type = 0;
    UserAgentOverrideOption override_user_agent = UA_OVERRIDE_INHERIT;
    // The body of a LOAD_TYPE_HTTP_POST load.
    std::optional<std::string> post_data;
    // A blob: URL's bytes and type (the browser holds no blobs).
    std::optional<std::string> blob_body;
    std::string blob_mime_type;
  };

  virtual ~NavigationController() = default;

  virtual void LoadURL(const GURL& url) = 0;
  virtual void LoadURLWithParams(const LoadURLParams& params) = 0;
  virtual void Reload(ReloadType reload_type, bool check_for_repost) = 0;

  // The entry of the navigation under way, if any.
  virtual NavigationEntry* GetPendingEntry() = 0;
  // Whether a navigation to the pending entry is being started right now
  // (its start is being told to observers).
  virtual bool IsNavigatingToPendingEntry() = 0;
  // Cancels the pending entry (a navigation under way goes on).
  virtual void DiscardNonCommittedEntries() = 0;
  virtual NavigationEntry* GetLastCommittedEntry() = 0;
  virtual NavigationEntry* GetEntryAtIndex(int index) = 0;
  virtual int GetEntryCount() = 0;
  // -1 when nothing has been committed.
  virtual int GetCurrentEntryIndex() = 0;
  virtual int GetLastCommittedEntryIndex() = 0;

  virtual bool CanGoBack() = 0;
  virtual bool CanGoForward() = 0;
  virtual bool CanGoToOffset(int offset) = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void GoToIndex(int index) = 0;
  virtual void GoToOffset(int offset) = 0;

  virtual bool CanPruneAllButLastCommitted() = 0;
  virtual void PruneAllButLastCommitted() = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_NAVIGATION_CONTROLLER_H_

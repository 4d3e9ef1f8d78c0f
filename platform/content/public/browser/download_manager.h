#ifndef CONTENT_PUBLIC_BROWSER_DOWNLOAD_MANAGER_H_
#define CONTENT_PUBLIC_BROWSER_DOWNLOAD_MANAGER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/observer_list_types.h"
#include "content/public/browser/download_item.h"

namespace content {

class BrowserContext;
class DownloadManagerDelegate;
class WebContents;

// The downloads of one browser context: made on first use by the context
// and kept until it goes. Ids come from the delegate (the manager counts
// from 1 itself without one). UI thread.
class DownloadManager {
 public:
  class Observer : public base::CheckedObserver {
   public:
    // A new download, before its target is chosen.
    virtual void OnDownloadCreated(DownloadManager* manager,
                                   download::DownloadItem* item) {}
    virtual void ManagerGoingDown(DownloadManager* manager) {}
  };

  virtual ~DownloadManager() = default;

  virtual void SetDelegate(DownloadManagerDelegate* delegate) = 0;
  virtual DownloadManagerDelegate* GetDelegate() = 0;
  virtual void AddObserver(Observer* observer) = 0;
  virtual void RemoveObserver(Observer* observer) = 0;
  virtual BrowserContext* GetBrowserContext() = 0;

  // Starts a download of the parameters' URL.
  virtual void DownloadUrl(
      std::unique_ptr<download::DownloadUrlParameters> params) = 0;
  // An item restored from what the application kept of an earlier run
  // (for one interrupted: `resume` goes on from its received bytes).
  virtual download::DownloadItem* CreateDownloadItem(
      const download::DownloadItem::Record& record) = 0;
  virtual void GetNextId(base::OnceCallback<void(uint32_t)> callback) = 0;
  // Null when there is none (any more).
  virtual download::DownloadItem* GetDownload(uint32_t id) = 0;
  virtual std::vector<download::DownloadItem*> GetAllDownloads() = 0;
};

// Made for the main frame of a page.
class DownloadRequestUtils {
 public:
  static std::unique_ptr<download::DownloadUrlParameters>
  CreateDownloadForWebContentsMainFrame(WebContents* web_contents,
                                        const GURL& url);
};

// The page a download belongs to, or null.
class DownloadItemUtils {
 public:
  static WebContents* GetWebContents(const download::DownloadItem* item);
  static BrowserContext* GetBrowserContext(const download::DownloadItem* item);
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_DOWNLOAD_MANAGER_H_

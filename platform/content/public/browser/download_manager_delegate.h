#ifndef CONTENT_PUBLIC_BROWSER_DOWNLOAD_MANAGER_DELEGATE_H_
#define CONTENT_PUBLIC_BROWSER_DOWNLOAD_MANAGER_DELEGATE_H_

#include <cstdint>

#include "base/functional/callback.h"
#include "content/public/browser/download_item.h"

namespace content {

// The embedder's say in its context's downloads: their ids, where each
// goes, and whether finished ones complete and open. UI thread.
class DownloadManagerDelegate {
 public:
  static constexpr uint32_t kInvalidId = 0;
  using DownloadIdCallback = base::OnceCallback<void(uint32_t id)>;
  using DownloadOpenDelayedCallback = base::OnceCallback<void(bool)>;

  virtual ~DownloadManagerDelegate() = default;

  // The manager is going; forget it.
  virtual void Shutdown() {}
  // The id of the next download; kInvalidId lets the manager count itself.
  virtual void GetNextId(DownloadIdCallback callback) {
    std::move(callback).Run(kInvalidId);
  }
  // True when the delegate answers `callback` (now or later); false leaves
  // the callback to the manager.
  virtual bool DetermineDownloadTarget(
      download::DownloadItem* item,
      download::DownloadTargetCallback* callback) {
    return false;
  }
  // True to complete now; false to run `complete_callback` later.
  virtual bool ShouldCompleteDownload(download::DownloadItem* item,
                                      base::OnceClosure complete_callback) {
    return true;
  }
  virtual bool ShouldOpenDownload(download::DownloadItem* item,
                                  DownloadOpenDelayedCallback callback) {
    return true;
  }
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_DOWNLOAD_MANAGER_DELEGATE_H_

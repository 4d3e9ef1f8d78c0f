#ifndef CONTENT_PUBLIC_BROWSER_BROWSER_CONTEXT_H_
#define CONTENT_PUBLIC_BROWSER_BROWSER_CONTEXT_H_

#include <memory>

#include "base/files/file_path.h"
#include "base/supports_user_data.h"

namespace content {

class HostZoomMap;
class PermissionControllerDelegate;
class SpecialStoragePolicy;
class StoragePartition;
class ZoomLevelDelegate;

// The data of one partition of pages: its directory, whether it lives only
// in memory, its zoom map and its storage partition. The embedder derives
// one per partition and hands it to every page of that partition
// (WebContents::CreateParams); a renderer process serves the pages of one
// context only. UI thread only.
class DownloadManager;
class DownloadManagerDelegate;

class BrowserContext : public base::SupportsUserData {
 public:
  BrowserContext();
  BrowserContext(const BrowserContext&) = delete;
  BrowserContext& operator=(const BrowserContext&) = delete;
  ~BrowserContext() override;

  // Where the partition keeps its data (also reported, though unused, for
  // one in memory).
  virtual base::FilePath GetPath() = 0;
  // Kept in memory only: nothing of it may be written to disk.
  virtual bool IsOffTheRecord() = 0;
  // Keeps the zoom levels of this context beyond the run; null (the
  // default) keeps them in memory.
  virtual std::unique_ptr<ZoomLevelDelegate> CreateZoomLevelDelegate(
      const base::FilePath& partition_path);
  // Who answers the permission questions of the context's pages; null (the
  // default) for none, which denies them.
  virtual PermissionControllerDelegate* GetPermissionControllerDelegate();
  // What the context's storage treats specially; null (the default) for
  // nothing.
  virtual SpecialStoragePolicy* GetSpecialStoragePolicy();

  // Made on first use and kept.
  StoragePartition* GetDefaultStoragePartition();
  // The context's downloads, made on first use (asking for the delegate
  // then) and kept until the context shuts its storage down.
  DownloadManager* GetDownloadManager();
  // The embedder's say in the context's downloads; null (the default) for
  // none.
  virtual DownloadManagerDelegate* GetDownloadManagerDelegate();

 protected:
  // The embedder's destructor calls it first: the zoom map stops keeping
  // levels through a delegate whose preferences are about to go.
  void ShutdownStoragePartitions();

 private:
  friend class HostZoomMap;

  std::unique_ptr<HostZoomMap> host_zoom_map_;
  std::unique_ptr<StoragePartition> storage_partition_;
  std::unique_ptr<DownloadManager> download_manager_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_BROWSER_CONTEXT_H_

/*
 * Declares the download manager of a browser context, which owns the items and stands between
 * them, the delegate and the observers. Embedders use the DownloadManager overrides, navigation
 * and page saving use the calls after them, and the items call back through the group marked for
 * them. Ids tie these together: work that finishes later names its item by id, and the lookup
 * fails quietly if the item has gone.
 */
#ifndef CONTENT_BROWSER_DOWNLOAD_DOWNLOAD_MANAGER_IMPL_H_
#define CONTENT_BROWSER_DOWNLOAD_DOWNLOAD_MANAGER_IMPL_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/threading/thread.h"
#include "content/public/browser/download_manager.h"
#include "content/public/browser/download_manager_delegate.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"

namespace content {

class DownloadFile;

class DownloadManagerImpl : public DownloadManager {
 public:
  explicit DownloadManagerImpl(BrowserContext* context);
  DownloadManagerImpl(const DownloadManagerImpl&) = delete;
  DownloadManagerImpl& operator=(const DownloadManagerImpl&) = delete;
  ~DownloadManagerImpl() override;

  // DownloadManager:
  void SetDelegate(DownloadManagerDelegate* delegate) override;
  DownloadManagerDelegate* GetDelegate() override { return delegate_; }
  void AddObserver(Observer* observer) override;
  void RemoveObserver(Observer* observer) override;
  BrowserContext* GetBrowserContext() override { return context_; }
  void DownloadUrl(
      std::unique_ptr<download::DownloadUrlParameters> params) override;
  download::DownloadItem* CreateDownloadItem(
      const download::DownloadItem::Record& record) override;
  // The callback can run before this returns or later, and does not run once the manager is gone.
  void GetNextId(base::OnceCallback<void(uint32_t)> callback) override;
  // Null for an unknown id and for an item already marked as removed.
  download::DownloadItem* GetDownload(uint32_t id) override;
  std::vector<download::DownloadItem*> GetAllDownloads() override;

  // A navigation's response that the page does not show: the download
  // takes over its running load.
  void InterceptNavigation(
      const std::vector<GURL>& url_chain,
      network::mojom::URLResponseHeadPtr head,
      mojo::ScopedDataPipeConsumerHandle body,
      mojo::PendingRemote<network::mojom::URLLoader> loader,
      mojo::PendingReceiver<network::mojom::URLLoaderClient> client,
      int frame_tree_node_id,
      bool has_user_gesture);
  // A saved page: a download of the page to `target` (the save-package
  // kind, which "will-download" does not see), announced before this
  // returns; its data comes through SetSavePackageData.
  download::DownloadItem* CreateSavePackageDownload(
      const GURL& url,
      const base::FilePath& target,
      const std::string& mime_type,
      int frame_tree_node_id);
  // The saved page's file is ready (or could not be made).
  void SetSavePackageData(uint32_t id, std::string data);
  void FailSavePackage(uint32_t id);

  // For the items.
  scoped_refptr<base::SingleThreadTaskRunner> file_task_runner();
  void NotifyCreated(download::DownloadItem* item);
  // The pointer stays valid until the posted task runs on the UI thread.
  void DestroySoon(download::DownloadItem* item);
  bool shutting_down() const { return shutting_down_; }
  base::WeakPtr<DownloadManagerImpl> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

 private:
  download::DownloadItem* AddItem(uint32_t id);

  BrowserContext* const context_;
  // Not owned, and may be null; ids then come from next_own_id_.
  DownloadManagerDelegate* delegate_ = nullptr;
  base::ObserverList<Observer> observers_;
  // Sole owner of the items; each key is the id its item was constructed with.
  std::map<uint32_t, std::unique_ptr<download::DownloadItem>> items_;
  // Used when the delegate supplies no id. It may run into a restored record's id, which AddItem
  // steps over.
  uint32_t next_own_id_ = 1;
  // Null until file_task_runner() is first called.
  std::unique_ptr<base::Thread> file_thread_;
  bool shutting_down_ = false;
  // Last member, so it is destroyed first and weak pointers turn null before the other fields go.
  base::WeakPtrFactory<DownloadManagerImpl> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_DOWNLOAD_DOWNLOAD_MANAGER_IMPL_H_

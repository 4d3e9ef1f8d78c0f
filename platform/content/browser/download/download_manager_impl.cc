/*
 * Keeps the download items of one browser context in a map keyed by id and starts them from a URL,
 * an intercepted navigation response, a saved page or a stored record. The first three ask
 * GetNextId for an id, which comes from the delegate or from the manager's own counter. AddItem
 * then puts a new item in the map, and the item is told to start itself. In return the manager
 * tells observers about new items, lends them a file thread and erases them in a posted task. The
 * static helpers at the end link items to web contents through a frame tree node id.
 */
#include "content/browser/download/download_manager_impl.h"

#include <utility>

#include "base/functional/bind.h"
#include "content/browser/download/download_file.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/browser_thread.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"

namespace content {

DownloadManagerImpl::DownloadManagerImpl(BrowserContext* context)
    : context_(context) {}

DownloadManagerImpl::~DownloadManagerImpl() {
  // Set before observers or items are called, so code reached from those calls can already read
  // shutting_down().
  shutting_down_ = true;
  for (Observer& observer : observers_) observer.ManagerGoingDown(this);
  // What is still loading stops where it is: its partial file stays for a
  // later run to resume.
  for (auto& [id, item] : items_) {
    if (item->GetState() == download::DownloadItem::IN_PROGRESS &&
        !item->IsPaused())
      item->Interrupt(download::DOWNLOAD_INTERRUPT_REASON_USER_SHUTDOWN);
  }
  // The items go while the file thread still runs, so closing work they post is still accepted;
  // Stop() below then waits for it.
  items_.clear();
  if (delegate_) delegate_->Shutdown();
  delegate_ = nullptr;
  // Runs what the items left for the file thread (closing files) first.
  if (file_thread_) file_thread_->Stop();
}

void DownloadManagerImpl::SetDelegate(DownloadManagerDelegate* delegate) {
  delegate_ = delegate;
}

void DownloadManagerImpl::AddObserver(Observer* observer) {
  observers_.AddObserver(observer);
}

void DownloadManagerImpl::RemoveObserver(Observer* observer) {
  observers_.RemoveObserver(observer);
}

scoped_refptr<base::SingleThreadTaskRunner>
DownloadManagerImpl::file_task_runner() {
  // Started on first use, so a context that writes nothing has no such thread. Tasks on the runner
  // execute one after another in posting order.
  if (!file_thread_) {
    file_thread_ = std::make_unique<base::Thread>("DownloadFile");
    file_thread_->Start();
  }
  return file_thread_->task_runner();
}

void DownloadManagerImpl::GetNextId(
    base::OnceCallback<void(uint32_t)> callback) {
  // The delegate may answer after the manager is gone. The weak pointer makes the wrapper drop the
  // callback then, which is what lets callers bind a raw `this`.
  auto answer = base::BindOnce(
      [](base::WeakPtr<DownloadManagerImpl> self,
         base::OnceCallback<void(uint32_t)> callback, uint32_t id) {
        if (!self) return;
        // kInvalidId stands for "no id from the delegate", and is also what the branch without a
        // delegate passes in. With next_own_id_ at 1, the first such request passes on 1 and
        // leaves 2 for the next.
        if (id == DownloadManagerDelegate::kInvalidId) id = self->next_own_id_++;
        std::move(callback).Run(id);
      },
      weak_factory_.GetWeakPtr(), std::move(callback));
  if (delegate_)
    delegate_->GetNextId(std::move(answer));
  else
    std::move(answer).Run(DownloadManagerDelegate::kInvalidId);
}

// The new item can carry a higher id than the one asked for: with 3 and 4 in the map, a request
// for 3 yields 5. Callers must therefore read the id from the item. The map owns the item; the
// returned pointer lasts until its entry is erased.
download::DownloadItem* DownloadManagerImpl::AddItem(uint32_t id) {
  // An id in use (a restored record's) is not taken twice.
  while (items_.count(id)) ++id;
  auto item = std::unique_ptr<download::DownloadItem>(
      new download::DownloadItem(this, id));
  download::DownloadItem* raw = item.get();
  items_[id] = std::move(item);
  return raw;
}

void DownloadManagerImpl::DownloadUrl(
    std::unique_ptr<download::DownloadUrlParameters> params) {
  // The callback owns `params` until the id is known, so they outlive this call when the delegate
  // answers late.
  GetNextId(base::BindOnce(
      [](DownloadManagerImpl* self,
         std::unique_ptr<download::DownloadUrlParameters> params,
         uint32_t id) { self->AddItem(id)->StartFromParameters(*params); },
      base::Unretained(this), std::move(params)));
}

void DownloadManagerImpl::InterceptNavigation(
    const std::vector<GURL>& url_chain,
    network::mojom::URLResponseHeadPtr head,
    mojo::ScopedDataPipeConsumerHandle body,
    mojo::PendingRemote<network::mojom::URLLoader> loader,
    mojo::PendingReceiver<network::mojom::URLLoaderClient> client,
    int frame_tree_node_id,
    bool has_user_gesture) {
  // `url_chain` is copied because the caller's vector may be gone by the time an id arrives. The
  // body pipe and the loader endpoints wait inside the callback, and close with it if it is
  // dropped.
  GetNextId(base::BindOnce(
      [](DownloadManagerImpl* self, std::vector<GURL> url_chain,
         network::mojom::URLResponseHeadPtr head,
         mojo::ScopedDataPipeConsumerHandle body,
         mojo::PendingRemote<network::mojom::URLLoader> loader,
         mojo::PendingReceiver<network::mojom::URLLoaderClient> client,
         int frame_tree_node_id, bool has_user_gesture, uint32_t id) {
        self->AddItem(id)->StartFromResponse(
            url_chain, std::move(head), std::move(body), std::move(loader),
            std::move(client), frame_tree_node_id, has_user_gesture);
      },
      base::Unretained(this), url_chain, std::move(head), std::move(body),
      std::move(loader), std::move(client), frame_tree_node_id,
      has_user_gesture));
}

download::DownloadItem* DownloadManagerImpl::CreateSavePackageDownload(
    const GURL& url,
    const base::FilePath& target,
    const std::string& mime_type,
    int frame_tree_node_id) {
  uint32_t id = DownloadManagerDelegate::kInvalidId;
  GetNextId(base::BindOnce([](uint32_t* out, uint32_t id) { *out = id; }, &id));
  if (id == DownloadManagerDelegate::kInvalidId) id = next_own_id_++;
  download::DownloadItem* item = AddItem(id);
  // Set before the start, which announces the item, so that an observer can already find the web
  // contents from it.
  item->frame_tree_node_id_ = frame_tree_node_id;
  item->StartSavePackage(url, target, mime_type);
  return item;
}

void DownloadManagerImpl::SetSavePackageData(uint32_t id, std::string data) {
  // The item may have been removed while the page was being gathered; the lookup then gives null
  // and the data is dropped.
  if (download::DownloadItem* item = GetDownload(id))
    item->SetSavePackageData(std::move(data));
}

void DownloadManagerImpl::FailSavePackage(uint32_t id) {
  if (download::DownloadItem* item = GetDownload(id)) item->FailSavePackage();
}

download::DownloadItem* DownloadManagerImpl::CreateDownloadItem(
    const download::DownloadItem::Record& record) {
  download::DownloadItem* item = AddItem(record.id);
  item->InitFromRecord(record);
  // Comes after InitFromRecord so that observers see the restored state and not an empty item.
  item->Announce();
  // An observer may remove the item while it is announced, and the caller then gets null. Reading
  // `item` here still works in that case, because DestroySoon erases it in a later task.
  return GetDownload(item->GetId()) == item ? item : nullptr;
}

void DownloadManagerImpl::NotifyCreated(download::DownloadItem* item) {
  for (Observer& observer : observers_) observer.OnDownloadCreated(this, item);
}

void DownloadManagerImpl::DestroySoon(download::DownloadItem* item) {
  // Erasing is posted because the item's own code may still be on the stack. The task carries the
  // id and not the pointer, and erasing an id that is no longer in the map does nothing.
  const uint32_t id = item->GetId();
  GetUIThreadTaskRunner({})->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WeakPtr<DownloadManagerImpl> self, uint32_t id) {
                       if (self) self->items_.erase(id);
                     },
                     weak_factory_.GetWeakPtr(), id));
}

download::DownloadItem* DownloadManagerImpl::GetDownload(uint32_t id) {
  auto it = items_.find(id);
  // A removed item stays in the map until its posted erase runs. Lookups hide it, but AddItem
  // still counts its id as taken.
  if (it == items_.end() || it->second->removed_) return nullptr;
  return it->second.get();
}

std::vector<download::DownloadItem*> DownloadManagerImpl::GetAllDownloads() {
  std::vector<download::DownloadItem*> all;
  // The map is ordered, so the result is in ascending id order.
  for (auto& [id, item] : items_) {
    if (!item->removed_) all.push_back(item.get());
  }
  return all;
}

// static
std::unique_ptr<download::DownloadUrlParameters>
DownloadRequestUtils::CreateDownloadForWebContentsMainFrame(
    WebContents* web_contents,
    const GURL& url) {
  auto params = std::make_unique<download::DownloadUrlParameters>(url);
  // Without web contents or a main frame, the parameters are returned with no frame set here.
  if (web_contents && web_contents->GetPrimaryMainFrame()) {
    params->set_frame_tree_node_id(
        web_contents->GetPrimaryMainFrame()->GetFrameTreeNodeId());
  }
  return params;
}

// static
WebContents* DownloadItemUtils::GetWebContents(
    const download::DownloadItem* item) {
  // A negative id means that no frame is known. Looking the contents up by id each time avoids
  // keeping a pointer that a closed tab would leave dangling.
  if (!item || item->frame_tree_node_id() < 0) return nullptr;
  return WebContents::FromFrameTreeNodeId(item->frame_tree_node_id());
}

// static
BrowserContext* DownloadItemUtils::GetBrowserContext(
    const download::DownloadItem* item) {
  return item ? item->GetBrowserContext() : nullptr;
}

}  // namespace content

// The web storage parts of StoragePartition.

#include <memory>
#include <utility>

#include "base/functional/callback_helpers.h"
#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/threading/thread_restrictions.h"
#include "content/browser/indexed_db/indexed_db_context.h"
#include "content/browser/storage/dom_storage_context.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/storage_partition.h"
#include "services/network/public/mojom/cookie_manager.mojom.h"
#include "url/origin.h"

namespace content {

DOMStorageContext* StoragePartition::GetDOMStorageContext() {
  if (!dom_storage_context_ && !storage_shut_down_) {
    base::FilePath file;
    if (!in_memory_ && !path_.empty()) {
      base::ScopedAllowBlocking allow_blocking;
      base::CreateDirectory(path_);
      file = path_.Append("WebStorage");
    }
    dom_storage_context_ = std::make_unique<DOMStorageContext>(file);
  }
  return dom_storage_context_.get();
}

void StoragePartition::ShutdownStorage() {
  // Once: the second call comes from the partition's own end, when the
  // context is no longer whole enough to ask.
  if (storage_shut_down_) return;
  storage_shut_down_ = true;
  if (dom_storage_context_)
    dom_storage_context_->Shutdown(context_->GetSpecialStoragePolicy());
}

void StoragePartition::ClearCodeCaches(const std::set<GURL>& urls,
                                       base::OnceClosure done) {
  // Scripts are compiled for each document and their code is not kept
  // between documents: a partition holds no code cache to clear.
  std::move(done).Run();
}

void StoragePartition::Flush() {
  if (dom_storage_context_) dom_storage_context_->Flush(base::DoNothing());
}

void StoragePartition::ClearData(uint32_t remove_mask,
                                 uint32_t quota_mask,
                                 const GURL& origin,
                                 base::OnceClosure done) {
  std::string key;
  if (origin.is_valid()) {
    if (origin.SchemeIs("file")) {
      key = "file://";
    } else {
      url::Origin parsed = url::Origin::Create(origin);
      // An origin that has no storage has nothing to clear.
      if (parsed.opaque()) {
        std::move(done).Run();
        return;
      }
      key = parsed.Serialize();
    }
  }
  // One part per kind cleared; `done` after the last.
  constexpr int kParts = 4;
  base::RepeatingClosure part = base::BarrierClosure(kParts, std::move(done));
  if (remove_mask & REMOVE_DATA_MASK_COOKIES) {
    auto filter = std::make_unique<network::mojom::CookieDeletionFilter>();
    if (origin.is_valid()) filter->url = origin.spec();
    GetCookieManagerForBrowserProcess()->DeleteCookies(
        std::move(filter),
        base::BindOnce([](base::RepeatingClosure part,
                          uint32_t deleted) { part.Run(); },
                       part));
  } else {
    part.Run();
  }
  if ((remove_mask & REMOVE_DATA_MASK_LOCAL_STORAGE) && GetDOMStorageContext())
    GetDOMStorageContext()->ClearData(key, true, true, part);
  else
    part.Run();
  if ((remove_mask & REMOVE_DATA_MASK_INDEXEDDB) && GetIndexedDBContext())
    GetIndexedDBContext()->ClearData(key, part);
  else
    part.Run();
  // Caches are held to the temporary quota.
  if ((remove_mask & REMOVE_DATA_MASK_CACHE_STORAGE) && (quota_mask & 0x1) &&
      GetDOMStorageContext() && GetDOMStorageContext()->is_running()) {
    GetDOMStorageContext()->RunOnBackend<bool>(
        base::BindOnce(
            [](std::string origin, StorageBackend& backend) {
              backend.ClearCaches(origin);
              return true;
            },
            key),
        base::BindOnce([](base::RepeatingClosure part, bool) { part.Run(); },
                       part));
  } else {
    part.Run();
  }
}

}  // namespace content

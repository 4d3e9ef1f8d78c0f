#include "content/public/browser/browser_context.h"

#include "content/public/browser/host_zoom_map.h"
#include "content/public/browser/storage_partition.h"

#include <libsoup/soup.h>

#include "base/files/file_util.h"
#include "base/threading/thread_restrictions.h"
#include "services/network/cookie_manager.h"

namespace content {

BrowserContext::BrowserContext() = default;

BrowserContext::~BrowserContext() {
  ShutdownStoragePartitions();
}

std::unique_ptr<ZoomLevelDelegate> BrowserContext::CreateZoomLevelDelegate(
    const base::FilePath& partition_path) {
  return nullptr;
}

PermissionControllerDelegate*
BrowserContext::GetPermissionControllerDelegate() {
  return nullptr;
}

StoragePartition* BrowserContext::GetDefaultStoragePartition() {
  if (!storage_partition_)
    storage_partition_ = std::make_unique<StoragePartition>(this);
  return storage_partition_.get();
}

void BrowserContext::ShutdownStoragePartitions() {
  if (host_zoom_map_) host_zoom_map_->SetZoomLevelDelegate(nullptr);
}

StoragePartition::StoragePartition(BrowserContext* context)
    : context_(context),
      in_memory_(context->IsOffTheRecord()),
      path_(in_memory_ ? base::FilePath() : context->GetPath()) {}

StoragePartition::~StoragePartition() {
  cookie_manager_.reset();
  if (cookie_jar_)
    g_object_unref(cookie_jar_);
}

SoupCookieJar* GetCookieJarForContext(BrowserContext* context) {
  StoragePartition* partition = context->GetDefaultStoragePartition();
  if (!partition->cookie_jar_) {
    if (partition->IsInMemory()) {
      partition->cookie_jar_ = soup_cookie_jar_new();
    } else {
      base::ScopedAllowBlocking allow_blocking;
      base::FilePath directory = partition->GetPath().Append("Network");
      base::CreateDirectory(directory);
      partition->cookie_jar_ = soup_cookie_jar_db_new(
          directory.Append("Cookies").value().c_str(), FALSE);
    }
  }
  return partition->cookie_jar_;
}

network::mojom::CookieManager* StoragePartition::GetCookieManagerForBrowserProcess() {
  if (!cookie_manager_)
    cookie_manager_ = std::make_unique<network::CookieManager>(GetCookieJarForContext(context_));
  return cookie_manager_.get();
}

}  // namespace content

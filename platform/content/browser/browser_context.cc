#include "content/public/browser/browser_context.h"

#include "content/public/browser/host_zoom_map.h"
#include "content/public/browser/storage_partition.h"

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

SpecialStoragePolicy* BrowserContext::GetSpecialStoragePolicy() {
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

StoragePartition::~StoragePartition() = default;

}  // namespace content

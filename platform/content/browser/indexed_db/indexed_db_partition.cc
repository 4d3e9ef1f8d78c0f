// The IndexedDB part of StoragePartition.

#include <memory>

#include "content/browser/indexed_db/indexed_db_context.h"
#include "content/browser/storage/dom_storage_context.h"
#include "content/public/browser/storage_partition.h"

namespace content {

// Builds the context when there is none, unless storage is shut down; the result is null then, and
// also when there is no DOM storage context.
IndexedDBContext* StoragePartition::GetIndexedDBContext() {
  if (!indexed_db_context_ && !storage_shut_down_) {
    DOMStorageContext* storage = GetDOMStorageContext();
    if (!storage) return nullptr;
    base::FilePath directory;
    // Stays empty for a partition in memory or without a path.
    if (!in_memory_ && !path_.empty()) directory = path_.Append("IndexedDB");
    indexed_db_context_ = std::make_unique<IndexedDBContext>(storage, directory);
  }
  return indexed_db_context_.get();
}

}  // namespace content

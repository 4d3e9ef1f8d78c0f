#ifndef CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_
#define CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_

#include "base/files/file_path.h"

namespace content {

class BrowserContext;

// Where the storage of one browser context lives (cookies, caches, web
// storage of the subsystems that keep any): the context's directory, or
// nothing for a context kept in memory. Owned by its context.
class StoragePartition {
 public:
  explicit StoragePartition(BrowserContext* context);
  StoragePartition(const StoragePartition&) = delete;
  StoragePartition& operator=(const StoragePartition&) = delete;
  ~StoragePartition();

  BrowserContext* browser_context() const { return context_; }
  bool IsInMemory() const { return in_memory_; }
  // Empty for a partition in memory.
  const base::FilePath& GetPath() const { return path_; }

 private:
  BrowserContext* const context_;
  const bool in_memory_;
  const base::FilePath path_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_

#ifndef CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_
#define CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_

#include <memory>

#include "base/files/file_path.h"

typedef struct _SoupCookieJar SoupCookieJar;

namespace network {
class CookieManager;
namespace mojom {
class CookieManager;
}
}  // namespace network

namespace content {

class BrowserContext;

// The cookie jar of a context: made here, in the browser process, on first
// use (a database at the partition's "Network/Cookies", or in memory).
// Everything that reads or writes a context's cookies goes through this one
// function, so that the store can move behind the network service's context
// of the same partition by changing only it.
SoupCookieJar* GetCookieJarForContext(BrowserContext* context);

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

  // The browser's cookie manager of this partition's store.
  network::mojom::CookieManager* GetCookieManagerForBrowserProcess();

 private:
  friend SoupCookieJar* GetCookieJarForContext(BrowserContext* context);

  BrowserContext* const context_;
  const bool in_memory_;
  const base::FilePath path_;
  SoupCookieJar* cookie_jar_ = nullptr;
  std::unique_ptr<network::CookieManager> cookie_manager_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_

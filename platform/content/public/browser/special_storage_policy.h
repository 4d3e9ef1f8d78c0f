#ifndef CONTENT_PUBLIC_BROWSER_SPECIAL_STORAGE_POLICY_H_
#define CONTENT_PUBLIC_BROWSER_SPECIAL_STORAGE_POLICY_H_

#include "base/memory/ref_counted.h"
#include "url/gurl.h"

namespace content {

// Which origins' stored data a context treats specially. The storage of a
// context asks it before it evicts, limits or drops an origin's data.
class SpecialStoragePolicy : public base::RefCounted<SpecialStoragePolicy> {
 public:
  // Never cleared by the application's "clear browsing data"-like calls
  // unless they name it.
  virtual bool IsStorageProtected(const GURL& origin) = 0;
  // Not held to the storage quota.
  virtual bool IsStorageUnlimited(const GURL& origin) = 0;
  // Never evicted under storage pressure.
  virtual bool IsStorageDurable(const GURL& origin) = 0;
  // Kept apart from other origins' storage.
  virtual bool HasIsolatedStorage(const GURL& origin) = 0;
  // Dropped when the context ends.
  virtual bool IsStorageSessionOnly(const GURL& origin) = 0;
  // Whether any origin's data is dropped when the context ends.
  virtual bool HasSessionOnlyOrigins() = 0;

 protected:
  friend class base::RefCounted<SpecialStoragePolicy>;
  virtual ~SpecialStoragePolicy() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_SPECIAL_STORAGE_POLICY_H_

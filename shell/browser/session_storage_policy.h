#ifndef SHELL_BROWSER_SESSION_STORAGE_POLICY_H_
#define SHELL_BROWSER_SESSION_STORAGE_POLICY_H_

#include "content/public/browser/special_storage_policy.h"

namespace kestrune {

// An application's data is its own: every origin's storage is protected,
// unlimited and durable, none is isolated or dropped at the end of the
// session. Keeps no data.
class SessionStoragePolicy : public content::SpecialStoragePolicy {
 public:
  SessionStoragePolicy() = default;

  bool IsStorageProtected(const GURL& origin) override { return true; }
  bool IsStorageUnlimited(const GURL& origin) override { return true; }
  bool IsStorageDurable(const GURL& origin) override { return true; }
  bool HasIsolatedStorage(const GURL& origin) override { return false; }
  bool IsStorageSessionOnly(const GURL& origin) override { return false; }
  bool HasSessionOnlyOrigins() override { return false; }

 private:
  ~SessionStoragePolicy() override = default;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_SESSION_STORAGE_POLICY_H_

#ifndef CONTENT_PUBLIC_COMMON_SCHEME_REGISTRY_H_
#define CONTENT_PUBLIC_COMMON_SCHEME_REGISTRY_H_

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "content/public/common/content_client.h"

namespace content {

// The kinds of scheme list a process knows about.
enum class SchemeList {
  kStandard,
  kSecure,
  kCorsEnabled,
  kCspBypassing,
  kServiceWorker,
  kSavable,
  kFetch,
  kStreaming,
  kCodeCache,
};

// The process-wide registry of URL schemes: the platform's own schemes plus
// whatever the content client adds. The content main fills it once, right
// after the delegate's BasicStartupComplete; unless the delegate asks for it
// to be locked, later code (for example an application registering its own
// privileged schemes) may still add to it. Thread-safe.
class SchemeRegistry {
 public:
  SchemeRegistry();
  SchemeRegistry(const SchemeRegistry&) = delete;
  SchemeRegistry& operator=(const SchemeRegistry&) = delete;
  ~SchemeRegistry();

  // Adds `scheme` (lower-cased) to `list`. False when the registry is
  // locked or the name is not a valid scheme (it must start with a letter
  // and hold only letters, digits, '+', '-' and '.'). Adding a scheme that
  // is already listed succeeds and keeps one entry.
  bool AddScheme(SchemeList list, std::string_view scheme);
  // Case-insensitive.
  bool Contains(SchemeList list, std::string_view scheme) const;
  // A copy of the list, in the order the schemes were added.
  std::vector<std::string> GetSchemes(SchemeList list) const;

  // Refuses every later addition.
  void Lock();
  bool IsLocked() const;
  // True once RegisterContentSchemes() has filled the registry.
  bool IsRegistered() const;

  // Back to the empty, unlocked, unregistered state.
  void ResetForTesting();

 private:
  friend bool RegisterContentSchemes(ContentClient*, bool);

  std::vector<std::string>& ListLocked(SchemeList list);
  const std::vector<std::string>& ListLocked(SchemeList list) const;
  bool AddSchemeLocked(SchemeList list, std::string_view scheme);

  mutable std::mutex lock_;
  ContentClient::Schemes schemes_;
  bool locked_ = false;
  bool registered_ = false;
};

// The registry of this process.
SchemeRegistry& GetSchemeRegistry();

// Fills the registry with the platform's schemes and those of
// `client->AddAdditionalSchemes()` (`client` may be null), then locks it
// when `lock_registry` is set. Only the first call does anything; it
// returns whether this call filled the registry. Invalid scheme names from
// the client are logged and skipped.
bool RegisterContentSchemes(ContentClient* client, bool lock_registry);

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_SCHEME_REGISTRY_H_

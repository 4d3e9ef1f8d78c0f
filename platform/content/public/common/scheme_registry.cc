/*
 * Keeps the process's lists of URL schemes, one per kind of privilege, behind a single mutex.
 * RegisterContentSchemes() fills them once, the platform's schemes first and the client's after
 * them, and can then close the registry to additions. Both that path and AddScheme() go through
 * AddSchemeLocked(), so validation, lower-casing and duplicate removal are the same for each.
 * Methods ending in "Locked" expect the caller to hold the mutex.
 */
#include "content/public/common/scheme_registry.h"

#include <algorithm>

#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/strings/string_util.h"

namespace content {

namespace {

// Upper case passes, since the caller lowers the name afterwards. "web+app" is accepted; "9p" and
// "my_app" are not.
bool IsValidSchemeName(std::string_view scheme) {
  if (scheme.empty() || !base::IsAsciiAlpha(scheme[0]))
    return false;
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return base::IsAsciiAlpha(c) || base::IsAsciiDigit(c) || c == '+' ||
           c == '-' || c == '.';
  });
}

// Ties a list kind to the field that stores it, so lookup and registration work from one table.
struct ClientList {
  SchemeList list;
  std::vector<std::string> ContentClient::Schemes::*member;
};

// A new SchemeList value needs a row here: ListLocked() finds its field through this table, and
// RegisterContentSchemes() copies just the lists named in it.
constexpr ClientList kClientLists[] = {
    {SchemeList::kStandard, &ContentClient::Schemes::standard_schemes},
    {SchemeList::kSecure, &ContentClient::Schemes::secure_schemes},
    {SchemeList::kCorsEnabled, &ContentClient::Schemes::cors_enabled_schemes},
    {SchemeList::kCspBypassing, &ContentClient::Schemes::csp_bypassing_schemes},
    {SchemeList::kServiceWorker,
     &ContentClient::Schemes::service_worker_schemes},
    {SchemeList::kSavable, &ContentClient::Schemes::savable_schemes},
    {SchemeList::kFetch, &ContentClient::Schemes::fetch_schemes},
    {SchemeList::kStreaming, &ContentClient::Schemes::streaming_schemes},
    {SchemeList::kCodeCache, &ContentClient::Schemes::code_cache_schemes},
};

// The schemes the platform itself handles, registered ahead of the
// embedder's.
ContentClient::Schemes PlatformSchemes() {
  ContentClient::Schemes schemes;
  // "devtools" serves the DevTools front end, a page of its own origin.
  schemes.standard_schemes = {"http", "https", "ws", "wss", "file", "devtools"};
  schemes.secure_schemes = {"https", "wss", "devtools"};
  schemes.cors_enabled_schemes = {"http", "https", "data"};
  schemes.savable_schemes = {"http", "https", "file"};
  schemes.fetch_schemes = {"http", "https"};
  return schemes;
}

}  // namespace

SchemeRegistry::SchemeRegistry() = default;
SchemeRegistry::~SchemeRegistry() = default;

// The reference points into schemes_, so it must not be used after the mutex is released.
std::vector<std::string>& SchemeRegistry::ListLocked(SchemeList list) {
  for (const ClientList& entry : kClientLists) {
    if (entry.list == list)
      return schemes_.*entry.member;
  }
  NOTREACHED();
  return schemes_.standard_schemes;
}

const std::vector<std::string>& SchemeRegistry::ListLocked(
    SchemeList list) const {
  return const_cast<SchemeRegistry*>(this)->ListLocked(list);
}

// Takes no lock itself because RegisterContentSchemes() calls it with the mutex held, and
// std::mutex cannot be locked twice by one thread. Adding "App" and then "app" returns true both
// times and leaves one "app".
bool SchemeRegistry::AddSchemeLocked(SchemeList list, std::string_view scheme) {
  if (locked_ || !IsValidSchemeName(scheme))
    return false;
  std::string lower = base::ToLowerASCII(scheme);
  std::vector<std::string>& entries = ListLocked(list);
  if (std::find(entries.begin(), entries.end(), lower) == entries.end())
    entries.push_back(std::move(lower));
  return true;
}

bool SchemeRegistry::AddScheme(SchemeList list, std::string_view scheme) {
  std::lock_guard<std::mutex> guard(lock_);
  return AddSchemeLocked(list, scheme);
}

bool SchemeRegistry::Contains(SchemeList list, std::string_view scheme) const {
  std::lock_guard<std::mutex> guard(lock_);
  const std::vector<std::string>& entries = ListLocked(list);
  return std::any_of(entries.begin(), entries.end(),
                     [scheme](const std::string& entry) {
                       // Entries are already lower case; ignoring case here is for the caller's
                       // argument.
                       return base::EqualsCaseInsensitiveASCII(entry, scheme);
                     });
}

std::vector<std::string> SchemeRegistry::GetSchemes(SchemeList list) const {
  std::lock_guard<std::mutex> guard(lock_);
  // Copied while the mutex is held, so later additions do not disturb the caller.
  return ListLocked(list);
}

void SchemeRegistry::Lock() {
  std::lock_guard<std::mutex> guard(lock_);
  locked_ = true;
}

bool SchemeRegistry::IsLocked() const {
  std::lock_guard<std::mutex> guard(lock_);
  return locked_;
}

bool SchemeRegistry::IsRegistered() const {
  std::lock_guard<std::mutex> guard(lock_);
  return registered_;
}

void SchemeRegistry::ResetForTesting() {
  std::lock_guard<std::mutex> guard(lock_);
  schemes_ = ContentClient::Schemes();
  locked_ = false;
  registered_ = false;
}

SchemeRegistry& GetSchemeRegistry() {
  // Never destroyed, so code that runs during process exit can still use it.
  static base::NoDestructor<SchemeRegistry> registry;
  return *registry;
}

bool RegisterContentSchemes(ContentClient* client, bool lock_registry) {
  SchemeRegistry& registry = GetSchemeRegistry();
  // The client is asked outside the lock: it may look at the registry.
  {
    // Spares the client a second request when the registry is already filled.
    std::lock_guard<std::mutex> guard(registry.lock_);
    if (registry.registered_)
      return false;
  }
  ContentClient::Schemes additional;
  if (client)
    client->AddAdditionalSchemes(&additional);

  std::lock_guard<std::mutex> guard(registry.lock_);
  // Checked again because another thread may have filled the registry while the mutex was released
  // for the client.
  if (registry.registered_)
    return false;
  const ContentClient::Schemes platform = PlatformSchemes();
  const ContentClient::Schemes* const sources[] = {&platform, &additional};
  for (const ContentClient::Schemes* source : sources) {
    for (const ClientList& entry : kClientLists) {
      for (const std::string& scheme : source->*entry.member) {
        if (!registry.AddSchemeLocked(entry.list, scheme))
          LOG(ERROR) << "Ignoring invalid URL scheme \"" << scheme << "\"";
      }
    }
  }
  // Set under the same lock as the additions, so IsRegistered() cannot report true for a
  // half-filled registry.
  registry.registered_ = true;
  // Must follow the loops, because AddSchemeLocked() refuses everything once this is set.
  if (lock_registry)
    registry.locked_ = true;
  return true;
}

}  // namespace content

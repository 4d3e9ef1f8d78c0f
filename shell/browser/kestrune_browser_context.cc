/*
 * Keeps the sessions of the browser process, each with its directory, preferences, cache settings
 * and granted devices. A session is looked up by partition name or by path in a process-wide map
 * and built on the first request; later requests get the same object. The constructor settles the
 * cache settings and the directory, then opens the preferences there, which the zoom levels and
 * the media device salt share. The permission manager, download delegate and other helpers are
 * made on first use and owned by the session. The map is never destroyed, so
 * CommitAllPendingWrites() does the closing work that destructors would otherwise do.
 */
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/web_view_manager.h"

#include "shell/browser/kestrune_download_manager_delegate.h"

#include "shell/browser/cookie_change_relay.h"

#include <tuple>
#include <utility>

#include "base/command_line.h"
#include "base/no_destructor.h"
#include "base/path_service.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "shell/browser/kestrune_browser_client.h"
#include "shell/browser/kestrune_permission_manager.h"
#include "shell/browser/media/media_device_id_salt.h"
#include "shell/browser/net/proxy_resolve_queue.h"
#include "shell/browser/partition_prefs.h"
#include "shell/browser/session_storage_policy.h"
#include "shell/browser/zoom_level_delegate.h"
#include "shell/common/kestrune_paths.h"

namespace kestrune {

namespace {

// Bytes of a partition name that are escaped in its directory name.
bool NeedsEscape(unsigned char c) {
  // Control characters, the space, DEL and every byte of a non-ASCII character are escaped.
  if (c < 0x21 || c >= 0x7F) return true;
  // The percent sign is escaped as well, so a name cannot imitate an escape: "a b" gives a%20b,
  // while "a%20b" gives a%2520b. Slashes and dots pass through; PartitionPath() deals with them.
  switch (c) {
    case '"': case '#': case '%': case ':': case '<': case '>': case '?':
    case '[': case '\\': case ']': case '^': case '`': case '{': case '|':
    case '}':
      return true;
    default:
      return false;
  }
}

// Lower-cases ASCII letters, then escapes byte by byte: "My App" becomes my%20app.
std::string EscapePartitionName(const std::string& name) {
  std::string escaped;
  for (char ch : base::ToLowerASCII(name)) {
    // Where char is signed, a byte from 0x80 up would be negative and print as more than two hex
    // digits.
    const auto c = static_cast<unsigned char>(ch);
    if (NeedsEscape(c))
      escaped += base::StringPrintf("%%%02X", c);
    else
      escaped += ch;
  }
  return escaped;
}

}  // namespace

// A name and a path are different alternatives of the variant, so a name never equals a path with
// the same text.
KestruneBrowserContext::PartitionKey::PartitionKey(const std::string& name,
                                                   bool in_memory)
    : location(name), in_memory(in_memory) {}

// A session opened by path is always stored on disk.
KestruneBrowserContext::PartitionKey::PartitionKey(const base::FilePath& path)
    : location(path), in_memory(false) {}

// Orders by kind (names before paths), then by text, then on-disk before in-memory. The map needs
// this strict order: the name "a" on disk and "a" in memory are two sessions.
bool KestruneBrowserContext::PartitionKey::operator<(
    const PartitionKey& other) const {
  auto text = [](const PartitionKey& key) -> const std::string& {
    return key.location.index() == 0 ? std::get<0>(key.location)
                                     : std::get<1>(key.location).value();
  };
  // std::cref makes the tuples refer to the keys' own strings instead of copying them at each
  // comparison.
  return std::make_tuple(location.index(), std::cref(text(*this)),
                         in_memory) <
         std::make_tuple(other.location.index(), std::cref(text(other)),
                         other.in_memory);
}

bool KestruneBrowserContext::PartitionKey::operator==(
    const PartitionKey& other) const {
  // Derived from the order, so it cannot disagree with the map about which keys are the same.
  return !(*this < other) && !(other < *this);
}

// static
KestruneBrowserContext::BrowserContextMap&
KestruneBrowserContext::browser_context_map() {
  // Pages and their renderers refer to contexts until the process ends.
  static base::NoDestructor<BrowserContextMap> map;
  return *map;
}

// static
KestruneBrowserContext* KestruneBrowserContext::From(const std::string& name,
                                                     bool in_memory,
                                                     base::Value::Dict options) {
  // The lookup inserts an empty slot for a new key, and the reference lets the new session go
  // straight into it. Options count only on the call that creates the session; later calls ignore
  // theirs.
  PartitionKey key(name, in_memory);
  std::unique_ptr<KestruneBrowserContext>& context =
      browser_context_map()[key];
  if (!context)
    context.reset(new KestruneBrowserContext(key.location, in_memory, options));
  return context.get();
}

// static
KestruneBrowserContext* KestruneBrowserContext::FromPath(
    const base::FilePath& path,
    base::Value::Dict options) {
  // The path's text is the key as given, so "/a" and "/a/" are two different keys.
  PartitionKey key(path);
  std::unique_ptr<KestruneBrowserContext>& context =
      browser_context_map()[key];
  if (!context)
    context.reset(new KestruneBrowserContext(key.location, false, options));
  return context.get();
}

// static
void KestruneBrowserContext::CommitAllPendingWrites() {
  // The partitions close first: their zoom delegates were given these preferences, and a change
  // made while closing then still comes before the write.
  for (auto& [key, context] : browser_context_map()) {
    context->ShutdownStoragePartitions();
    context->prefs_->CommitPendingWrite();
  }
}

// static
base::FilePath KestruneBrowserContext::PartitionPath(
    const base::FilePath& session_data,
    const std::string& name) {
  base::FilePath path = session_data.Append("Partitions");
  // Slashes nest directories, but a name is not a path: empty and dot
  // segments would climb out of "Partitions" or merge with the parent.
  for (const std::string& segment :
       base::SplitString(EscapePartitionName(name), "/",
                         base::KEEP_WHITESPACE, base::SPLIT_WANT_ALL)) {
    // Skipping empty segments makes "a//b" the same directory as "a/b".
    if (segment.empty()) continue;
    // A segment made only of dots is written in escaped form: "a/../b" becomes
    // Partitions/a/%2E%2E/b. No other name can produce %2E, since its percent sign would have
    // become %25.
    if (segment.find_first_not_of('.') == std::string::npos) {
      std::string dots;
      for (size_t i = 0; i < segment.size(); ++i) dots += "%2E";
      path = path.Append(dots);
    } else {
      path = path.Append(segment);
    }
  }
  return path;
}

KestruneBrowserContext::KestruneBrowserContext(
    const std::variant<std::string, base::FilePath>& location,
    bool in_memory,
    const base::Value::Dict& options)
    : in_memory_(in_memory) {
  const base::CommandLine& command_line =
      *base::CommandLine::ForCurrentProcess();
  use_cache_ = !command_line.HasSwitch("disable-http-cache");
  // The session's own option wins over the switch in both directions: true turns the cache on even
  // under --disable-http-cache.
  if (std::optional<bool> cache = options.FindBool("cache")) use_cache_ = *cache;
  // An unparsable size is 0: the platform picks one.
  if (!base::StringToInt(command_line.GetSwitchValueASCII("disk-cache-size"),
                         &max_cache_size_)) {
    // A failed conversion can still leave a partial number behind, such as 12 for "12x", so the
    // value is cleared explicitly.
    max_cache_size_ = 0;
  }

  if (const base::FilePath* directory = std::get_if<base::FilePath>(&location)) {
    path_ = *directory;
  } else {
    base::PathService::Get(DIR_SESSION_DATA, &path_);
    const std::string& name = std::get<std::string>(location);
    // The unnamed session and all in-memory ones have the session-data directory itself as their
    // path; only named sessions on disk get one under Partitions.
    if (!in_memory_ && !name.empty()) path_ = PartitionPath(path_, name);
  }
  // Needs the final path_, so it comes after the choice above.
  prefs_ = std::make_unique<PartitionPrefs>(path_, in_memory_);
  storage_policy_ = base::MakeRefCounted<SessionStoragePolicy>();
  cookie_change_relay_ = std::make_unique<CookieChangeRelay>(this);
}

content::SpecialStoragePolicy* KestruneBrowserContext::GetSpecialStoragePolicy() {
  return storage_policy_.get();
}

WebViewManager* KestruneBrowserContext::GetGuestManager() {
  if (!guest_manager_)
    guest_manager_ = std::make_unique<WebViewManager>();
  return guest_manager_.get();
}

KestruneBrowserContext::~KestruneBrowserContext() {
  // Members are destroyed only after this body, so without the reset the relay would outlive the
  // storage partitions.
  cookie_change_relay_.reset();
  ShutdownStoragePartitions();
}

base::FilePath KestruneBrowserContext::GetPath() {
  return path_;
}

bool KestruneBrowserContext::IsOffTheRecord() {
  return in_memory_;
}

std::unique_ptr<content::ZoomLevelDelegate>
KestruneBrowserContext::CreateZoomLevelDelegate(
    const base::FilePath& partition_path) {
  // Without a delegate, an in-memory session's zoom levels are not saved.
  if (in_memory_) return nullptr;
  return std::make_unique<ZoomLevelDelegate>(prefs(), partition_path);
}

content::PermissionControllerDelegate*
KestruneBrowserContext::GetPermissionControllerDelegate() {
  // The content layer gets the same manager the session's other callers do, so both see one set of
  // permission decisions.
  return GetPermissionManager();
}

content::DownloadManagerDelegate*
KestruneBrowserContext::GetDownloadManagerDelegate() {
  if (!download_delegate_) {
    download_delegate_ =
        std::make_unique<SessionDownloadDelegate>(GetDownloadManager());
  }
  return download_delegate_.get();
}

KestrunePermissionManager* KestruneBrowserContext::GetPermissionManager() {
  if (!permission_manager_)
    permission_manager_ = std::make_unique<KestrunePermissionManager>(this);
  return permission_manager_.get();
}

void KestruneBrowserContext::GrantDevicePermission(
    const url::Origin& origin,
    const base::Value::Dict& device,
    blink::PermissionType permission) {
  // Stores a copy, as a Dict cannot be copied implicitly. Granting twice adds a second entry,
  // which is harmless because revoking removes all that match.
  granted_devices_[permission][origin].push_back(device.Clone());
}

void KestruneBrowserContext::RevokeDevicePermission(
    const url::Origin& origin,
    const base::Value::Dict& device,
    blink::PermissionType permission) {
  // Uses find() so that revoking something never granted creates no empty entries.
  auto type_it = granted_devices_.find(permission);
  if (type_it == granted_devices_.end()) return;
  auto origin_it = type_it->second.find(origin);
  if (origin_it == type_it->second.end()) return;
  // The list may end up empty; CheckDevicePermission() treats that as no grant.
  std::erase_if(origin_it->second, [&](const base::Value::Dict& entry) {
    return DoesDeviceMatch(device, entry, permission);
  });
}

bool KestruneBrowserContext::CheckDevicePermission(
    const url::Origin& origin,
    const base::Value::Dict& device,
    blink::PermissionType permission) const {
  // A permission or origin without grants means no; otherwise one matching entry is enough.
  auto type_it = granted_devices_.find(permission);
  if (type_it == granted_devices_.end()) return false;
  auto origin_it = type_it->second.find(origin);
  if (origin_it == type_it->second.end()) return false;
  for (const base::Value::Dict& entry : origin_it->second) {
    if (DoesDeviceMatch(device, entry, permission)) return true;
  }
  return false;
}

// static
bool KestruneBrowserContext::DoesDeviceMatch(const base::Value::Dict& device,
                                             const base::Value::Dict& entry,
                                             blink::PermissionType permission) {
  auto same_int = [&](const char* key) {
    // Compares optionals, so a key missing on both sides counts as equal and a key missing on one
    // side does not.
    return device.FindInt(key) == entry.FindInt(key);
  };
  // The device permissions are in an enum of their own, so the two types are compared by number.
  const int type = static_cast<int>(permission);
  if (type == static_cast<int>(KestrunePermissionType::HID) ||
      type == static_cast<int>(KestrunePermissionType::USB)) {
    if (!same_int("vendorId") || !same_int("productId")) return false;
    const std::string* serial = device.FindString("serialNumber");
    const std::string* stored = entry.FindString("serialNumber");
    // Both sides need a serial number here: equal vendor and product ids alone do not match.
    return serial && stored && *serial == *stored;
  }
  if (type == static_cast<int>(KestrunePermissionType::SERIAL)) {
    if (!same_int("vendor_id") || !same_int("product_id")) return false;
    const std::string* serial = device.FindString("serial_number");
    const std::string* stored = entry.FindString("serial_number");
    // Looser than above: the serial number rules a port out only when both sides have one and they
    // differ. An entry without one matches every port with its vendor and product ids.
    return !serial || !stored || *serial == *stored;
  }
  return false;
}

std::string KestruneBrowserContext::GetMediaDeviceIDSalt() {
  if (!media_device_id_salt_)
    media_device_id_salt_ = std::make_unique<MediaDeviceIDSalt>(prefs());
  return media_device_id_salt_->GetSalt();
}

PrefService* KestruneBrowserContext::prefs() {
  return prefs_->prefs();
}

std::string KestruneBrowserContext::GetUserAgent() const {
  // A user agent set on the session wins even if it is empty; otherwise the client's applies, and
  // without a client the result is empty.
  if (user_agent_) return *user_agent_;
  KestruneBrowserClient* client = KestruneBrowserClient::Get();
  return client ? client->GetUserAgent() : std::string();
}

void KestruneBrowserContext::SetUserAgent(const std::string& user_agent) {
  user_agent_ = user_agent;
}

void KestruneBrowserContext::SetAcceptLanguages(const std::string& languages) {
  // The finished header value is stored, not the list it was made from.
  accept_language_ = MakeAcceptLanguageHeader(languages);
}

// static
std::string KestruneBrowserContext::MakeAcceptLanguageHeader(
    const std::string& languages) {
  // Earlier languages are preferred: "fr, en,de" becomes fr,en;q=0.9,de;q=0.8. An empty list gives
  // an empty header.
  std::string header;
  // Counted in whole tenths; the first language is at 10 and gets no q, which HTTP reads as 1.
  int quality = 10;
  for (const std::string& language :
       base::SplitString(languages, ",", base::TRIM_WHITESPACE,
                         base::SPLIT_WANT_NONEMPTY)) {
    if (!header.empty()) header += ',';
    header += language;
    if (quality < 10) header += base::StringPrintf(";q=0.%d", quality);
    // Stops at 1, so the tenth language and those after it all get q=0.1; in HTTP a q of 0 would
    // mean the language is not acceptable.
    if (quality > 1) --quality;
  }
  return header;
}

}  // namespace kestrune

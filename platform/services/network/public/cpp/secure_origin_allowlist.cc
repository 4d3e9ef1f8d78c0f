/*
 * Decides which URLs count as trustworthy, with a process-wide list of exceptions taken from a
 * command-line switch. The constructor parses the value into two vectors: entries_, which
 * IsOriginAllowlisted() matches against, and canonical_, the text form that also serves to find
 * duplicates. GetInstance() builds the shared list on first use under a lock.
 * IsUrlPotentiallyTrustworthy() asks it last, when neither the scheme nor a loopback host has
 * settled the answer.
 */
#include "services/network/public/cpp/secure_origin_allowlist.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "base/command_line.h"
#include "base/logging.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "net/base/registry_controlled_domain.h"
#include "services/network/public/cpp/network_switches.h"
#include "url/url_util.h"

namespace network {
namespace {

constexpr char kNotAnOrigin[] =
    "not an origin such as http://example.test:8080 nor a host pattern such "
    "as http://*.example.test";
constexpr char kNotOnlyAnOrigin[] =
    "an entry is an origin, without user name, path, query or fragment";
constexpr char kMisplacedWildcard[] =
    "a wildcard stands only at the start of the host, as \"*.\"";
constexpr char kTooBroad[] =
    "too broad: a wildcard stands for the subdomains of one registrable "
    "domain, not of a public suffix or an address range";

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

// A domain a "*." may cover: one that can be registered, not a public
// suffix ("test", "co.uk", "github.io") nor the start of an IPv4 address.
bool IsPatternDomain(std::string_view domain) {
  // The last label tells an address from a name: "10.0.0" ends in "0" and is refused, and "test"
  // has no dot at all. For "co.uk" the registry lookup comes back empty, while "example.co.uk"
  // gives itself and passes.
  const size_t last_dot = domain.rfind('.');
  if (last_dot == std::string_view::npos ||
      IsDigits(domain.substr(last_dot + 1))) {
    return false;
  }
  return !net::registry_controlled_domains::GetDomainAndRegistry(domain)
              .empty();
}

std::mutex& InstanceLock() {
  static std::mutex lock;
  return lock;
}

// Allocated once and never freed, so no destructor runs at exit while another thread may still
// read the list. Callers hold InstanceLock() while they use the optional.
std::optional<SecureOriginAllowlist>& Instance() {
  static std::optional<SecureOriginAllowlist>* instance =
      new std::optional<SecureOriginAllowlist>();
  return *instance;
}

}  // namespace

SecureOriginAllowlist::SecureOriginAllowlist(std::string_view value) {
  for (const std::string& text : base::SplitString(
           value, ",", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
    const char* refusal = nullptr;
    const GURL url(text);
    std::string host = url.host();
    const size_t wildcard = host.find('*');
    // Tested before validity, since a bare "*" is no valid URL and would otherwise be reported as
    // not an origin.
    if (text == "*" || host == "*") {
      refusal = kTooBroad;
    } else if (!url.is_valid() || !url.has_host()) {
      refusal = kNotAnOrigin;
    } else if (url.has_username() || url.has_password() || url.has_query() ||
               url.has_ref() ||
               (url.path_piece() != "" && url.path_piece() != "/")) {
      refusal = kNotOnlyAnOrigin;
    } else if (wildcard != std::string::npos &&
               (wildcard != 0 || !base::StartsWith(host, "*.") ||
                host.find('*', 1) != std::string::npos)) {
      refusal = kMisplacedWildcard;
    } else if (wildcard == 0 && !IsPatternDomain(host.substr(2))) {
      refusal = kTooBroad;
    }
    // An invalid URL gives an opaque origin too, so the check below leaves a reason already found
    // in place.
    const url::Origin origin = url::Origin::Create(url);
    if (!refusal && origin.opaque())
      refusal = kNotAnOrigin;
    if (refusal) {
      LOG(WARNING) << "Ignoring \"" << text << "\" in --"
                   << switches::kUnsafelyTreatInsecureOriginAsSecure << ": "
                   << refusal;
      continue;
    }

    Entry entry;
    entry.scheme = url.scheme();
    // This is the effective port: an http entry that names none stores 80, and so matches whether
    // or not the port was written out.
    entry.port = origin.port();
    entry.subdomains_only = wildcard == 0;
    entry.host = entry.subdomains_only ? host.substr(2) : host;
    // A pattern is kept as written, lower-cased and without a default
    // port; an origin as it serializes.
    std::string canonical =
        entry.subdomains_only
            ? entry.scheme + "://" + host +
                  (url.has_port() ? ":" + url.port() : std::string())
            : origin.Serialize();
    if (std::find(canonical_.begin(), canonical_.end(), canonical) !=
        canonical_.end()) {
      continue;
    }
    // The two vectors grow together, so an index means the same entry in both.
    canonical_.push_back(std::move(canonical));
    entries_.push_back(std::move(entry));
  }
}

SecureOriginAllowlist::SecureOriginAllowlist(const SecureOriginAllowlist&) =
    default;
SecureOriginAllowlist& SecureOriginAllowlist::operator=(
    const SecureOriginAllowlist&) = default;
SecureOriginAllowlist::~SecureOriginAllowlist() = default;

// static
const SecureOriginAllowlist& SecureOriginAllowlist::GetInstance() {
  std::lock_guard<std::mutex> hold(InstanceLock());
  std::optional<SecureOriginAllowlist>& instance = Instance();
  // Parsing happens under the lock, so two threads that arrive together build one list. If the
  // command line is not initialized yet, an empty list is built and kept just the same.
  if (!instance) {
    std::string value;
    if (base::CommandLine::InitializedForCurrentProcess()) {
      value = base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
          switches::kUnsafelyTreatInsecureOriginAsSecure);
    }
    instance.emplace(value);
  }
  return *instance;
}

// static
void SecureOriginAllowlist::ResetForTesting() {
  std::lock_guard<std::mutex> hold(InstanceLock());
  // Destroys the list, so a reference obtained from GetInstance() before this must no longer be
  // used.
  Instance().reset();
}

bool SecureOriginAllowlist::IsOriginAllowlisted(
    const url::Origin& origin) const {
  if (origin.opaque())
    return false;
  const std::string& host = origin.host();
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    if (e.scheme != origin.scheme() || e.port != origin.port())
      return false;
    if (!e.subdomains_only)
      return e.host == host;
    // With the pattern host "wild.test" (9 characters), "a.wild.test" has 11, more than 10, and
    // its character at 11 - 9 - 1 = 1 is the dot. "notwild.test" has "t" at index 2 and fails, and
    // "wild.test" fails on length.
    return host.size() > e.host.size() + 1 && base::EndsWith(host, e.host) &&
           host[host.size() - e.host.size() - 1] == '.';
  });
}

bool IsUrlPotentiallyTrustworthy(const GURL& url) {
  if (!url.is_valid())
    return false;
  const std::vector<std::string>& secure = url::GetSecureSchemes();
  // Schemes come before the origin, because a data or about:blank URL is accepted here although
  // its origin is opaque and would fail below.
  if (url.SchemeIsFile() ||
      std::find(secure.begin(), secure.end(), url.scheme()) != secure.end()) {
    return true;
  }
  const url::Origin origin = url::Origin::Create(url);
  if (origin.opaque())
    return false;
  const std::string& host = origin.host();
  // The leading dot keeps out "notlocalhost", and the IP test keeps out a name such as
  // "127.example.test" that merely starts like a loopback address.
  if (host == "localhost" || base::EndsWith(host, ".localhost") ||
      host == "[::1]" ||
      (url.HostIsIPAddress() && base::StartsWith(host, "127."))) {
    return true;
  }
  return SecureOriginAllowlist::GetInstance().IsOriginAllowlisted(origin);
}

}  // namespace network

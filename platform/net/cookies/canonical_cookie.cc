/*
 * Turns cookie parts supplied by a caller into a CanonicalCookie and decides which hosts and paths
 * a cookie covers. CreateSanitizedCookie checks the scheme, text, domain, path and secure source
 * in that order and stops at the first failure with one reason in the status. The name prefixes
 * come last because they depend on the resolved domain and path. A leading dot in the stored
 * domain marks a domain cookie; IsHostCookie, the prefix rules and IsDomainMatch rely on it.
 */
#include "net/cookies/canonical_cookie.h"

#include "base/strings/string_util.h"
#include "net/base/registry_controlled_domain.h"

namespace net {

namespace {

// Control characters end a cookie line in the store's files and headers;
// ';' would split it.
bool IsValidCookieText(const std::string& text, bool is_name) {
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and fail
  // the control character test, so UTF-8 text would be refused.
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\t') || c == 0x7f || c == ';')
      return false;
    // The first '=' separates name from value, so a name cannot hold one, while a value such as
    // "a=b" can.
    if (is_name && c == '=')
      return false;
  }
  return true;
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (base::ToLowerASCII(text[i]) != base::ToLowerASCII(prefix[i]))
      return false;
  }
  return true;
}

bool IsLoopbackHost(const GURL& url) {
  std::string host = url.HostNoBrackets();
  return host == "localhost" || base::EndsWith(host, ".localhost") ||
         host == "::1" || base::StartsWith(host, "127.");
}

// Secure cookies may come from cryptographic schemes and from the loopback
// host (which nobody else can reach).
bool IsSecureSource(const GURL& url) {
  return url.SchemeIs("https") || url.SchemeIs("wss") || IsLoopbackHost(url);
}

// The prefixes match in any letter case, so "__host-id" is bound by the same rules as "__Host-id".
// Names without a prefix pass.
bool PrefixRulesHold(const CanonicalCookie& cookie, bool secure_source) {
  if (StartsWithNoCase(cookie.name, "__Secure-"))
    return cookie.secure && secure_source;
  if (StartsWithNoCase(cookie.name, "__Host-"))
    return cookie.secure && secure_source && cookie.IsHostCookie() &&
           cookie.path == "/";
  return true;
}

}  // namespace

bool IsCookieableScheme(const GURL& url) {
  return url.SchemeIs("http") || url.SchemeIs("https") || url.SchemeIs("ws") ||
         url.SchemeIs("wss");
}

// Cuts the path before its last slash: "/a/b/c" gives "/a/b" and "/a/" gives "/a". For "/a" the
// last slash is the first character, and cutting there would leave nothing, so the result is "/".
std::string CanonPathFromUrl(const GURL& url) {
  std::string path = url.path();
  if (path.empty() || path[0] != '/')
    return "/";
  size_t last_slash = path.rfind('/');
  if (last_slash == 0)
    return "/";
  return path.substr(0, last_slash);
}

// static
bool CanonicalCookie::CreateSanitizedCookie(
    const GURL& url, const std::string& name, const std::string& value,
    const std::string& domain, const std::string& path, int64_t creation_time,
    int64_t expiry_time, int64_t last_access_time, bool secure, bool http_only,
    CookieSameSite same_site, CookiePriority priority, bool same_party,
    CanonicalCookie* out, CookieInclusionStatus* status) {
  *status = CookieInclusionStatus();
  // The status has just been reset, so a reused object carries no old reasons. `out` is written
  // only after the last check passes.
  if (!url.is_valid() || !IsCookieableScheme(url) || url.host().empty()) {
    status->AddExclusionReason(CookieInclusionStatus::EXCLUDE_NONCOOKIEABLE_SCHEME);
    return false;
  }
  if (!IsValidCookieText(name, true) || !IsValidCookieText(value, false) ||
      (name.empty() && value.empty())) {
    status->AddExclusionReason(CookieInclusionStatus::EXCLUDE_FAILURE_TO_STORE);
    return false;
  }

  const std::string host = base::ToLowerASCII(url.host());
  std::string cookie_domain;
  if (domain.empty()) {
    cookie_domain = host;
  } else {
    std::string wanted = base::ToLowerASCII(domain);
    if (!wanted.empty() && wanted[0] == '.')
      wanted.erase(0, 1);
    bool covers_host = wanted == host ||
                       (!url.HostIsIPAddress() && base::EndsWith(host, "." + wanted));
    if (wanted.empty() || !covers_host) {
      status->AddExclusionReason(CookieInclusionStatus::EXCLUDE_INVALID_DOMAIN);
      return false;
    }
    if (url.HostIsIPAddress()) {
      cookie_domain = host;
    } else if (registry_controlled_domains::GetDomainAndRegistry(wanted).empty()) {
      // A public suffix may only name the host itself, as a host cookie.
      if (wanted != host) {
        status->AddExclusionReason(CookieInclusionStatus::EXCLUDE_INVALID_DOMAIN);
        return false;
      }
      // Without the leading dot, the cookie goes back to this exact host and not to the names
      // below it.
      cookie_domain = host;
    } else {
      // The dot is added even when the domain equals the host, so naming "example.com" from
      // example.com also covers its subdomains, unlike leaving the domain empty.
      cookie_domain = "." + wanted;
    }
  }

  std::string cookie_path = path;
  if (cookie_path.empty()) {
    cookie_path = CanonPathFromUrl(url);
  } else if (cookie_path[0] != '/' || !IsValidCookieText(cookie_path, false)) {
    status->AddExclusionReason(CookieInclusionStatus::EXCLUDE_FAILURE_TO_STORE);
    return false;
  }

  const bool secure_source = IsSecureSource(url);
  if (secure && !secure_source) {
    status->AddExclusionReason(CookieInclusionStatus::EXCLUDE_SECURE_ONLY);
    return false;
  }

  CanonicalCookie cookie;
  cookie.name = name;
  cookie.value = value;
  cookie.domain = cookie_domain;
  cookie.path = cookie_path;
  cookie.creation_time = creation_time;
  cookie.expiry_time = expiry_time;
  cookie.last_access_time = last_access_time;
  cookie.secure = secure;
  cookie.http_only = http_only;
  cookie.same_site = same_site;
  cookie.priority = priority;
  cookie.same_party = same_party;
  // The domain and path must already be filled in here: "__Host-id" fails with domain
  // ".example.com" or path "/app".
  if (!PrefixRulesHold(cookie, secure_source)) {
    status->AddExclusionReason(CookieInclusionStatus::EXCLUDE_INVALID_PREFIX);
    return false;
  }
  *out = std::move(cookie);
  return true;
}

bool CanonicalCookie::IsCanonical() const {
  if (!IsValidCookieText(name, true) || !IsValidCookieText(value, false) ||
      (name.empty() && value.empty()))
    return false;
  if (path.empty() || path[0] != '/' || domain.empty() || domain == "." ||
      base::ToLowerASCII(domain) != domain)
    return false;
  // Prefixed names promise what a secure source gave; without the source
  // only the cookie's own side of the promise can be checked.
  return PrefixRulesHold(*this, true);
}

bool CanonicalCookie::IsDomainMatch(const std::string& host) const {
  if (IsHostCookie())
    return host == domain;
  // For ".example.com", `bare` is "example.com", which matches itself; other hosts must end with
  // the dotted form, so "badexample.com" does not.
  std::string_view bare = std::string_view(domain).substr(1);
  return host == bare ||
         (host.size() > bare.size() && base::EndsWith(host, domain));
}

bool CanonicalCookie::IsOnPath(const std::string& url_path) const {
  if (path == url_path || path == "/")
    return true;
  if (!base::StartsWith(url_path, path))
    return false;
  // Equal strings returned earlier, so `url_path` is longer than `path` here and the index is in
  // range. Path "/docs" covers "/docs/a" but not "/docsearch". `path` must not be empty, as back()
  // needs a character.
  return path.back() == '/' || url_path[path.size()] == '/';
}

}  // namespace net

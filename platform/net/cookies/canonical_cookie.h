#ifndef NET_COOKIES_CANONICAL_COOKIE_H_
#define NET_COOKIES_CANONICAL_COOKIE_H_

#include <cstdint>
#include <string>

#include "url/gurl.h"

namespace net {

enum class CookieSameSite : int32_t {
  UNSPECIFIED = -1,
  NO_RESTRICTION = 0,
  LAX_MODE = 1,
  STRICT_MODE = 2,
};

enum CookiePriority : int32_t {
  COOKIE_PRIORITY_LOW = 0,
  COOKIE_PRIORITY_MEDIUM = 1,
  COOKIE_PRIORITY_HIGH = 2,
};

enum class CookieChangeCause : int32_t {
  INSERTED = 0,
  EXPLICIT = 1,
  UNKNOWN_DELETION = 2,
  OVERWRITE = 3,
  EXPIRED = 4,
  EVICTED = 5,
  EXPIRED_OVERWRITE = 6,
};

// Why a cookie was not stored or not sent: a set of reasons, empty for a
// cookie that is included.
class CookieInclusionStatus {
 public:
  enum ExclusionReason : uint32_t {
    EXCLUDE_UNKNOWN_ERROR = 0,
    EXCLUDE_HTTP_ONLY = 1,
    EXCLUDE_SECURE_ONLY = 2,
    EXCLUDE_DOMAIN_MISMATCH = 3,
    EXCLUDE_NOT_ON_PATH = 4,
    EXCLUDE_SAMESITE_STRICT = 5,
    EXCLUDE_SAMESITE_LAX = 6,
    EXCLUDE_SAMESITE_NONE_INSECURE = 7,
    EXCLUDE_FAILURE_TO_STORE = 8,
    EXCLUDE_NONCOOKIEABLE_SCHEME = 9,
    EXCLUDE_INVALID_DOMAIN = 10,
    EXCLUDE_INVALID_PREFIX = 11,
    EXCLUDE_OVERWRITE_HTTP_ONLY = 12,
    EXCLUDE_OVERWRITE_SECURE = 13,
  };

  CookieInclusionStatus() = default;
  explicit CookieInclusionStatus(ExclusionReason reason) { AddExclusionReason(reason); }
  static CookieInclusionStatus FromBits(uint32_t bits) {
    CookieInclusionStatus status;
    status.bits_ = bits;
    return status;
  }

  bool IsInclude() const { return bits_ == 0; }
  bool HasExclusionReason(ExclusionReason reason) const {
    return bits_ & (1u << reason);
  }
  void AddExclusionReason(ExclusionReason reason) { bits_ |= 1u << reason; }
  uint32_t bits() const { return bits_; }

 private:
  uint32_t bits_ = 0;
};

// The context a cookie is read or written in.
struct CookieOptions {
  enum class SameSiteContext : int32_t {
    CROSS_SITE = 0,
    SAME_SITE_LAX_METHOD_UNSAFE = 1,
    SAME_SITE_LAX = 2,
    SAME_SITE_STRICT = 3,
  };
  bool include_httponly = false;
  SameSiteContext same_site_context = SameSiteContext::CROSS_SITE;
  bool update_access_time = true;

  // What the browser's own cookie API uses: everything, without touching
  // access times.
  static CookieOptions MakeAllInclusive() {
    return {true, SameSiteContext::SAME_SITE_STRICT, false};
  }
};

// One cookie as the store keeps it. Times are microseconds since
// 1601-01-01 UTC (the store's epoch); 0 means none.
struct CanonicalCookie {
  // Unix epoch in the store's epoch.
  static constexpr int64_t kUnixEpochOffset = 11644473600000000;

  std::string name;
  std::string value;
  std::string domain;
  std::string path;
  int64_t creation_time = 0;
  int64_t expiry_time = 0;
  int64_t last_access_time = 0;
  bool secure = false;
  bool http_only = false;
  CookieSameSite same_site = CookieSameSite::UNSPECIFIED;
  CookiePriority priority = COOKIE_PRIORITY_MEDIUM;
  bool same_party = false;

  bool IsPersistent() const { return expiry_time != 0; }
  bool IsHostCookie() const { return domain.empty() || domain[0] != '.'; }
  bool IsDomainCookie() const { return !IsHostCookie(); }

  // Builds a cookie from the browser's own API, checking each part the way
  // a Set-Cookie line would be checked for `url`. Empty `domain` makes a
  // host cookie; empty `path` takes the URL's directory. Returns false with
  // the reasons in `status` when the parts do not make a cookie.
  static bool CreateSanitizedCookie(
      const GURL& url, const std::string& name, const std::string& value,
      const std::string& domain, const std::string& path,
      int64_t creation_time, int64_t expiry_time, int64_t last_access_time,
      bool secure, bool http_only, CookieSameSite same_site,
      CookiePriority priority, bool same_party, CanonicalCookie* out,
      CookieInclusionStatus* status);

  // Whether the fields are in the form the store keeps: a valid name and
  // value, a lower-case domain, a path starting with "/", and prefix rules.
  bool IsCanonical() const;

  // Whether `host` (lower case) is one this cookie's domain covers.
  bool IsDomainMatch(const std::string& host) const;
  // RFC 6265 path-match of a request path.
  bool IsOnPath(const std::string& url_path) const;
};

// Whether cookies may be set from URLs of this scheme.
bool IsCookieableScheme(const GURL& url);

// The directory part of a URL's path, as cookies without a Path take it.
std::string CanonPathFromUrl(const GURL& url);

}  // namespace net

#endif  // NET_COOKIES_CANONICAL_COOKIE_H_

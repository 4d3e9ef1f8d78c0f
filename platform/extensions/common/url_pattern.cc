/*
 * Parses extension match patterns and tests URLs against them. Parse splits a pattern into scheme,
 * host, port and path, and MatchesURL checks a URL against them in that order, so Parse has to
 * succeed before matching makes sense. The scheme mask given to the constructor limits both which
 * schemes a pattern may name and which URLs can match. URLPatternSet accepts a URL as soon as one
 * of its patterns does.
 */
#include "extensions/common/url_pattern.h"

#include "base/strings/pattern.h"
#include "base/strings/string_util.h"

namespace extensions {

namespace {

struct SchemeBit {
  const char* name;
  int bit;
};
constexpr SchemeBit kSchemes[] = {
    {"http", URLPattern::kHttp},       {"https", URLPattern::kHttps},
    {"file", URLPattern::kFile},       {"ftp", URLPattern::kFtp},
    {"chrome-extension", URLPattern::kExtension},
    {"ws", URLPattern::kWs},           {"wss", URLPattern::kWss},
    {"data", URLPattern::kData},       {"about", URLPattern::kAbout},
};

// The comparison is exact, so the scheme must already be lower case. An unknown scheme gives 0,
// which fails the mask test even with kAll.
int BitOfScheme(const std::string& scheme) {
  for (const SchemeBit& entry : kSchemes) {
    if (scheme == entry.name) return entry.bit;
  }
  return 0;
}

}  // namespace

URLPattern::URLPattern(int valid_schemes) : valid_schemes_(valid_schemes) {}

std::string URLPattern::Parse(const std::string& pattern) {
  text_ = pattern;
  // The mask is not consulted here; MatchesScheme applies it to each URL, so "<all_urls>" still
  // covers just the permitted schemes.
  if (pattern == "<all_urls>") {
    match_all_urls_ = true;
    scheme_ = "*";
    host_.clear();
    match_subdomains_ = true;
    path_ = "/*";
    return std::string();
  }
  const size_t separator = pattern.find("://");
  const bool file_like = base::StartsWith(pattern, "file:");
  if (separator == std::string::npos) return "Missing scheme separator.";
  scheme_ = base::ToLowerASCII(pattern.substr(0, separator));
  // With kUserScriptSchemes (bits 1+2+4+8 = 15), "ws" (bit 32) gives 32 & 15 = 0 and is refused.
  if (scheme_ != "*" && !(BitOfScheme(scheme_) & valid_schemes_))
    return "Invalid scheme.";
  if (scheme_ == "*" && !(valid_schemes_ & (kHttp | kHttps)))
    return "Invalid scheme.";
  const size_t host_start = separator + 3;
  size_t path_start = pattern.find('/', host_start);
  if (path_start == std::string::npos) {
    return file_like ? "Empty path." : "Empty path.";
  }
  std::string host_port = pattern.substr(host_start, path_start - host_start);
  if (host_port.empty() && scheme_ != "file") return "Empty host.";
  const size_t colon = host_port.rfind(':');
  if (colon != std::string::npos && host_port.find(']') == std::string::npos) {
    port_ = host_port.substr(colon + 1);
    host_port = host_port.substr(0, colon);
    if (port_ != "*") {
      if (port_.empty() || port_.size() > 5) return "Invalid port.";
      for (char c : port_) {
        if (!base::IsAsciiDigit(c)) return "Invalid port.";
      }
    }
  }
  host_ = base::ToLowerASCII(host_port);
  match_subdomains_ = false;
  // An empty `host_` together with `match_subdomains_` is how MatchesHost recognizes "any host".
  if (host_ == "*") {
    match_subdomains_ = true;
    host_.clear();
  } else if (base::StartsWith(host_, "*.")) {
    match_subdomains_ = true;
    host_ = host_.substr(2);
  }
  // The leading wildcard is already stripped, so a star left here sits elsewhere, as in "a.*.com".
  if (host_.find('*') != std::string::npos) return "Invalid host wildcard.";
  path_ = pattern.substr(path_start);
  return std::string();
}

bool URLPattern::MatchesScheme(const std::string& scheme) const {
  if (!(BitOfScheme(scheme) & valid_schemes_)) return false;
  if (scheme_ == "*") {
    if (match_all_urls_) return true;
    // The "*" scheme stays limited to these two even when the mask permits more.
    return scheme == "http" || scheme == "https";
  }
  return scheme == scheme_;
}

bool URLPattern::MatchesHost(const GURL& url) const {
  if (match_subdomains_ && host_.empty()) return true;
  const std::string host = url.host();
  if (host == host_) return true;
  if (!match_subdomains_) return false;
  return host.size() > host_.size() &&
         base::EndsWith(host, host_) &&
         host[host.size() - host_.size() - 1] == '.';
}

bool URLPattern::MatchesURL(const GURL& url) const {
  if (!url.is_valid()) return false;
  if (!MatchesScheme(url.scheme())) return false;
  if (match_all_urls_) return true;
  if (scheme_ != "file" && !MatchesHost(url)) return false;
  if (port_ != "*") {
    if (std::to_string(url.EffectiveIntPort()) != port_) return false;
  }
  // The glob sees path and query together but no fragment: "/a" does not match "/a?x=1", while
  // "/a*" does.
  std::string path = url.path();
  if (url.has_query()) path += "?" + url.query();
  return base::MatchPattern(path, path_);
}

URLPatternSet::URLPatternSet() = default;
URLPatternSet::URLPatternSet(const URLPatternSet&) = default;
URLPatternSet& URLPatternSet::operator=(const URLPatternSet&) = default;
URLPatternSet::~URLPatternSet() = default;

// An empty set matches nothing.
bool URLPatternSet::MatchesURL(const GURL& url) const {
  for (const URLPattern& pattern : patterns_) {
    if (pattern.MatchesURL(url)) return true;
  }
  return false;
}

std::vector<std::string> URLPatternSet::ToStrings() const {
  std::vector<std::string> out;
  for (const URLPattern& pattern : patterns_) out.push_back(pattern.GetAsString());
  return out;
}

}  // namespace extensions

/*
 * Turns the text of a match pattern into scheme, host, port and path parts and tests URLs against
 * them. Parse runs ParseText, which clears the object, fills the fields part by part and returns
 * at the first error. Parse then records the outcome in valid_, and MatchesURL reads that first,
 * so fields left half filled by a failed parse are never compared. MatchesURL goes through scheme,
 * host and port and leaves path and query to GlobMatches.
 */
#include "shell/browser/net/web_request_url_pattern.h"

#include <cctype>

#include "base/strings/string_util.h"

namespace kestrune {

namespace {

bool IsValidSchemeText(const std::string& scheme) {
  if (scheme == "*")
    return true;
  // The cast matters: the cctype functions are undefined for a negative char, which a non-ASCII
  // byte can be.
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0])))
    return false;
  for (char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' &&
        c != '.')
      return false;
  }
  return true;
}

bool IsHostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' ||
         c == '_' || c == '[' || c == ']' || c == ':';
}

// "*" stands for any run of characters; everything else is literal.
bool GlobMatches(std::string_view text, std::string_view glob) {
  size_t t = 0, g = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (g < glob.size() && glob[g] == '*') {
      star = g++;
      mark = t;
    } else if (g < glob.size() && glob[g] == text[t]) {
      ++g;
      ++t;
    } else if (star != std::string_view::npos) {
      g = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*')
    ++g;
  return g == glob.size();
}

}  // namespace

WebRequestURLPattern::WebRequestURLPattern() = default;
WebRequestURLPattern::~WebRequestURLPattern() = default;
WebRequestURLPattern::WebRequestURLPattern(const WebRequestURLPattern&) =
    default;
WebRequestURLPattern& WebRequestURLPattern::operator=(
    const WebRequestURLPattern&) = default;

const char* WebRequestURLPattern::GetParseResultString(ParseResult result) {
  switch (result) {
    case ParseResult::kSuccess:
      return "Success.";
    case ParseResult::kMissingSchemeSeparator:
      return "Missing scheme separator.";
    case ParseResult::kInvalidScheme:
      return "Invalid scheme.";
    case ParseResult::kWrongSchemeSeparator:
      return "Wrong scheme type.";
    case ParseResult::kEmptyHost:
      return "Host can not be empty.";
    case ParseResult::kInvalidHostWildcard:
      return "Invalid host wildcard.";
    case ParseResult::kEmptyPath:
      return "Empty path.";
    case ParseResult::kInvalidPort:
      return "Invalid port.";
    case ParseResult::kInvalidHost:
      return "Invalid host.";
  }
  return "";
}

WebRequestURLPattern::ParseResult WebRequestURLPattern::Parse(
    const std::string& pattern) {
  const ParseResult result = ParseText(pattern);
  valid_ = result == ParseResult::kSuccess;
  return result;
}

WebRequestURLPattern::ParseResult WebRequestURLPattern::ParseText(
    const std::string& pattern) {
  *this = WebRequestURLPattern();
  // Kept before any check, so GetAsString and operator< also work for a pattern that failed.
  text_ = pattern;
  if (pattern == "<all_urls>") {
    match_all_urls_ = true;
    return ParseResult::kSuccess;
  }
  const size_t colon = pattern.find(':');
  if (colon == std::string::npos)
    return ParseResult::kMissingSchemeSeparator;
  scheme_ = base::ToLowerASCII(pattern.substr(0, colon));
  if (!IsValidSchemeText(scheme_))
    return ParseResult::kInvalidScheme;
  // Every scheme may be named, but the ones with hosts need "://".
  if (pattern.compare(colon, 3, "://") != 0) {
    if (scheme_ == "*" || scheme_ == "http" || scheme_ == "https" ||
        scheme_ == "ws" || scheme_ == "wss" || scheme_ == "file")
      return ParseResult::kWrongSchemeSeparator;
    // A scheme without hosts: the rest is the path.
    path_ = pattern.substr(colon + 1);
    if (path_.empty())
      return ParseResult::kEmptyPath;
    // Marks the form without hosts. A written host of "*" is stored as an empty host_ instead, so
    // MatchesURL can tell the two apart.
    host_ = "*";
    return ParseResult::kSuccess;
  }
  const size_t host_start = colon + 3;
  const size_t path_start = pattern.find('/', host_start);
  std::string host_port = pattern.substr(
      host_start, path_start == std::string::npos ? std::string::npos
                                                  : path_start - host_start);
  if (host_port.empty() && scheme_ != "file")
    return ParseResult::kEmptyHost;
  // The port is what follows the last ':' outside an IPv6 literal.
  const size_t bracket = host_port.rfind(']');
  // In "[::1]:80" the last colon is at 5, after the bracket at 4, and starts a port; in "[::1]" it
  // is at 2, inside the literal.
  const size_t port_colon = host_port.rfind(':');
  if (port_colon != std::string::npos &&
      (bracket == std::string::npos || port_colon > bracket)) {
    port_ = host_port.substr(port_colon + 1);
    host_port.resize(port_colon);
    if (port_ != "*") {
      // At most five digits keeps std::stoi within int, and the digit check below keeps it from
      // throwing.
      if (port_.empty() || port_.size() > 5)
        return ParseResult::kInvalidPort;
      for (char c : port_) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
          return ParseResult::kInvalidPort;
      }
      if (std::stoi(port_) > 65535)
        return ParseResult::kInvalidPort;
    }
  }
  if (host_port == "*") {
    match_subdomains_ = true;
    host_.clear();
  } else if (base::StartsWith(host_port, "*.")) {
    match_subdomains_ = true;
    host_ = host_port.substr(2);
  } else {
    host_ = host_port;
  }
  if (host_.find('*') != std::string::npos)
    return ParseResult::kInvalidHostWildcard;
  for (char c : host_) {
    if (!IsHostCharacter(c))
      return ParseResult::kInvalidHost;
  }
  host_ = base::ToLowerASCII(host_);
  if (path_start == std::string::npos)
    return ParseResult::kEmptyPath;
  path_ = pattern.substr(path_start);
  return ParseResult::kSuccess;
}

bool WebRequestURLPattern::MatchesURL(const GURL& url) const {
  if (!valid_ || !url.is_valid())
    return false;
  if (match_all_urls_)
    return true;
  const std::string scheme = url.scheme();
  if (scheme_ == "*") {
    if (scheme != "http" && scheme != "https" && scheme != "ws" &&
        scheme != "wss")
      return false;
  } else if (scheme != scheme_) {
    return false;
  }
  if (host_ != "*") {
    const std::string host = url.host();
    if (!match_subdomains_ || !host_.empty()) {
      const bool same = host == host_;
      // The length test comes first so that the index cannot wrap. For host "x.y.a.test" and host_
      // "a.test" it is 10 - 6 - 1 = 3, a dot; for "xa.test" it is 0, an "x", and the host is
      // refused.
      const bool sub = match_subdomains_ && host.size() > host_.size() &&
                       base::EndsWith(host, host_) &&
                       host[host.size() - host_.size() - 1] == '.';
      if (!same && !sub)
        return false;
    }
  }
  // Only a parsed pattern gets here, so port_ is digits; EffectiveIntPort gives 80 for an http URL
  // that names no port.
  if (port_ != "*" && std::stoi(port_) != url.EffectiveIntPort())
    return false;
  std::string path = url.path();
  if (url.has_query())
    path += "?" + url.query();
  // Without a host the pattern's path is all that follows "scheme:", so the URL is cut the same
  // way: "data:text/plain,x" gives "text/plain,x".
  if (host_ == "*" && !url.has_host())
    path = url.spec().substr(scheme.size() + 1);
  return GlobMatches(path, path_);
}

}  // namespace kestrune

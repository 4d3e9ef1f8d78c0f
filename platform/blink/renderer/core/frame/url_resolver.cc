/*
 * Builds an absolute URL as text from a base and a possibly relative input, and leaves parsing to
 * GURL. The input is trimmed and cleaned, returned early if it has a scheme of its own, and
 * otherwise completed from the base according to its first characters. The order of those tests
 * matters: "//" has to be caught before "/".
 */
#include "blink/renderer/core/frame/url_resolver.h"

#include <string>

namespace blink {

namespace {

// Looks for a colon after a letter and further scheme characters. "a/b:c" stops at the slash and
// stays a relative path.
bool HasScheme(std::string_view s) {
  if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z')))
    return false;
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == ':')
      return true;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
          (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
      return false;
  }
  return false;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20)
    s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20)
    s.remove_suffix(1);
  return s;
}

}  // namespace

GURL ResolveURL(const GURL& base, std::string_view input) {
  std::string relative(Trim(input));
  // Tabs and newlines inside are dropped, backslashes are slashes for the
  // special schemes.
  std::string cleaned;
  for (char c : relative) {
    if (c != '\t' && c != '\n' && c != '\r')
      cleaned.push_back(c);
  }
  relative = cleaned;
  if (HasScheme(relative)) {
    // "http:foo" with a same-scheme special base is relative in browsers.
    size_t colon = relative.find(':');
    std::string scheme = relative.substr(0, colon);
    for (char& c : scheme)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string rest = relative.substr(colon + 1);
    bool special = GURL(scheme + "://x/").IsStandard();
    if (!(special && base.is_valid() && base.SchemeIs(scheme) &&
          rest.compare(0, 1, "/") != 0 && rest.compare(0, 1, "\\") != 0))
      return GURL(relative);
    relative = rest;
  }
  if (!base.is_valid())
    return GURL(relative);
  bool special = base.IsStandard();
  if (special) {
    for (char& c : relative) {
      if (c == '\\')
        c = '/';
    }
  }
  std::string scheme = base.scheme();
  if (relative.compare(0, 2, "//") == 0)
    return GURL(scheme + ":" + relative);
  // Bases without an authority (about:, data:) cannot resolve paths.
  if (!base.has_host() && !base.SchemeIsFile()) {
    if (!relative.empty() && relative[0] == '#') {
      std::string spec = base.spec();
      // Without a fragment in the base, find gives npos and substr keeps the whole spec, so one
      // line serves both cases.
      size_t hash = spec.find('#');
      return GURL(spec.substr(0, hash) + relative);
    }
    return GURL();
  }
  std::string authority = scheme + "://";
  if (base.has_username()) {
    authority += base.username();
    if (base.has_password())
      authority += ":" + base.password();
    authority += "@";
  }
  authority += base.host();
  if (base.has_port())
    authority += ":" + base.port();
  std::string base_path = base.path();
  std::string base_query =
      base.has_query() ? "?" + base.query() : std::string();
  // An empty input means the base itself, without its fragment.
  if (relative.empty())
    return GURL(authority + base_path + base_query);
  if (relative[0] == '#')
    return GURL(authority + base_path + base_query + relative);
  if (relative[0] == '?')
    return GURL(authority + base_path + relative);
  if (relative[0] == '/')
    return GURL(authority + relative);
  // Merge with the base path's directory; GURL resolves dot segments.
  size_t slash = base_path.rfind('/');
  // The last slash is kept: "/a/b" gives "/a/", so "c" becomes "/a/c".
  std::string dir = slash == std::string::npos ? "/" : base_path.substr(0, slash + 1);
  return GURL(authority + dir + relative);
}

}  // namespace blink

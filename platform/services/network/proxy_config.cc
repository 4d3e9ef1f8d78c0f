/*
 * Turns proxy settings and proxy script answers into lists of ProxyServer, and decides which URLs
 * skip the proxy. The URI, PAC and GIO readers all end in ProxyServer::FromUri, so host and port
 * are checked by the same rules whatever the source. ProxyRules picks a list by URL scheme, while
 * ProxyBypassRules matches a URL against host patterns and address networks, using the two
 * matching functions near the end. Parsing is lenient: an entry that can't be read is dropped and
 * the others stay in force.
 */
#include "services/network/proxy_config.h"

#include <stdlib.h>
#include <string.h>

#include <utility>

#include "base/strings/string_util.h"
#include "net/base/ip_endpoint.h"

namespace network {

namespace {

using Scheme = ProxyServer::Scheme;

// The port used when an entry names none, so "PROXY h" becomes h:80 and "SOCKS h" becomes h:1080.
// A direct entry has no port to fill in.
int DefaultPort(Scheme scheme) {
  switch (scheme) {
    case Scheme::kHttp:
      return 80;
    case Scheme::kSocks4:
    case Scheme::kSocks5:
      return 1080;
    case Scheme::kHttps:
    case Scheme::kQuic:
      return 443;
    case Scheme::kDirect:
      return 0;
  }
  return 0;
}

// Plain "socks" means version 4 here. ProxyListFromGioUris wants version 5 for it and rewrites the
// prefix before the text gets this far.
std::optional<Scheme> SchemeFromUriName(const std::string& name) {
  const std::string lower = base::ToLowerASCII(name);
  if (lower == "http")
    return Scheme::kHttp;
  if (lower == "https")
    return Scheme::kHttps;
  if (lower == "socks" || lower == "socks4")
    return Scheme::kSocks4;
  if (lower == "socks5")
    return Scheme::kSocks5;
  if (lower == "quic")
    return Scheme::kQuic;
  if (lower == "direct")
    return Scheme::kDirect;
  return std::nullopt;
}

std::string Trim(const std::string& text) {
  return std::string(base::TrimWhitespaceASCII(text, base::TRIM_ALL));
}

// Empty pieces are kept: "a,,b" gives three parts and an empty text gives one. The callers drop
// them, either by an explicit test or because an empty entry doesn't parse.
std::vector<std::string> Split(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : text) {
    if (strchr(separators, c)) {
      parts.push_back(Trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(Trim(current));
  return parts;
}

bool ParsePort(const std::string& text, int* port) {
  // Five characters at most keeps `value` at 99999 or below, so the sum can't overflow before the
  // range test. Empty text fails too, which rejects "host:".
  if (text.empty() || text.size() > 5)
    return false;
  int value = 0;
  for (char c : text) {
    if (!base::IsAsciiDigit(c))
      return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535)
    return false;
  *port = value;
  return true;
}

// "host", "host:port", "[v6]", "[v6]:port". False for anything else.
bool SplitHostPort(const std::string& text, std::string* host, int* port) {
  *port = -1;
  if (text.empty())
    return false;
  // For "[::1]:80" the host becomes "[::1]", brackets included, and the port 80. A bracket closing
  // at index 1 is "[]", which holds no address.
  if (text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close < 2)
      return false;
    *host = base::ToLowerASCII(text.substr(0, close + 1));
    const std::string rest = text.substr(close + 1);
    if (rest.empty())
      return true;
    return rest[0] == ':' && ParsePort(rest.substr(1), port);
  }
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    *host = base::ToLowerASCII(text);
    return true;
  }
  // A second colon without brackets is an IPv6 address without a port.
  if (text.find(':') != colon)
    return false;
  *host = base::ToLowerASCII(text.substr(0, colon));
  return !host->empty() && ParsePort(text.substr(colon + 1), port);
}

bool IsHostCharacter(char c) {
  return base::IsAsciiAlphaNumeric(c) || c == '-' || c == '.' || c == '_' ||
         c == '[' || c == ']' || c == ':';
}

// Takes an IPv6 literal with or without brackets, since rules and stored hosts carry them and
// HostNoBrackets() doesn't. A host name gives nullopt; nothing is resolved.
std::optional<net::IPAddress> ParseIp(std::string text) {
  if (text.size() > 2 && text.front() == '[' && text.back() == ']')
    text = text.substr(1, text.size() - 2);
  net::IPAddress address;
  if (!address.AssignFromIPLiteral(text))
    return std::nullopt;
  return address;
}

void AppendParsedList(const std::string& text,
                      Scheme default_scheme,
                      ProxyList* list) {
  for (const std::string& entry : Split(text, ",")) {
    if (std::optional<ProxyServer> server =
            ProxyServer::FromUri(entry, default_scheme)) {
      list->push_back(*server);
    }
  }
}

}  // namespace

// static
std::optional<ProxyServer> ProxyServer::FromUri(const std::string& input,
                                                Scheme default_scheme) {
  std::string text = Trim(input);
  Scheme scheme = default_scheme;
  const size_t separator = text.find("://");
  if (separator != std::string::npos) {
    std::optional<Scheme> named = SchemeFromUriName(text.substr(0, separator));
    if (!named)
      return std::nullopt;
    scheme = *named;
    text = text.substr(separator + 3);
  }
  if (scheme == Scheme::kDirect) {
    if (!text.empty())
      return std::nullopt;
    return Direct();
  }
  // A trailing "/" is allowed after the authority ("http://host:80/").
  if (!text.empty() && text.back() == '/')
    text.pop_back();
  ProxyServer server;
  server.scheme = scheme;
  int port = -1;
  if (!SplitHostPort(text, &server.host, &port) || server.host.empty())
    return std::nullopt;
  // This also refuses what SplitHostPort lets through in a host: the "@" of "user@h:80", the "/"
  // of "h/path", or a blank inside the name.
  for (char c : server.host) {
    if (!IsHostCharacter(c))
      return std::nullopt;
  }
  server.port = port == -1 ? DefaultPort(scheme) : port;
  return server;
}

// static
std::optional<ProxyServer> ProxyServer::FromPacEntry(const std::string& input) {
  const std::string text = Trim(input);
  // The keyword ends at the first blank and the rest is the host: " socks5  h:9 " splits into
  // "SOCKS5" and "h:9". A keyword alone, such as "PROXY", leaves an empty rest, which FromUri
  // refuses.
  size_t blank = 0;
  while (blank < text.size() && !base::IsAsciiWhitespace(text[blank]))
    ++blank;
  const std::string word = base::ToUpperASCII(text.substr(0, blank));
  const std::string rest = Trim(text.substr(blank));
  if (word == "DIRECT")
    return rest.empty() ? std::optional<ProxyServer>(Direct()) : std::nullopt;
  Scheme scheme;
  if (word == "PROXY" || word == "HTTP")
    scheme = Scheme::kHttp;
  else if (word == "SOCKS" || word == "SOCKS4")
    scheme = Scheme::kSocks4;
  else if (word == "SOCKS5")
    scheme = Scheme::kSocks5;
  else if (word == "HTTPS")
    scheme = Scheme::kHttps;
  else if (word == "QUIC")
    scheme = Scheme::kQuic;
  else
    return std::nullopt;
  // The entry names a host, never a scheme of its own.
  if (rest.find("://") != std::string::npos)
    return std::nullopt;
  return FromUri(rest, scheme);
}

// Writes words that FromPacEntry reads back to the same scheme, which is why version 4 is plain
// "SOCKS". The port is written even when it is the scheme's default.
std::string ProxyServer::ToPacString() const {
  const char* word = "DIRECT";
  switch (scheme) {
    case Scheme::kDirect:
      return word;
    case Scheme::kHttp:
      word = "PROXY ";
      break;
    case Scheme::kSocks4:
      word = "SOCKS ";
      break;
    case Scheme::kSocks5:
      word = "SOCKS5 ";
      break;
    case Scheme::kHttps:
      word = "HTTPS ";
      break;
    case Scheme::kQuic:
      word = "QUIC ";
      break;
  }
  return word + host + ":" + std::to_string(port);
}

std::string ProxyServer::ToGioUri() const {
  const char* prefix = "direct://";
  switch (scheme) {
    case Scheme::kDirect:
      return prefix;
    case Scheme::kHttp:
      prefix = "http://";
      break;
    case Scheme::kSocks4:
      prefix = "socks4://";
      break;
    case Scheme::kSocks5:
      prefix = "socks5://";
      break;
    case Scheme::kHttps:
      prefix = "https://";
      break;
    case Scheme::kQuic:
      prefix = "quic://";
      break;
  }
  return prefix + host + ":" + std::to_string(port);
}

std::string ProxyListToPacString(const ProxyList& list) {
  if (list.empty())
    return "DIRECT";
  std::string text;
  for (const ProxyServer& server : list) {
    // No entry's text is empty, so an empty `text` can only mean the first entry. Two servers
    // give, for example, "PROXY a:80;DIRECT".
    if (!text.empty())
      text += ";";
    text += server.ToPacString();
  }
  return text;
}

ProxyList ParsePacResult(const std::string& result) {
  ProxyList list;
  for (const std::string& entry : Split(result, ";")) {
    if (std::optional<ProxyServer> server = ProxyServer::FromPacEntry(entry))
      list.push_back(*server);
  }
  return list;
}

// `uris` is a null-terminated array; a null pointer gives an empty list. Order is kept, and an
// entry without a scheme is read as an HTTP proxy.
ProxyList ProxyListFromGioUris(const char* const* uris) {
  ProxyList list;
  for (; uris && *uris; ++uris) {
    std::string uri = *uris;
    // GIO's "socks://" means any SOCKS version; version 5 is the one it
    // tries first.
    if (base::StartsWith(uri, "socks://"))
      uri = "socks5://" + uri.substr(8);
    if (std::optional<ProxyServer> server =
            ProxyServer::FromUri(uri, Scheme::kHttp)) {
      list.push_back(*server);
    }
  }
  return list;
}

ProxyRules::ProxyRules() = default;
ProxyRules::ProxyRules(const ProxyRules&) = default;
ProxyRules& ProxyRules::operator=(const ProxyRules&) = default;
ProxyRules::~ProxyRules() = default;

// static
ProxyRules ProxyRules::Parse(const std::string& text) {
  ProxyRules rules;
  // One "=" anywhere selects the form with a list per URL scheme; parts without one are then
  // skipped.
  if (text.find('=') == std::string::npos) {
    rules.single_ = true;
    AppendParsedList(text, Scheme::kHttp, &rules.all_);
    return rules;
  }
  for (const std::string& part : Split(text, ";")) {
    const size_t equals = part.find('=');
    if (equals == std::string::npos)
      continue;
    // The key names the scheme of the URL, not of the proxy, so entries under "https" still
    // default to an HTTP proxy. With "http=a:80,b:81;socks=c", `http_` gets a:80 and b:81, and
    // `fallback_` gets c:1080 as SOCKS 4. A repeated key adds to its list, and an unknown key is
    // ignored.
    const std::string scheme = base::ToLowerASCII(Trim(part.substr(0, equals)));
    const std::string list = part.substr(equals + 1);
    if (scheme == "http")
      AppendParsedList(list, Scheme::kHttp, &rules.http_);
    else if (scheme == "https")
      AppendParsedList(list, Scheme::kHttp, &rules.https_);
    else if (scheme == "ftp")
      AppendParsedList(list, Scheme::kHttp, &rules.ftp_);
    else if (scheme == "socks")
      AppendParsedList(list, Scheme::kSocks4, &rules.fallback_);
  }
  return rules;
}

ProxyList ProxyRules::ForUrl(const GURL& url) const {
  if (single_)
    return all_;
  const ProxyList* list = nullptr;
  if (url.SchemeIs("http") || url.SchemeIs("ws"))
    list = &http_;
  else if (url.SchemeIs("https") || url.SchemeIs("wss"))
    list = &https_;
  else if (url.SchemeIs("ftp"))
    list = &ftp_;
  // A list that is missing or came out empty falls through to `fallback_`. With
  // "http=a:80;socks=c", an http or ws URL gets a:80 and an https URL gets c:1080.
  if (list && !list->empty())
    return *list;
  return fallback_;
}

ProxyBypassRules::ProxyBypassRules() = default;
ProxyBypassRules::ProxyBypassRules(const ProxyBypassRules&) = default;
ProxyBypassRules& ProxyBypassRules::operator=(const ProxyBypassRules&) =
    default;
ProxyBypassRules::~ProxyBypassRules() = default;

// static
ProxyBypassRules ProxyBypassRules::Parse(const std::string& text) {
  ProxyBypassRules rules;
  for (std::string entry : Split(text, ",;")) {
    if (entry.empty())
      continue;
    // The whole entry is lower-cased because the later comparisons, ShellExpressionMatches among
    // them, are case-sensitive.
    const std::string lower = base::ToLowerASCII(entry);
    if (lower == "<local>") {
      Rule rule;
      rule.kind = Rule::Kind::kLocal;
      rules.rules_.push_back(rule);
      continue;
    }
    // This adds no rule; it clears a flag for the whole set, wherever the entry stands in the
    // text.
    if (lower == "<-loopback>") {
      rules.bypass_loopback_ = false;
      continue;
    }
    Rule rule;
    std::string rest = lower;
    const size_t separator = rest.find("://");
    if (separator != std::string::npos) {
      rule.scheme = rest.substr(0, separator);
      rest = rest.substr(separator + 3);
    }
    const size_t slash = rest.find('/');
    if (slash != std::string::npos) {
      // A network: "address/prefix-length".
      std::optional<net::IPAddress> network = ParseIp(rest.substr(0, slash));
      const std::string length = rest.substr(slash + 1);
      if (!network || length.empty() || length.size() > 3)
        continue;
      bool digits = true;
      for (char c : length)
        digits = digits && base::IsAsciiDigit(c);
      // At most three digits reach atoi, so it can't overflow; anything else becomes -1 and is
      // dropped below. The limit follows the address family: 32 for four bytes, 128 for sixteen.
      const int prefix = digits ? atoi(length.c_str()) : -1;
      const int bits = static_cast<int>(network->bytes().size()) * 8;
      if (prefix < 0 || prefix > bits)
        continue;
      rule.kind = Rule::Kind::kNetwork;
      rule.network = network->bytes();
      rule.prefix_length = prefix;
      rules.rules_.push_back(rule);
      continue;
    }
    std::string host;
    int port = -1;
    if (!SplitHostPort(rest, &host, &port) || host.empty())
      continue;
    // A single address is stored as a network with a full-length prefix, 32 or 128. It is then
    // compared by bytes, so different spellings of one IPv6 address match.
    if (std::optional<net::IPAddress> address = ParseIp(host)) {
      rule.kind = Rule::Kind::kNetwork;
      rule.network = address->bytes();
      rule.prefix_length = static_cast<int>(rule.network.size()) * 8;
      rule.port = port;
      rules.rules_.push_back(rule);
      continue;
    }
    // ".h.test" becomes "*.h.test", which matches "a.h.test" but not "h.test" itself, because the
    // dot must be present.
    if (host[0] == '.')
      host = "*" + host;
    rule.host_pattern = host;
    rule.port = port;
    rules.rules_.push_back(rule);
  }
  return rules;
}

// static
bool ProxyBypassRules::RuleMatches(const Rule& rule, const GURL& url) {
  if (!rule.scheme.empty() && !url.SchemeIs(rule.scheme))
    return false;
  // The effective port fills in the scheme's default, so a rule for port 443 matches an https URL
  // that names no port.
  if (rule.port != -1 && rule.port != url.EffectiveIntPort())
    return false;
  const std::string host = url.HostNoBrackets();
  switch (rule.kind) {
    case Rule::Kind::kLocal:
      // The address test is needed for IPv6, whose literals usually have no dot and would
      // otherwise count as local names.
      return host.find('.') == std::string::npos && !url.HostIsIPAddress();
    case Rule::Kind::kNetwork: {
      std::optional<net::IPAddress> address = ParseIp(host);
      return address &&
             AddressInNetwork(address->bytes(), rule.network,
                              rule.prefix_length);
    }
    case Rule::Kind::kHost:
      return ShellExpressionMatches(url.host(), rule.host_pattern);
  }
  return false;
}

bool ProxyBypassRules::Matches(const GURL& url) const {
  if (!url.is_valid() || !url.has_host())
    return false;
  if (bypass_loopback_) {
    const std::string host = url.HostNoBrackets();
    if (host == "localhost" || base::EndsWith(host, ".localhost"))
      return true;
    if (std::optional<net::IPAddress> address = ParseIp(host)) {
      const std::vector<uint8_t>& bytes = address->bytes();
      // The family is tested first, since an IPv6 address may also begin with byte 127.
      if (address->IsIPv4() &&
          (bytes[0] == 127 || (bytes[0] == 169 && bytes[1] == 254))) {
        return true;
      }
      static const std::vector<uint8_t> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0, 0, 1};
      static const std::vector<uint8_t> kLinkLocal6 = {
          0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      // Ten bits cover the first byte and the top two bits of the second, so fe80 through febf
      // match. An IPv4 address fails both tests because its length differs.
      if (bytes == kLoopback6 || AddressInNetwork(bytes, kLinkLocal6, 10))
        return true;
    }
  }
  for (const Rule& rule : rules_) {
    if (RuleMatches(rule, url))
      return true;
  }
  return false;
}

bool ShellExpressionMatches(const std::string& text,
                            const std::string& pattern) {
  // Iterative, with one point to return to after each "*": linear in
  // practice and never recursive, whatever the pattern.
  size_t t = 0, p = 0;
  size_t star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for an empty run. `star` and `resume` remember where to come back to
      // if the rest of the pattern fails.
      star = p++;
      resume = t;
    } else if (star != std::string::npos) {
      // The latest star takes one more character and the pattern after it starts again. For
      // "a.b.c" and "*.c", the try at the first dot fails on "b"; the star then grows to "a.b" and
      // the rest matches.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  // Stars left at the end match an empty run, so "ab*" accepts "ab".
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

bool AddressInNetwork(const std::vector<uint8_t>& address,
                      const std::vector<uint8_t>& network,
                      int prefix_length) {
  // These tests keep the indexes below in range and make an IPv4 address fail against an IPv6
  // network. A prefix length of 0 passes and matches every address of the same length.
  if (address.size() != network.size() || prefix_length < 0 ||
      prefix_length > static_cast<int>(address.size()) * 8) {
    return false;
  }
  for (int bit = 0; bit < prefix_length; ++bit) {
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
    if ((address[bit / 8] & mask) != (network[bit / 8] & mask))
      return false;
  }
  return true;
}

GURL StripUrlForProxyScript(const GURL& url) {
  if (!url.is_valid() || !url.has_host())
    return url;
  if (url.SchemeIs("https") || url.SchemeIs("wss"))
    return url.GetWithEmptyPath();
  std::string spec = url.scheme() + "://" + url.host();
  if (url.has_port())
    spec += ":" + url.port();
  spec += url.path();
  if (url.has_query())
    spec += "?" + url.query();
  return GURL(spec);
}

}  // namespace network

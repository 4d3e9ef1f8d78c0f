#ifndef SERVICES_NETWORK_PROXY_CONFIG_H_
#define SERVICES_NETWORK_PROXY_CONFIG_H_

#include <optional>
#include <string>
#include <vector>

#include "url/gurl.h"

namespace network {

// One place a request may go: straight to the server, or through a proxy.
struct ProxyServer {
  enum class Scheme { kDirect, kHttp, kSocks4, kSocks5, kHttps, kQuic };

  static ProxyServer Direct() { return ProxyServer(); }
  // "[scheme://]host[:port]"; `default_scheme` applies without a scheme.
  // Empty for text that names no proxy (an unknown scheme, no host, a bad
  // port).
  static std::optional<ProxyServer> FromUri(const std::string& text,
                                            Scheme default_scheme);
  // One entry of a proxy auto-configuration result ("PROXY host:port",
  // "SOCKS5 host:port", "DIRECT"...); empty when it is none.
  static std::optional<ProxyServer> FromPacEntry(const std::string& text);

  // "DIRECT", or the scheme's word, a blank, and host:port.
  std::string ToPacString() const;
  // How GIO names it: "direct://", "http://host:port", "socks5://..."
  std::string ToGioUri() const;

  bool operator==(const ProxyServer& other) const {
    return scheme == other.scheme && host == other.host && port == other.port;
  }

  Scheme scheme = Scheme::kDirect;
  // IPv6 addresses keep their brackets.
  std::string host;
  int port = 0;
};

using ProxyList = std::vector<ProxyServer>;

// Entries joined by ";" without blanks; an empty list reads "DIRECT".
std::string ProxyListToPacString(const ProxyList& list);
// What FindProxyForURL answered: entries separated by ";", blanks
// around them ignored. Entries that are no proxy are dropped; a result
// with none at all is empty.
ProxyList ParsePacResult(const std::string& result);
// The list of GIO proxy URIs ("direct://", "socks5://h:1080"...); URIs
// GIO knows no proxy for are dropped.
ProxyList ProxyListFromGioUris(const char* const* uris);

// The "proxyRules" text: either one list of proxies for every URL
// ("host:port,socks5://other"), or lists per URL scheme
// ("http=a:80;https=b:443;socks=c:1080", where "socks" serves the schemes
// without a list of their own). Entries that name no proxy are ignored;
// "direct://" is an entry that goes straight to the server.
class ProxyRules {
 public:
  ProxyRules();
  ProxyRules(const ProxyRules&);
  ProxyRules& operator=(const ProxyRules&);
  ~ProxyRules();

  static ProxyRules Parse(const std::string& text);
  // The proxies for `url`; an empty list for a URL no rule covers.
  ProxyList ForUrl(const GURL& url) const;

 private:
  bool single_ = false;
  ProxyList all_;
  ProxyList http_;
  ProxyList https_;
  ProxyList ftp_;
  ProxyList fallback_;
};

// The "proxyBypassRules" text: patterns separated by "," or ";" with
// blanks allowed: "[scheme://]host-pattern[:port]" where the host pattern
// may use "*" and a leading "." stands for "*."; "ip/prefix-length" or a
// bare IP literal; "<local>" for host names without a dot; "<-loopback>"
// to send loopback hosts to the proxy too. Loopback and link-local hosts
// ("localhost", "*.localhost", 127.0.0.0/8, [::1], 169.254.0.0/16,
// [fe80::]/10) bypass the proxy unless "<-loopback>" is given.
class ProxyBypassRules {
 public:
  ProxyBypassRules();
  ProxyBypassRules(const ProxyBypassRules&);
  ProxyBypassRules& operator=(const ProxyBypassRules&);
  ~ProxyBypassRules();

  static ProxyBypassRules Parse(const std::string& text);
  bool Matches(const GURL& url) const;

 private:
  struct Rule {
    enum class Kind { kHost, kNetwork, kLocal };
    Kind kind = Kind::kHost;
    std::string scheme;  // empty: any scheme
    std::string host_pattern;  // lower case
    int port = -1;  // -1: any port
    std::vector<uint8_t> network;
    int prefix_length = 0;
  };
  static bool RuleMatches(const Rule& rule, const GURL& url);

  std::vector<Rule> rules_;
  bool bypass_loopback_ = true;
};

// Whether `text` matches the shell expression `pattern` ("*" any run,
// "?" one character), as PAC's shExpMatch says.
bool ShellExpressionMatches(const std::string& text, const std::string& pattern);

// Whether `address` lies in `network`/`prefix_length` (both the same
// family, bytes in network order).
bool AddressInNetwork(const std::vector<uint8_t>& address,
                      const std::vector<uint8_t>& network,
                      int prefix_length);

// The URL a proxy script is shown: no credentials and no fragment; for
// secure schemes only the scheme, host and port, since the path and query
// of an encrypted request are not for the network's administrator to see.
GURL StripUrlForProxyScript(const GURL& url);

}  // namespace network

#endif  // SERVICES_NETWORK_PROXY_CONFIG_H_

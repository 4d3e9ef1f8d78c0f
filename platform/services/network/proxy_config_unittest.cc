/*
 * Checks the proxy configuration helpers from the outside: rule strings, bypass patterns, script
 * answers, GIO URIs, shell expressions, URL stripping and TLS limits. The table-driven tests walk
 * rows of input and expected output in a loop that labels a failing row with its input. Proxy
 * lists are mostly compared as text through ProxyListToPacString, so one string covers kind, host,
 * port and order together. The tests share no state.
 */
#include "services/network/proxy_config.h"

#include <string>

#include "gtest/gtest.h"
#include "services/network/url_loader.h"

namespace network {
namespace {

TEST(ProxyRulesTest, RulesGiveEachUrlItsProxies) {
  struct Case {
    const char* rules;
    const char* url;
    const char* expected;
  } cases[] = {
      // One list for every scheme; the default scheme is HTTP, port 80.
      {"foopy:8080", "http://a.test/", "PROXY foopy:8080"},
      {"foopy:8080", "https://a.test/", "PROXY foopy:8080"},
      {"foopy", "http://a.test/", "PROXY foopy:80"},
      {"socks5://s:1080,foopy:81", "http://a.test/", "SOCKS5 s:1080;PROXY foopy:81"},
      {"socks4://s", "http://a.test/", "SOCKS s:1080"},
      {"socks://s", "http://a.test/", "SOCKS s:1080"},
      {"https://secure", "http://a.test/", "HTTPS secure:443"},
      {"foopy:8080,direct://", "http://a.test/", "PROXY foopy:8080;DIRECT"},
      {"[::1]:3128", "http://a.test/", "PROXY [::1]:3128"},
      // Lists per scheme; "socks" serves the others.
      {"http=h:1;https=s:2", "http://a.test/", "PROXY h:1"},
      {"http=h:1;https=s:2", "https://a.test/", "PROXY s:2"},
      {"http=h:1;https=s:2", "ftp://a.test/", "DIRECT"},
      {"http=h:1;socks=k", "https://a.test/", "SOCKS k:1080"},
      {"http=h:1;socks=socks5://k:9", "wss://a.test/", "SOCKS5 k:9"},
      {"http=h:1;socks=k", "ws://a.test/", "PROXY h:1"},
      {" http = h:1 ; https = s:2 ", "https://a.test/", "PROXY s:2"},
      // Entries that name no proxy are dropped.
      {"bogus://x:1,foopy:2", "http://a.test/", "PROXY foopy:2"},
      {"foopy:99999", "http://a.test/", "DIRECT"},
      {"foopy:", "http://a.test/", "DIRECT"},
      {"", "http://a.test/", "DIRECT"},
      {"unknown=x:1", "http://a.test/", "DIRECT"},
      {"a b:1", "http://a.test/", "DIRECT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rules) + " for " + c.url);
    EXPECT_EQ(c.expected, ProxyListToPacString(
                              ProxyRules::Parse(c.rules).ForUrl(GURL(c.url))));
  }
}

TEST(ProxyBypassRulesTest, PatternsNetworksAndLocalNamesBypass) {
  struct Case {
    const char* rules;
    const char* url;
    bool bypassed;
  } cases[] = {
      {"*.example.com", "http://www.example.com/", true},
      {"*.example.com", "http://example.com/", false},
      {".example.com", "http://a.b.example.com/", true},
      {".example.com", "http://example.com/", false},
      {"example.com", "http://example.com/", true},
      {"example.com", "http://www.example.com/", false},
      {"EXAMPLE.com", "http://example.COM/", true},
      {"*example.com", "http://badexample.com/", true},
      {"example.com:8080", "http://example.com:8080/", true},
      {"example.com:8080", "http://example.com/", false},
      {"https://example.com", "https://example.com/", true},
      {"https://example.com", "http://example.com/", false},
      {"192.168.0.0/16", "http://192.168.4.5/", true},
      {"192.168.0.0/16", "http://192.169.4.5/", false},
      {"10.1.2.3", "http://10.1.2.3:81/", true},
      {"[2001:db8::]/32", "http://[2001:db8::7]/", true},
      {"[2001:db8::]/32", "http://[2001:db9::7]/", false},
      {"10.0.0.0/33", "http://10.0.0.1/", false},
      {"<local>", "http://intranet/", true},
      {"<local>", "http://intranet.corp/", false},
      {"<local>", "http://10.0.0.1/", false},
      {"a.test, b.test; c.test", "http://c.test/", true},
      {"a.test, b.test; c.test", "http://d.test/", false},
      // Loopback and link-local hosts bypass without a rule...
      {"", "http://localhost:3000/", true},
      {"", "http://app.localhost/", true},
      {"", "http://127.0.0.1/", true},
      {"", "http://127.9.9.9/", true},
      {"", "http://[::1]/", true},
      {"", "http://169.254.1.1/", true},
      {"", "http://example.test/", false},
      // ...unless the rules take that back.
      {"<-loopback>", "http://127.0.0.1/", false},
      {"<-loopback>", "http://localhost/", false},
      {"<-loopback>, localhost", "http://localhost/", true},
  };
  for (const Case& c : cases) {
    // The quotes keep an empty rule string visible in the trace.
    SCOPED_TRACE(std::string("\"") + c.rules + "\" for " + c.url);
    EXPECT_EQ(c.bypassed, ProxyBypassRules::Parse(c.rules).Matches(GURL(c.url)));
  }
}

// Case, extra spaces and empty entries do not matter, but an entry that does not parse is dropped
// and not read as DIRECT: "DIRECT now" gives an empty list. ProxyResolver depends on this, as it
// decides by the empty list whether to go direct or to fail.
TEST(ProxyScriptResultTest, ResultsParseIntoProxyLists) {
  struct Case {
    const char* result;
    const char* expected;  // "" for an empty list
  } cases[] = {
      {"DIRECT", "DIRECT"},
      {"PROXY a:1; DIRECT", "PROXY a:1;DIRECT"},
      {"  proxy   a:1 ;;SOCKS b:2; SOCKS5 c:3 ", "PROXY a:1;SOCKS b:2;SOCKS5 c:3"},
      {"HTTPS h:443;HTTP p:8", "HTTPS h:443;PROXY p:8"},
      {"PROXY a", "PROXY a:80"},
      {"SOCKS b", "SOCKS b:1080"},
      {"PROXY http://a:1", ""},
      {"PROXY", ""},
      {"DIRECT now", ""},
      {"TELEPORT x:1", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    const ProxyList list = ParsePacResult(c.result);
    // The empty list is mapped to "" here, so that a row can tell it from a list that holds
    // DIRECT.
    EXPECT_EQ(c.expected, list.empty() ? "" : ProxyListToPacString(list));
  }
}

TEST(ProxyScriptResultTest, GioUrisMapBothWays) {
  // The null ends the array, as in the string arrays GIO returns. The unknown scheme before it is
  // dropped, which leaves four proxies.
  const char* const uris[] = {"direct://", "http://p:8080", "socks://s:1080",
                              "socks4://t:1", "nonsense://x", nullptr};
  const ProxyList list = ProxyListFromGioUris(uris);
  EXPECT_EQ("DIRECT;PROXY p:8080;SOCKS5 s:1080;SOCKS t:1",
            ProxyListToPacString(list));
  // ASSERT and not EXPECT: the lines below index up to 3, so a shorter list has to end the test
  // here.
  ASSERT_EQ(4u, list.size());
  EXPECT_EQ("direct://", list[0].ToGioUri());
  EXPECT_EQ("http://p:8080", list[1].ToGioUri());
  EXPECT_EQ("socks5://s:1080", list[2].ToGioUri());
  EXPECT_EQ("socks4://t:1", list[3].ToGioUri());
}

TEST(ProxyScriptResultTest, ShellExpressionsMatchWholeText) {
  // Outlives the table that points into it.
  const std::string long_miss(4000, 'a');
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"http://a.test/x", "http://*.test/*", true},
      {"a.test", "*.test", true},
      {"a.test", "?.test", true},
      {"ab.test", "?.test", false},
      {"a.test", "a.test*", true},
      {"a.test.evil", "*.test", false},
      {"a+b(c)", "a+b(c)", true},
      {"a.b", "a*b", true},
      {"", "*", true},
      {"", "", true},
      {"x", "", false},
      // Many stars against a long miss stay quick.
      {long_miss.c_str(), "*a*a*a*a*a*a*a*a*a*a*b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern));
    EXPECT_EQ(c.matches, ShellExpressionMatches(c.text, c.pattern));
  }
}

// For http the path and query stay, while user, password and fragment go. For https and wss the
// path and query go as well, so /secret?token=1 becomes /.
TEST(ProxyScriptResultTest, ScriptsSeeNoCredentialsNorSecurePaths) {
  EXPECT_EQ("http://a.test:81/p?q=1",
            StripUrlForProxyScript(GURL("http://u:pw@a.test:81/p?q=1#frag")).spec());
  EXPECT_EQ("https://a.test/",
            StripUrlForProxyScript(GURL("https://u:pw@a.test/secret?token=1")).spec());
  EXPECT_EQ("wss://a.test:9/", StripUrlForProxyScript(GURL("wss://a.test:9/s")).spec());
}

// The config gives versions as protocol numbers, the connection as a GLib enum. Both bounds are
// inclusive: 0x0303 to 0x0304 admits TLS 1.2 and 1.3 but not 1.1, and an unknown version is
// refused.
TEST(TlsRulesTest, VersionsAndDisabledSuitesDecideConnections) {
  mojom::SSLConfig config;
  config.version_min = 0x0303;
  config.version_max = 0x0304;
  const char* kGcm = "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256";
  EXPECT_TRUE(TlsConnectionAllowed(config, G_TLS_PROTOCOL_VERSION_TLS_1_2, kGcm));
  EXPECT_TRUE(TlsConnectionAllowed(config, G_TLS_PROTOCOL_VERSION_TLS_1_3,
                                   "TLS_AES_128_GCM_SHA256"));
  EXPECT_FALSE(TlsConnectionAllowed(config, G_TLS_PROTOCOL_VERSION_TLS_1_1, kGcm));
  EXPECT_FALSE(TlsConnectionAllowed(config, G_TLS_PROTOCOL_VERSION_UNKNOWN, kGcm));
  // From here on the checks change one config step by step and put bounds back in between, so
  // their order matters.
  config.version_min = 0x0304;
  EXPECT_FALSE(TlsConnectionAllowed(config, G_TLS_PROTOCOL_VERSION_TLS_1_2, kGcm));
  config.version_min = 0x0303;
  config.version_max = 0x0303;
  EXPECT_FALSE(TlsConnectionAllowed(config, G_TLS_PROTOCOL_VERSION_TLS_1_3,
                                    "TLS_AES_128_GCM_SHA256"));
  config.version_max = 0x0304;
  // 0xC02F is the code of kGcm, as the name lookup below shows. Disabling it refuses that suite
  // although its version is allowed; another TLS 1.2 suite still passes.
  config.disabled_cipher_suites = {0xC02F};
  EXPECT_FALSE(TlsConnectionAllowed(config, G_TLS_PROTOCOL_VERSION_TLS_1_2, kGcm));
  EXPECT_TRUE(TlsConnectionAllowed(config, G_TLS_PROTOCOL_VERSION_TLS_1_2,
                                   "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384"));
  EXPECT_EQ("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", CipherSuiteName(0xC02F));
  EXPECT_EQ("", CipherSuiteName(0x0000));
}

}  // namespace
}  // namespace network

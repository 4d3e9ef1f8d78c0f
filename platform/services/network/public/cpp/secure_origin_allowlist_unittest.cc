/*
 * Checks the allow list with tables of cases. The first test covers parsing: what the list keeps,
 * in canonical form, and which entries a warning names. The second matches origins against a fixed
 * list of one exact origin and two patterns. The third runs whole URLs through
 * IsUrlPotentiallyTrustworthy() with the process's own list replaced for the length of the test.
 */
#include "services/network/public/cpp/secure_origin_allowlist.h"

#include <string>
#include <vector>

#include "base/test_support/scoped_log_capture.h"
#include "gtest/gtest.h"
#include "services/network/public/cpp/test_support/scoped_secure_origin_allowlist.h"
#include "url/url_util.h"

namespace network {
namespace {

// Both result lists are compared whole, so an entry that is lost without a warning, or warned of
// and kept as well, fails its case.
TEST(SecureOriginAllowlistTest, KeepsTheCanonicalTextOfValidEntriesAndWarnsOfTheOthers) {
  struct Case {
    const char* value;
    std::vector<std::string> accepted;
    // The entries a warning names, in order.
    std::vector<std::string> refused;
  } cases[] = {
      {"", {}, {}},
      {" , ,", {}, {}},
      {" http://Example.TEST:8080 ,https://a.test:443/,  ws://b.test",
       {"http://example.test:8080", "https://a.test", "ws://b.test"},
       {}},
      {"http://*.Example.test,http://*.example.test:80,http://*.example.test:81",
       {"http://*.example.test", "http://*.example.test:81"},
       {}},
      // The same origin twice stands once.
      {"http://a.test,http://A.test:80/", {"http://a.test"}, {}},
      // Public suffixes, also private registries, are no domain of one
      // owner.
      {"*,http://*,http://*.test,http://*.co.uk,http://*.github.io,"
       "http://*.10.0.0,http://*.[::1],http://*.a..test,http://*.example.co.uk",
       {"http://*.example.co.uk"},
       {"*", "http://*", "http://*.test", "http://*.co.uk", "http://*.github.io",
        "http://*.10.0.0", "http://*.[::1]", "http://*.a..test"}},
      {"http://a.test/path,http://a.test/?q,http://a.test/#f,"
       "http://user@a.test,http://*.example.test/x",
       {},
       {"http://a.test/path", "http://a.test/?q", "http://a.test/#f",
        "http://user@a.test", "http://*.example.test/x"}},
      {"http://a.*.test,http://*a.test,http://*.*.a.test,*.a.test,"
       "example.test,file:///tmp,data:text/plain,about:blank,http://a.test",
       {"http://a.test"},
       {"http://a.*.test", "http://*a.test", "http://*.*.a.test", "*.a.test",
        "example.test", "file:///tmp", "data:text/plain", "about:blank"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // A new capture for each case, made before the list is, because the warnings come from the
    // constructor.
    base::test::ScopedLogCapture log;
    SecureOriginAllowlist list(c.value);
    EXPECT_EQ(c.accepted, list.GetCurrentAllowlist());
    std::vector<std::string> named;
    for (const auto& message : log.Take()) {
      EXPECT_EQ(logging::LOGGING_WARNING, message.severity);
      // The entry lies between the first quote and the next quote that is followed by " in ".
      // Counted from the word Ignoring, the quotes around a lone "*" are at 9 and 11, so
      // substr(10, 1) gives the star.
      const size_t open = message.text.find('"');
      const size_t close = message.text.find("\" in ", open + 1);
      // Stops the test here, since without a closing quote the substr() below would cut out the
      // wrong text.
      ASSERT_NE(std::string::npos, close) << message.text;
      EXPECT_NE(std::string::npos,
                message.text.find("--unsafely-treat-insecure-origin-as-secure"))
          << message.text;
      named.push_back(message.text.substr(open + 1, close - open - 1));
    }
    // Compared also when nothing should be refused, so a stray warning fails the case.
    EXPECT_EQ(c.refused, named);
  }
}

TEST(SecureOriginAllowlistTest, MatchesOriginsAndSubdomainsOfPatterns) {
  // The ports in force are 8080, then 80 for the http pattern that names none, then 9000.
  const SecureOriginAllowlist list(
      "http://example.test:8080,http://*.wild.test,ws://*.sockets.test:9000");
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://example.test:8080/page?x#y", true},
      {"http://EXAMPLE.test:8080", true},
      // Another port, the default port, another scheme, a subdomain of an
      // exact origin.
      {"http://example.test:8081", false},
      {"http://example.test", false},
      {"https://example.test:8080", false},
      {"http://www.example.test:8080", false},
      // A pattern covers subdomains at any depth, on its port only, and
      // not the bare domain nor a name that merely ends like it.
      {"http://a.wild.test", true},
      {"http://a.b.wild.test/x", true},
      {"http://wild.test", false},
      {"http://notwild.test", false},
      {"http://a.wild.test:8080", false},
      {"https://a.wild.test", false},
      {"ws://x.sockets.test:9000", true},
      {"ws://x.sockets.test", false},
      {"file:///tmp/a.html", false},
      {"data:text/html,x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // GURL lower-cases the host and the origin drops path, query and fragment, so only scheme,
    // host and port take part in the match.
    EXPECT_EQ(c.allowed, list.IsOriginAllowlisted(url::Origin::Create(GURL(c.url))));
  }
  // A default-constructed origin is opaque and matches no entry.
  EXPECT_FALSE(list.IsOriginAllowlisted(url::Origin()));
}

TEST(SecureOriginAllowlistTest, TrustworthyUrlsFollowSchemesLoopbackAndTheProcessList) {
  // Undoes the scheme registrations below when the test ends, so that "app" does not leak into
  // other tests.
  url::ScopedSchemeRegistryForTests schemes;
  url::AddStandardScheme("app", url::SCHEME_WITH_HOST);
  // This is what makes the app URL pass: the scheme lookup finds it, and the allow list is not
  // asked.
  url::AddSecureScheme("app");
  // Has to stand before the loop, since the first URL that gets as far as the allow list builds
  // it. The entry "bogus" is refused for lack of a scheme and the other two remain, as the last
  // check confirms.
  test::ScopedSecureOriginAllowlist allowlist(
      " http://allowed.test , bogus, http://*.pattern.test");
  struct Case {
    const char* url;
    bool trustworthy;
  } cases[] = {
      {"https://a.test/", true},
      {"wss://a.test/", true},
      {"file:///home/a.html", true},
      {"about:blank", true},
      {"data:text/html,x", true},
      {"app://bundle/index.html", true},
      {"http://localhost:3000/", true},
      {"http://dev.localhost/", true},
      {"http://127.0.0.1/", true},
      {"http://127.9.8.7:81/", true},
      {"http://[::1]:8000/", true},
      {"http://allowed.test/x", true},
      {"http://sub.pattern.test/", true},
      {"http://pattern.test/", false},
      {"http://allowed.test:8080/", false},
      {"http://a.test/", false},
      {"http://128.0.0.1/", false},
      {"http://localhost.evil.test/", false},
      {"ws://a.test/", false},
      {"ftp://a.test/", false},
      {"blob:null/x", false},
      {"not a url", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.trustworthy, IsUrlPotentiallyTrustworthy(GURL(c.url)));
  }
  EXPECT_EQ((std::vector<std::string>{"http://allowed.test",
                                      "http://*.pattern.test"}),
            SecureOriginAllowlist::GetInstance().GetCurrentAllowlist());
}

}  // namespace
}  // namespace network

/*
 * Drives the pattern class through two tables. The first requires every pattern to parse and
 * compares MatchesURL with the expected answer; the second requires every pattern to fail with a
 * given cause, and checks the cause's text and that the failed object refuses a URL. Each row
 * builds its own pattern object, so nothing carries over from one row to the next.
 */
#include "shell/browser/net/web_request_url_pattern.h"

#include <string>

#include "gtest/gtest.h"

namespace kestrune {
namespace {

TEST(WebRequestURLPatternTest, MatchesByScheme_Host_PortAndPath) {
  struct Case {
    const char* pattern;
    const char* url;
    bool matches;
  } cases[] = {
      {"<all_urls>", "ftp://x.test/a", true},
      {"*://*/*", "https://a.test/x?y", true},
      {"*://*/*", "ws://a.test/socket", true},
      // "*" is the web's schemes, not every scheme.
      {"*://*/*", "file:///etc/passwd", false},
      {"*://*/*", "app://ui/index.html", false},
      {"app://ui/*", "app://ui/index.html", true},
      {"https://a.test/*", "http://a.test/", false},
      // Subdomains need a dot before the domain.
      {"*://*.a.test/*", "http://a.test/", true},
      {"*://*.a.test/*", "http://x.y.a.test/", true},
      {"*://*.a.test/*", "http://xa.test/", false},
      {"*://a.test/*", "http://x.a.test/", false},
      // Hosts compare without case.
      {"*://A.Test/*", "http://a.test/", true},
      // No port in the pattern: any port; a port: that one (the scheme's
      // default counts).
      {"http://a.test/*", "http://a.test:8080/", true},
      {"http://a.test:8080/*", "http://a.test:8080/", true},
      {"http://a.test:8080/*", "http://a.test:8081/", false},
      {"http://a.test:80/*", "http://a.test/", true},
      {"http://a.test:*/*", "http://a.test:9/", true},
      // The path glob covers path and query, literally apart from "*".
      {"*://a.test/x/*.png", "http://a.test/x/y/z.png", true},
      {"*://a.test/x/*.png", "http://a.test/x/z.png?v=1", false},
      {"*://a.test/page?v=*", "http://a.test/page?v=2", true},
      {"*://a.test/a?c", "http://a.test/abc", false},
      {"*://a.test/", "http://a.test/more", false},
      {"file:///home/*", "file:///home/me/f.txt", true},
      {"http://127.0.0.1/*", "http://127.0.0.1:4000/data", true},
  };
  for (const Case& c : cases) {
    // The checks are shared by all rows, so the trace is what names the failing one. One operand
    // has to be a std::string, as two C strings cannot be added.
    SCOPED_TRACE(std::string(c.pattern) + " " + c.url);
    WebRequestURLPattern pattern;
    // An ASSERT, because a match result means nothing without a parsed pattern; it ends the test,
    // so later rows do not run.
    ASSERT_EQ(WebRequestURLPattern::ParseResult::kSuccess,
              pattern.Parse(c.pattern));
    EXPECT_EQ(c.matches, pattern.MatchesURL(GURL(c.url)));
  }
}

TEST(WebRequestURLPatternTest, ParseFailuresNameTheirCause) {
  using Result = WebRequestURLPattern::ParseResult;
  struct Case {
    const char* pattern;
    Result result;
    const char* text;
  } cases[] = {
      {"noscheme", Result::kMissingSchemeSeparator, "Missing scheme separator."},
      {"9http://a/", Result::kInvalidScheme, "Invalid scheme."},
      {"ht tp://a/", Result::kInvalidScheme, "Invalid scheme."},
      {"https:a/", Result::kWrongSchemeSeparator, "Wrong scheme type."},
      {"*:/a/", Result::kWrongSchemeSeparator, "Wrong scheme type."},
      {"http:///x", Result::kEmptyHost, "Host can not be empty."},
      {"http://a*/x", Result::kInvalidHostWildcard, "Invalid host wildcard."},
      {"http://*a/x", Result::kInvalidHostWildcard, "Invalid host wildcard."},
      {"http://a", Result::kEmptyPath, "Empty path."},
      {"http://a:x/", Result::kInvalidPort, "Invalid port."},
      {"http://a:/", Result::kInvalidPort, "Invalid port."},
      {"http://a:70000/", Result::kInvalidPort, "Invalid port."},
      {"http://a%b/", Result::kInvalidHost, "Invalid host."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    WebRequestURLPattern pattern;
    EXPECT_EQ(c.result, pattern.Parse(c.pattern));
    // Looks up the expected cause and not the returned one, so the wording is checked even if the
    // line above fails.
    EXPECT_STREQ(c.text, WebRequestURLPattern::GetParseResultString(c.result));
    // A pattern that did not parse matches nothing.
    EXPECT_FALSE(pattern.MatchesURL(GURL("http://a/x")));
  }
  // Tested apart, as no row in a table of failures has this result.
  EXPECT_STREQ("Success.", WebRequestURLPattern::GetParseResultString(
                               Result::kSuccess));
}

}  // namespace
}  // namespace kestrune

#include "content/public/browser/site_instance.h"

#include <string>

#include "gtest/gtest.h"
#include "url/gurl.h"

namespace content {
namespace {

// Pages of one site may share a renderer; pages of two sites never do.
TEST(SiteInstanceTest, SitesOfURLs) {
  struct Case {
    const char* a;
    const char* b;
    bool same_site;
  } cases[] = {
      {"https://a.example.com/x", "https://b.example.com/y", true},
      {"http://127.0.0.1:1000/", "http://127.0.0.1:2000/other", true},
      {"https://example.com/", "http://example.com/", false},
      {"https://example.com/", "https://example.org/", false},
      {"file:///tmp/a.html", "file:///home/b.html", true},
      // Schemes without domains: each host is a site (two extensions,
      // by their ids), never the scheme as a whole.
      {"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/page.html",
       "chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/other.html", true},
      {"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/page.html",
       "chrome-extension://bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb/page.html", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const GURL a = SiteInstance::GetSiteForURL(GURL(c.a));
    const GURL b = SiteInstance::GetSiteForURL(GURL(c.b));
    EXPECT_FALSE(a.is_empty());
    EXPECT_EQ(c.same_site, a == b);
  }
  // A blank document has no site of its own (it takes its opener's).
  EXPECT_TRUE(SiteInstance::GetSiteForURL(GURL("about:blank")).is_empty());
}

}  // namespace
}  // namespace content

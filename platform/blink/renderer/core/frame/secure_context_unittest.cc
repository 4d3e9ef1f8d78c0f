/*
 * Loads a page with one iframe for each row of a table and checks isSecureContext in both, the
 * page's through script and the child's on its DOM window. The rows cross secure, plain, loopback
 * and allowlisted origins. They share one frame, so each navigation replaces the page of the row
 * before.
 */
#include <string>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "gtest/gtest.h"
#include "services/network/public/cpp/test_support/scoped_secure_origin_allowlist.h"

namespace blink {
namespace {

using SecureContextTest = LoaderTest;

// A page is a secure context when its URL is trustworthy (the secure
// schemes, loopback hosts, the origins the process allows) and so is every
// frame above it.
TEST_F(SecureContextTest, PagesAndFramesFollowTheirOriginAndTheirEmbedders) {
  // One exact origin and one wildcard. The rows below probe their edges: allowed.test on port 8080
  // and the bare dev.test are expected insecure.
  network::test::ScopedSecureOriginAllowlist allowlist(
      "http://allowed.test, http://*.dev.test");
  struct Case {
    const char* page;
    // An iframe's src; "" for one without (about:blank).
    const char* child;
    // No row expects a secure child in an insecure page.
    bool page_secure;
    bool child_secure;
  } cases[] = {
      {"https://example.test/", "http://plain.test/c.html", true, false},
      {"http://plain.test/", "https://example.test/c.html", false, false},
      {"http://plain.test/", "", false, false},
      {"http://allowed.test/", "https://example.test/c.html", true, true},
      {"http://allowed.test:8080/", "", false, false},
      {"https://example.test/", "http://a.dev.test/c.html", true, true},
      {"http://dev.test/", "http://a.dev.test/c.html", false, false},
      {"http://localhost:8000/", "", true, true},
      {"https://example.test/", "data:text/html,<p>data", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " framing " + c.child);
    const std::string child = c.child;
    // A child without a src needs no response; in those rows its expected value equals the page's.
    if (!child.empty())
      fetcher().Serve(child, "<p>child", "text/html");
    const std::string iframe =
        child.empty() ? "<iframe></iframe>" : "<iframe src='" + child + "'></iframe>";
    fetcher().Serve(c.page, "<!DOCTYPE html><body>" + iframe, "text/html");
    frame().Loader().StartNavigation(GURL(c.page));
    // Waiting for the URLs keeps the checks off the previous row's documents, and the child must
    // exist before it is indexed below.
    ASSERT_TRUE(RunUntil([&] {
      return frame().GetDocument() &&
             frame().GetDocument()->url() == GURL(c.page) &&
             frame().Children().size() == 1 &&
             frame().Children()[0]->GetDocument() &&
             (child.empty() ||
              frame().Children()[0]->GetDocument()->url() == GURL(child));
    }));
    EXPECT_EQ(c.page_secure ? "true" : "false", Run("String(isSecureContext)"));
    EXPECT_EQ(c.child_secure,
              frame().Children()[0]->DomWindow()->isSecureContext());
  }
}

}  // namespace
}  // namespace blink

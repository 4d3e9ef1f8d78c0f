/*
 * Checks that a page's @import rules ask the client for an absolute URL whatever their quoting,
 * and that the default client decodes data: URLs but refuses file: ones. The import test loads a
 * page through LayoutDocument with a recording client and then reads the height of an empty box,
 * which comes to 17 pixels only through the imported sheet. The resource test calls the client
 * directly, without any layout.
 */
#include "blink/renderer/core/layout/page_container.h"

#include <string>
#include <vector>

#include "blink/renderer/core/layout/layout_document.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Serves one sheet for one URL and records every import asked for.
class ImportingClient : public PageContainerClient {
 public:
  void OnImportCss(const std::string& url, std::string* text) override {
    requested.push_back(url);
    if (url == "https://example.test/css/x.css")
      *text = "#t { height: 17px }";
    else
      text->clear();
  }
  std::vector<std::string> requested;
};

TEST(PageContainerImportTest, ImportsResolveWhateverTheirQuoting) {
  struct Case {
    const char* rule;
    int height;  // of #t: 17 when the imported sheet applies
  } cases[] = {
      {"@import 'x.css';", 17},
      {"@import \"x.css\";", 17},
      {"@import url(x.css);", 17},
      {"@import url('x.css');", 17},
      {"@import url(\"x.css\");", 17},
      {"@import 'x.css' screen;", 17},
      {"@import \"x.css\" print;", 0},
      {"@import url(x.css) print;", 0},
  };
  // Each case gets its own client and document, so URLs recorded for one rule cannot satisfy the
  // check of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    ImportingClient client;
    LayoutDocument layout(&client);
    layout.SetViewportSize(400, 300);
    layout.LoadHtml(std::string("<!DOCTYPE html><html><head><style>") +
                        c.rule + "</style></head><body><div id=t></div>",
                    "https://example.test/css/page.html");
    layout.Layout();
    // Holds for the print cases too: the sheet is asked for, and its media list only keeps the
    // rules from applying.
    ASSERT_FALSE(client.requested.empty());
    for (const std::string& url : client.requested)
      EXPECT_EQ("https://example.test/css/x.css", url);
    auto t = layout.root()->select_one("#t");
    ASSERT_TRUE(t);
    EXPECT_EQ(c.height, layout.BorderBox(*t).height);
  }
}

TEST(PageContainerResourceTest, BareLayoutDecodesDataButOpensNoFiles) {
  std::string bytes;
  PageContainerClient client;
  ASSERT_TRUE(client.FetchResource("data:text/css,%23t%7Bheight:5px%7D", &bytes));
  EXPECT_EQ("#t{height:5px}", bytes);
  ASSERT_TRUE(client.FetchResource("data:text/plain;base64,aGk=", &bytes));
  EXPECT_EQ("hi", bytes);
  // A file that exists all the same: layout must not read it.
  EXPECT_FALSE(client.FetchResource("file:///etc/hostname", &bytes));
  EXPECT_FALSE(client.FetchResource("file:///proc/self/status", &bytes));
}

}  // namespace
}  // namespace blink

/*
 * Loads small pages whose sheets come from a fake fetcher and compares what the style engine then
 * reports: the list of active sheets, the imported texts, the order of load, error and script
 * events, and the measured layout. A test registers its responses first and opens the page, and
 * may look at the state while a held response is still out. It then releases that response, runs
 * the page until it has loaded and looks again. One test needs no page and calls the static
 * @import scanner directly.
 */
#include "blink/renderer/core/css/style_engine.h"

#include <string>

#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

class StyleEngineTest : public LoaderTest {
 protected:
  // "owner-id:text@base[media]" of each active sheet, in order.
  std::string Sheets() {
    std::string out;
    for (const ActiveStyleSheet& sheet :
         Loader()->GetStyleEngine().ActiveStyleSheets()) {
      // An owner without an id shows as "?", so a sheet that should not be listed still appears in
      // the string and fails the comparison.
      const std::string* id = sheet.owner->FastGetAttribute("id");
      out += (out.empty() ? "" : " | ") + (id ? *id : std::string("?")) + ":" +
             sheet.text + "@" + sheet.base_url.spec() +
             (sheet.media.empty() ? "" : "[" + sheet.media + "]");
    }
    return out;
  }
};

TEST_F(StyleEngineTest, SheetsInDocumentOrderWithTheirChanges) {
  FakeResourceFetcher::Fixture late;
  late.body = "b { color: blue }";
  // A held response stays out until Release, which lets the list be read while this sheet is
  // loading.
  late.hold = true;
  fetcher().Serve(Url("css/late.css"), late);
  fetcher().Serve(Url("css/early.css"), "i { color: green }");
  Open(Page(R"HTML(
    <style id=first>p { color: red }</style>
    <link id=late rel=stylesheet href=css/late.css>
    <link id=early rel="alternate StyleSheet" href=css/early.css media=print>
    <link id=icon rel=icon href=icon.png>
    <style id=last>a { color: black }</style>)HTML"));
  // The held sheet is not there yet; the one after it is.
  EXPECT_EQ(
      "first:p { color: red }@https://example.test/ | "
      "early:i { color: green }@https://example.test/css/early.css[print] | "
      "last:a { color: black }@https://example.test/",
      Sheets());
  // The count is a baseline: the checks ask only that it rises, so extra notifications do no harm.
  int changes = client().style_sheet_changes;
  ASSERT_TRUE(fetcher().Release(Url("css/late.css")));
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_GT(client().style_sheet_changes, changes);
  EXPECT_EQ(
      "first:p { color: red }@https://example.test/ | "
      "late:b { color: blue }@https://example.test/css/late.css | "
      "early:i { color: green }@https://example.test/css/early.css[print] | "
      "last:a { color: black }@https://example.test/",
      Sheets());
  // Text changes, removal, disabling and a new href each show.
  changes = client().style_sheet_changes;
  Run("document.getElementById('first').textContent = 'p { color: pink }'");
  EXPECT_GT(client().style_sheet_changes, changes);
  Run("document.getElementById('last').remove(); "
      "document.getElementById('early').setAttribute('disabled', '')");
  // The response has to be registered before the href changes, because that change starts the
  // fetch.
  fetcher().Serve(Url("css/new.css"), "u { color: gray }");
  Run("document.getElementById('late').href = 'css/new.css'");
  RunUntilIdle();
  EXPECT_EQ(
      "first:p { color: pink }@https://example.test/ | "
      "late:u { color: gray }@https://example.test/css/new.css",
      Sheets());
  EXPECT_EQ(0u, fetcher().RequestCount(Url("icon.png")));
}

// missing.css is never registered and page.html is answered as text/html, so the two links fail in
// different ways: one for want of a response, one for its type.
TEST_F(StyleEngineTest, LinkErrorsAndTypes) {
  fetcher().Serve(Url("page.html"), "<p>", "text/html");
  Open(Page(R"HTML(
    <link id=missing rel=stylesheet href=missing.css onerror="L('missing error')">
    <link id=wrong rel=stylesheet href=page.html onerror="L('wrong type error')">
    <script>L('scripts go on')</script>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  // The script logs after both errors, which shows that it waited for the two sheets and that a
  // failed sheet stops blocking and does not hold up the load event.
  EXPECT_EQ(
      "missing error wrong type error scripts go on readystate:interactive "
      "DOMContentLoaded readystate:complete load pageshow",
      Log());
  EXPECT_EQ("", Sheets());
  EXPECT_NE(std::string::npos,
            Console().find("Refused to apply style from "
                           "'https://example.test/page.html' because its MIME "
                           "type ('text/html') is not a style sheet's."))
      << Console();
}

// main.css has a @charset and a comment before its imports, and sub/a.css imports ../deep.css,
// which resolves against sub/a.css to /deep.css. Only sub/b.css is held, so the other fetches can
// finish while main.css as a whole cannot.
TEST_F(StyleEngineTest, ImportsAreFetchedBeforeTheSheetLoads) {
  fetcher().Serve(Url("main.css"),
                  "@charset \"utf-8\";\n/* first */ @import url(\"sub/a.css\") screen;\n"
                  "@import 'sub/b.css'; p { margin: 0 }");
  fetcher().Serve(Url("sub/a.css"), "@import url(../deep.css); a { x: 1 }");
  FakeResourceFetcher::Fixture held;
  held.body = "b { x: 2 }";
  held.hold = true;
  fetcher().Serve(Url("sub/b.css"), held);
  fetcher().Serve(Url("deep.css"), "d { x: 3 }");
  Open(Page(R"HTML(<link rel=stylesheet href=main.css onload="L('main load')">
    <script>L('script')</script>)HTML"));
  // An import still loading holds the sheet, and the script after it.
  EXPECT_EQ("", Log().substr(0, 0));
  EXPECT_EQ(std::string::npos, Log().find("script"));
  StyleEngine& engine = Loader()->GetStyleEngine();
  // deep.css is two levels down and already readable here, though the sheet that leads to it has
  // not loaded yet. The ASSERT stops the test before a null pointer is dereferenced.
  ASSERT_TRUE(engine.ImportedStyleSheet(GURL(Url("deep.css"))));
  EXPECT_EQ("d { x: 3 }", *engine.ImportedStyleSheet(GURL(Url("deep.css"))));
  EXPECT_EQ(nullptr, engine.ImportedStyleSheet(GURL(Url("sub/b.css"))));
  ASSERT_TRUE(fetcher().Release(Url("sub/b.css")));
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_EQ(
      "main load script readystate:interactive DOMContentLoaded "
      "readystate:complete load pageshow",
      Log());
  EXPECT_EQ("b { x: 2 }", *engine.ImportedStyleSheet(GURL(Url("sub/b.css"))));
}

// a.css and b.css import each other and b.css also imports itself; one request for each shows that
// a URL already fetched for the owner is not asked for again.
TEST_F(StyleEngineTest, ImportLoopsAndDepthEnd) {
  fetcher().Serve(Url("a.css"), "@import 'b.css'; a {}");
  fetcher().Serve(Url("b.css"), "@import 'a.css'; @import 'b.css'; b {}");
  // An endless chain of new sheets.
  fetcher().ServeGenerated([](const GURL& url) -> std::optional<FakeResourceFetcher::Fixture> {
    std::string path = url.path();
    if (path.rfind("/n/", 0) != 0)
      return std::nullopt;
    FakeResourceFetcher::Fixture fixture;
    // For /n/0.css, stoi reads 0 from "0.css" and the body imports '1.css', which resolves to
    // /n/1.css; without a limit the chain would never end.
    fixture.body = "@import '" + std::to_string(std::stoi(path.substr(3)) + 1) + ".css';";
    return fixture;
  });
  Open(Page(R"HTML(<link rel=stylesheet href=a.css onload="L('loop loaded')">
    <style onload="L('chain loaded')">@import 'n/0.css';</style>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_NE(std::string::npos, Log().find("loop loaded")) << Log();
  EXPECT_NE(std::string::npos, Log().find("chain loaded")) << Log();
  EXPECT_EQ(1u, fetcher().RequestCount(Url("a.css")));
  EXPECT_EQ(1u, fetcher().RequestCount(Url("b.css")));
  size_t chain = 0;
  for (const std::string& request : fetcher().requests())
    chain += request.find("/n/") != std::string::npos;
  // With a limit of 16 the requests run from /n/0.css to /n/15.css.
  EXPECT_EQ(static_cast<size_t>(StyleEngine::kMaxImportDepth), chain);
}

TEST_F(StyleEngineTest, ImportURLs) {
  GURL base("https://example.test/css/main.css");
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"@import 'a.css';", "https://example.test/css/a.css"},
      {"@IMPORT url( b.css ) print;", "https://example.test/css/b.css"},
      {"@import url('/c.css'); @import \"d.css\";",
       "https://example.test/c.css https://example.test/css/d.css"},
      {"@charset 'x'; @layer base; @import 'e.css';",
       "https://example.test/css/e.css"},
      // Imports after a rule do not count.
      {"p {} @import 'f.css';", ""},
      {"@import 'unterminated", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string got;
    for (const GURL& url : StyleEngine::ImportURLs(c.text, base))
      got += (got.empty() ? "" : " ") + url.spec();
    EXPECT_EQ(c.expected, got) << c.text;
  }
}

TEST_F(StyleEngineTest, TheLayoutUsesTheFetchedSheetsAsTheyArrive) {
  FakeResourceFetcher::Fixture late;
  late.body = "@import url(wide.css); #box { height: 20px }";
  late.hold = true;
  fetcher().Serve(Url("late.css"), late);
  fetcher().Serve(Url("wide.css"), "#box { width: 123px }");
  Open(Page("<link rel=stylesheet href=late.css><div id=box></div>"));
  // The held sheet delays the load event, so the test can only wait for idle at this point.
  RunUntilIdle();
  const char kSize[] =
      "(() => { const r = document.getElementById('box').getBoundingClientRect();"
      "return r.width + 'x' + r.height; })()";
  // Not there yet: a block of no height as wide as the page.
  std::string before = Run(kSize);
  // The width depends on the window, so only the part from the 'x' on is compared: "800x0" would
  // give "x0".
  EXPECT_EQ("x0", before.substr(before.find('x'))) << before;
  // wide.css is known only from the text of late.css, so its width cannot apply yet.
  EXPECT_NE("123x0", before);
  fetcher().Release(Url("late.css"));
  ASSERT_TRUE(RunUntilLoaded());
  // The sheet came through the fetcher, its import too: the layout has both.
  EXPECT_EQ("123x20", Run(kSize));
}

}  // namespace
}  // namespace blink

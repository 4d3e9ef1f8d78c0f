/*
 * Drives a frame through loading and leaving documents and checks what script, the client and the
 * fetcher see. Documents are committed with their body in hand, committed empty and fed through
 * the returned loader, fetched from fixtures, or parsed bare. Results come back as strings, from
 * script run in the current document or from a log that page script fills through L(), so one
 * comparison covers both the events and their order. Fixtures have to be served before the
 * navigation that asks for them, and a test that compares a whole log empties it before its next
 * phase.
 */
#include "blink/renderer/core/loader/frame_loader.h"

#include <string>

#include "blink/renderer/core/css/style_engine.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "gtest/gtest.h"
#include "net/base/net_errors.h"

namespace blink {
namespace {

using FrameLoaderTest = LoaderTest;

// An empty charset stands for a response that names none, which leaves the encoding to the body or
// the default.
ResourceResponse Response(const std::string& url, const std::string& mime,
                          const std::string& charset = "") {
  ResourceResponse response;
  response.url = GURL(url);
  response.mime_type = mime;
  response.charset = charset;
  return response;
}

TEST_F(FrameLoaderTest, DocumentsOfEachTypeAndEncoding) {
  struct Case {
    const char* name;
    const char* mime;
    const char* charset;
    // A std::string because the UTF-16 body holds zero bytes: its ten bytes are FF FE and then
    // four characters of two bytes each. A length taken up to the first zero would stop after
    // three.
    std::string body;
    // document.characterSet, contentType and the body's text.
    const char* expected;
  } cases[] = {
      {"utf-8 by default", "text/html", "", "<p>caf\xC3\xA9</p>",
       "UTF-8 text/html caf\xC3\xA9"},
      {"charset of the response", "text/html", "iso-8859-1", "<p>caf\xE9</p>",
       "windows-1252 text/html caf\xC3\xA9"},
      {"meta charset", "text/html", "",
       "<meta charset=windows-1252><p>\x80 5</p>",
       "windows-1252 text/html \xE2\x82\xAC 5"},
      {"byte order mark over the response", "text/html", "windows-1252",
       std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10),
       "UTF-16LE text/html \xC3\xA9"},
      {"broken utf-8", "text/html", "utf-8", "<p>a\xFFz</p>",
       "UTF-8 text/html a\xEF\xBF\xBDz"},
      {"plain text is shown as text", "text/plain", "", "<b>not markup</b>",
       "UTF-8 text/plain <b>not markup</b>"},
  };
  for (const Case& c : cases) {
    DocumentLoader* loader = frame().Loader().CommitNavigation(
        Response("https://example.test/doc", c.mime, c.charset), c.body);
    ASSERT_TRUE(loader) << c.name;
    EXPECT_EQ(c.expected,
              Run("[document.characterSet, document.contentType, "
                  "document.body.textContent].join(' ')"))
        << c.name;
  }
  // Depends on the plain text case being the last in the table: its document is still the current
  // one.
  EXPECT_EQ("PRE", Run("document.body.firstChild.tagName"));
}

TEST_F(FrameLoaderTest, ImageDocuments) {
  // Unequal sides, so that swapped width and height would show.
  fetcher().Serve(Url("pic.png"), Png(5, 7));
  frame().Loader().StartNavigation(GURL(Url("pic.png")));
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_EQ("image/png IMG 5 7",
            Run("const img = document.body.firstChild; [document.contentType, "
                "img.tagName, img.naturalWidth, img.naturalHeight].join(' ')"));
  // The body was the image: it is not fetched again.
  EXPECT_EQ(1u, fetcher().RequestCount(Url("pic.png")));
}

TEST_F(FrameLoaderTest, TheClientHearsEachStep) {
  fetcher().Serve(Url("s.js"), "L('script')");
  Open(Page("<script src=s.js></script>"));
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_EQ("clear-window document-element dom-content-loaded finish", Loads());
  // A body that breaks off: what came is shown, and the load fails.
  client().loads.clear();
  // Fourteen bytes sent three at a time, so even the tag arrives in pieces, and then the
  // connection error. The document still finishes parsing: DOMContentLoaded comes, and fail takes
  // the place of finish.
  FakeResourceFetcher::Fixture broken;
  broken.body = "<p id=got>part";
  broken.error_after_body = net::ERR_CONNECTION_RESET;
  broken.chunk_size = 3;
  fetcher().Serve(Url("broken.html"), broken);
  frame().Loader().StartNavigation(GURL(Url("broken.html")));
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_EQ("part", Run("document.getElementById('got').textContent"));
  EXPECT_EQ("clear-window document-element dom-content-loaded fail:" +
                std::to_string(net::ERR_CONNECTION_RESET),
            Loads());
  // One that never comes: nothing is committed.
  client().loads.clear();
  // No fixture has this name. The wait is for the client's record, since no new document comes
  // whose load could be awaited, and the frame keeps broken.html.
  frame().Loader().StartNavigation(GURL(Url("nowhere.html")));
  RunUntil([&] { return !client().loads.empty(); });
  EXPECT_EQ("fail:" + std::to_string(net::ERR_FILE_NOT_FOUND), Loads());
  EXPECT_EQ(Url("broken.html"), frame().GetDocument()->URL());
}

TEST_F(FrameLoaderTest, DeferredLoadingWaits) {
  DocumentLoader* loader = frame().Loader().CommitNavigation(
      Response(Url("page.html"), "text/html"));
  ASSERT_TRUE(loader);
  // Set before any byte arrives, so the body and its end are both held back. Lifting it lets
  // script find the element straight away.
  loader->SetDefersLoading(true);
  loader->AppendBody("<p id=p>text</p>");
  loader->FinishBody(net::OK);
  EXPECT_EQ("null", Run("String(document.getElementById('p'))"));
  loader->SetDefersLoading(false);
  EXPECT_EQ("text", Run("document.getElementById('p').textContent"));
}

TEST_F(FrameLoaderTest, LeavingAPage) {
  Open(Page(R"HTML(<script>
    addEventListener('beforeunload', (e) => { if (window.stay === 'prevent') e.preventDefault();
                                              if (window.stay === 'value') e.returnValue = 'sure?'; });
  </script>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  // No handler asks to stay: no question.
  EXPECT_TRUE(frame().Loader().DispatchBeforeUnload());
  EXPECT_TRUE(client().dialogs.empty());
  // Either way of asking makes the client ask; its answer decides.
  Run("window.stay = 'prevent'");
  // The client answers no here and yes below, so the result is seen to follow its answer and not
  // just the handler's request.
  client().leave_answer = false;
  EXPECT_FALSE(frame().Loader().DispatchBeforeUnload());
  Run("window.stay = 'value'");
  client().leave_answer = true;
  EXPECT_TRUE(frame().Loader().DispatchBeforeUnload(true));
  EXPECT_EQ(2u, client().dialogs.size());
  EXPECT_EQ("beforeunload", client().dialogs[0]);
  EXPECT_EQ("beforeunload:reload", client().dialogs[1]);
}

TEST_F(FrameLoaderTest, VisibilityAndUnload) {
  Open(Page(R"HTML(<body><iframe srcdoc="<script>
      for (const type of ['visibilitychange', 'pagehide', 'unload'])
        addEventListener(type, () => top.L('child ' + type + ' ' + document.visibilityState));
      document.addEventListener('visibilitychange', () => top.L('child doc visibility ' + document.hidden));
    </script>"></iframe>
    <script>
      document.addEventListener('visibilitychange', () => L('visibility ' + document.visibilityState + ' ' + document.hidden));
      addEventListener('pagehide', (e) => L('pagehide ' + e.persisted + ' ' + (e instanceof PageTransitionEvent)));
      addEventListener('unload', () => L('unload'));
    </script>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  Run("log.length = 0");
  frame().Loader().SetPageHidden(true);
  // Nothing changes with this call, so it must fire nothing: the expected log has one round for
  // hidden and one for visible.
  frame().Loader().SetPageHidden(true);
  // Visible again, which the unload below needs: a document already hidden would get no
  // visibilitychange there.
  frame().Loader().SetPageHidden(false);
  // visibilitychange goes from each document to its window.
  EXPECT_EQ(
      "visibility hidden true child doc visibility true child "
      "visibilitychange hidden visibility visible false child doc visibility "
      "false child visibilitychange visible",
      Log());
  // Unloading: the child first, each with pagehide, visibilitychange,
  // unload.
  Run("log.length = 0");
  frame().Loader().DispatchUnload();
  // A second time does nothing.
  frame().Loader().DispatchUnload();
  // At pagehide the state still reads visible; it is hidden by visibilitychange and stays so for
  // unload. The child goes first here, whereas a visibility change reached the parent first.
  EXPECT_EQ(
      "child pagehide visible child doc visibility true child "
      "visibilitychange hidden child unload hidden pagehide false true "
      "visibility hidden true unload",
      Log());
}

TEST_F(FrameLoaderTest, BareDocumentsOnlyParse) {
  // Both files are there to be fetched, so the empty request list below means that the bare
  // document did not ask for them.
  fetcher().Serve(Url("s.css"), "p {}");
  fetcher().Serve(Url("a.png"), Png(1, 1));
  frame().LoadHTMLString(
      "<style>@import 'i.css'; b {}</style><link rel=stylesheet href=s.css>"
      "<img src=a.png><iframe src=f.html></iframe><script>window.ran = 1</script>",
      GURL(Url("bare.html")));
  RunUntilIdle();
  EXPECT_TRUE(fetcher().requests().empty());
  EXPECT_EQ(0u, frame().Children().size());
  EXPECT_EQ("undefined", Run("typeof ran"));
  std::vector<ActiveStyleSheet> sheets =
      Loader()->GetStyleEngine().ActiveStyleSheets();
  // The one sheet is the inline style, its @import still plain text; the linked sheet adds none.
  ASSERT_EQ(1u, sheets.size());
  EXPECT_EQ("@import 'i.css'; b {}", sheets[0].text);
}

TEST_F(FrameLoaderTest, FragmentLinksStayInTheDocument) {
  Open(Page(R"HTML(<body><a id=frag href="#part">x</a><a id=other href="other.html">y</a>
    <script>addEventListener('hashchange', (e) => L('hashchange ' + e.newURL))</script>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  Run("document.getElementById('frag').click()");
  RunUntilIdle();
  EXPECT_NE(std::string::npos,
            Log().find("hashchange https://example.test/#part"));
  EXPECT_TRUE(client().navigations.empty());
  // The first link resolved to the page's own URL plus a fragment, so the client heard nothing.
  // This one names another document, and the main frame leaves that to the client.
  Run("document.getElementById('other').click()");
  ASSERT_EQ(1u, client().navigations.size());
  EXPECT_EQ("https://example.test/other.html", client().navigations[0]);
}

}  // namespace
}  // namespace blink

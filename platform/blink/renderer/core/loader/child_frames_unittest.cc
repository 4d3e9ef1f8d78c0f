/*
 * Tests child frames through whole pages: canned responses are served, a page is opened, and the
 * order of events is read from a log that the pages' scripts write with L. The cases cover
 * loading, navigation and removal, the limits on nesting, clients given by a host, frames that
 * remove themselves, garbage collection and documents a frame has left. Much of the work is done
 * in posted tasks, so a test has to run the loop before it looks at the outcome.
 */
#include "blink/renderer/core/loader/child_frames.h"

#include <string>

#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

using ChildFramesTest = LoaderTest;

// Covers the sources an iframe can have in one page: a URL with a frame nested in it, srcdoc, no
// source at all, and another origin. Each leaves its own words in the log, which are then looked
// for in no particular order.
TEST_F(ChildFramesTest, FramesLoadThroughTheSamePath) {
  fetcher().Serve(Url("child.html"),
                  "<script>top.L('child ' + location.href + ' ' + "
                  "(parent.document === top.document))</script>"
                  "<iframe src=grandchild.html onload=\"top.L('inner iframe load')\"></iframe>");
  fetcher().Serve(Url("grandchild.html"), "<script>top.L('grandchild')</script>");
  fetcher().Serve("https://other.test/x.html", "<p id=secret>s</p>");
  Open(Page(R"HTML(<body>
    <iframe id=src src=child.html onload="L('src load')"></iframe>
    <iframe id=doc srcdoc="<p id=p>from srcdoc</p><script>top.L('srcdoc base ' + document.baseURI)</script>"
            onload="L('srcdoc load ' + this.contentDocument.getElementById('p').textContent)"></iframe>
    <iframe id=blank onload="L('blank load ' + this.contentDocument.URL)"></iframe>
    <iframe id=other src="https://other.test/x.html" onload="L('other load ' + this.contentDocument)"></iframe>
    <script>
      // The frame is there as soon as its iframe is.
      L('at once ' + document.getElementById('blank').contentWindow.document.URL);
      const made = document.createElement('iframe');
      document.body.appendChild(made);
      L('made ' + (made.contentWindow.parent === window));
    </script>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  std::string log = Log();
  for (const char* expected :
       {"at once about:blank", "made true", "blank load about:blank",
        "srcdoc base https://example.test/", "srcdoc load from srcdoc",
        "child https://example.test/child.html true", "grandchild",
        "inner iframe load", "src load", "other load null"}) {
    // The log is printed with the missing text, because the order of entries varies too little to
    // guess from the text alone.
    EXPECT_NE(std::string::npos, log.find(expected)) << expected << "\n" << log;
  }
  // Every frame's load came before the page's.
  EXPECT_LT(log.find("src load"), log.find("readystate:complete"));
  // The cross-origin frame is waited for as well, although its contentDocument reads as null to
  // the page.
  EXPECT_LT(log.find("other load"), log.find("readystate:complete"));
  EXPECT_EQ("<exception: Uncaught SecurityError: Blocked a frame with origin "
            "\"https://example.test\" from accessing a cross-origin frame.>",
            Run("document.getElementById('other').contentWindow.document"));
  // The second recorded request begins with "iframe", so a child's document is asked for as an
  // iframe load and not as a page load.
  EXPECT_EQ("iframe", fetcher().requests()[1].substr(0, 6));
}

// Follows one iframe through a link click, a new src, removal, insertion and a move. The log is
// cleared between steps so that each exact comparison covers one step.
TEST_F(ChildFramesTest, NavigatingAndRemovingFrames) {
  fetcher().Serve(Url("one.html"),
                  "<script>addEventListener('unload', () => top.L('one unload'))</script>"
                  "<a id=next href=two.html>two</a>");
  fetcher().Serve(Url("two.html"),
                  "<script>top.L('two'); addEventListener('unload', () => top.L('two unload'))</script>");
  Open(Page(R"HTML(<body><iframe id=f src=one.html onload="L('load ' + this.contentDocument.URL)"></iframe>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  Run("log.length = 0");
  // A link in the frame navigates the frame, not the page.
  Run("document.getElementById('f').contentDocument.getElementById('next').click()");
  RunUntil([&] { return Log().find("load https://example.test/two.html") != std::string::npos; });
  // The exact text also fixes the order: the old document unloads before the new one's script
  // runs, and the iframe's load event comes last.
  EXPECT_EQ("one unload two load https://example.test/two.html", Log());
  EXPECT_TRUE(client().navigations.empty());
  // So does a new src.
  Run("log.length = 0; document.getElementById('f').src = 'one.html'");
  RunUntil([&] { return Log().find("load https://example.test/one.html") != std::string::npos; });
  EXPECT_EQ("two unload load https://example.test/one.html", Log());
  // Removing the iframe unloads its document and drops its frame.
  Run("log.length = 0; window.f = document.getElementById('f'); f.remove()");
  // Read without running the loop: the removal step and its unload event happen before the
  // script's remove() call is over.
  EXPECT_EQ("one unload", Log());
  EXPECT_EQ("null", Run("String(f.contentWindow)"));
  EXPECT_EQ(0u, frame().Children().size());
  // Moving it within the document keeps the frame.
  Run("document.body.appendChild(f)");
  RunUntil([&] { return Log().find("load") != std::string::npos; });
  EXPECT_EQ(1u, frame().Children().size());
  Run("log.length = 0");
  // insertBefore takes the iframe out and puts it back in one DOM call, which queues a
  // disconnection and a connection step. When they run, the iframe is connected again, so the
  // first removes nothing and the second finds the existing frame.
  Run("const w = f.contentWindow; document.body.insertBefore(f, document.body.firstChild); "
      "L('same window ' + (w === f.contentWindow))");
  EXPECT_EQ("same window true", Log());
}

// Checks both limits in one page: an endless chain of different URLs is stopped by depth, and a
// page that frames itself by its URL.
TEST_F(ChildFramesTest, FramesCannotNestWithoutEnd) {
  // Each page frames the next one; and a page that frames itself.
  fetcher().ServeGenerated([](const GURL& url) -> std::optional<FakeResourceFetcher::Fixture> {
    std::string path = url.path();
    if (path.rfind("/nest/", 0) != 0)
      return std::nullopt;
    FakeResourceFetcher::Fixture fixture;
    // "/nest/" is six characters, so "/nest/0" gives 0 and the body frames "1", which resolves to
    // /nest/1. The chain has no end of its own.
    fixture.body = "<iframe src=" + std::to_string(std::stoi(path.substr(6)) + 1) + "></iframe>";
    fixture.mime_type = "text/html";
    return fixture;
  });
  // The second iframe has an empty src. It has to stay at about:blank, as resolving the empty
  // string would give self.html again.
  fetcher().Serve(Url("self.html"), "<iframe src=self.html></iframe><iframe src=''></iframe>");
  Open(Page(R"HTML(<body><iframe src=nest/0></iframe><iframe src=self.html></iframe>)HTML"));
  ASSERT_TRUE(RunUntilLoaded(20000));
  size_t nested = 0;
  for (const std::string& request : fetcher().requests())
    nested += request.find("/nest/") != std::string::npos;
  // The main page's child loads /nest/0 at depth 1 and /nest/15 loads at depth 16. The iframe in
  // that one would be at depth 17 and gets no frame, so 16 requests are made.
  EXPECT_EQ(static_cast<size_t>(ChildFrames::kMaxDepth), nested);
  // The main page's iframe makes the one request. The iframe inside self.html is refused before
  // anything is fetched.
  EXPECT_EQ(1u, fetcher().RequestCount(Url("self.html")));
  EXPECT_NE(std::string::npos,
            Console().find("An iframe may not show a page that contains it "
                           "('https://example.test/self.html')."))
      << Console();
  EXPECT_NE(std::string::npos, Console().find("frames may nest 16 deep"));
}

// A client that the host returns takes the place of the built-in forwarding one, and the host is
// told once when the child has gone.
TEST_F(ChildFramesTest, HostsMayGiveChildFramesTheirOwnClients) {
  HostClient host;
  host.fetcher = &fetcher();
  fetcher().Serve(Url("c.html"), "<script>console.log('in child')</script>");
  fetcher().Serve(Url("host.html"), "<iframe src=c.html></iframe>");
  {
    LocalFrame page(isolate(), &host);
    ASSERT_TRUE(LoadInFrame(page, Url("host.html")));
    ASSERT_EQ(1u, host.children.size());
    ASSERT_EQ(1u, host.children[0]->console.size());
    EXPECT_EQ("in child", host.children[0]->console[0].message);
    // Entries named "clear-window" are filtered out, so the comparison covers just the milestones
    // of the load and their order.
    EXPECT_EQ("document-element dom-content-loaded finish",
              [&] {
                std::string out;
                for (const std::string& s : host.children[0]->loads)
                  if (s != "clear-window")
                    out += (out.empty() ? "" : " ") + s;
                return out;
              }());
    // The child's message went to its own client. The built-in client would have passed it on to
    // the host.
    EXPECT_TRUE(host.console.empty());
    page.Detach();
    // Detach only posts the freeing of the child, and the host is told from that task. The loop
    // has to run before the count below is read.
    RunUntilIdle();
  }
  EXPECT_EQ(1, host.detached);
}

// The script removes the very frame it runs in, so the frame has to outlive the call. `top` is
// saved beforehand so that the script can still try to log afterwards.
TEST_F(ChildFramesTest, AFrameMayRemoveItselfWhileItsScriptRuns) {
  fetcher().Serve(Url("gone.html"),
                  "<script>const t = top; t.L('before'); frameElement.remove(); "
                  "try { t.L('after') } catch (e) {}"
                  "</script>"
                  "<script>top.L('never')</script><img src=x.png>");
  Open(Page(R"HTML(<body><iframe src=gone.html></iframe>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  RunUntilIdle();
  // Neither "after" nor "never" is in the log. The page's load still comes, because removing the
  // frame checks again what the page waits for, and the image in the removed frame does not hold
  // it back.
  EXPECT_EQ(
      "readystate:interactive DOMContentLoaded before readystate:complete "
      "load pageshow",
      Log());
  // The frame's later scripts never ran, and the page went on.
  EXPECT_EQ(0u, frame().Children().size());
}

TEST_F(ChildFramesTest, FramesThatComeAndGoLeaveTheCollectorSound) {
  // Windows a script touched and then replaced by their frame's document
  // (the srcdoc), then frames removed, with full collections between:
  // wrappers the collector took must not be released twice.
  Open(Page("<body>"));
  ASSERT_TRUE(RunUntilLoaded());
  for (int round = 0; round < 10; ++round) {
    // Each round drops the previous round's iframes and adds 20 new ones. Writing x to the window
    // makes a script touch the first document before srcdoc replaces it.
    Run("document.querySelectorAll('iframe').forEach((f) => f.remove());"
        "for (let i = 0; i < 20; i++) {"
        "  const f = document.createElement('iframe'); f.srcdoc = '<p>in';"
        "  document.body.appendChild(f); f.contentWindow.x = i;"
        "}");
    RunUntilIdle();
    // Asks V8 for a full collection while the frames removed in this round are already freed, as
    // the loop has just run.
    isolate()->LowMemoryNotification();
  }
  // Nothing removes the last round's iframes, so exactly 20 of the 200 that were made are left.
  EXPECT_EQ(20u, frame().Children().size());
  EXPECT_EQ("in", Run("document.querySelector('iframe').contentDocument.body.textContent"));
}

TEST_F(ChildFramesTest, DocumentsAFrameLeftNoLongerReachIt) {
  fetcher().Serve(Url("one.html"), "<p>one");
  fetcher().Serve(Url("two.html"), "<p>two");
  Open(Page(R"HTML(<body><iframe id=f src=one.html></iframe>
    <script>addEventListener('pagehide', () => document.body.appendChild(document.createElement('iframe')))</script>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  // `old` keeps the first document alive from script after the frame has gone on to two.html.
  Run("window.f = document.getElementById('f'); window.old = f.contentDocument; "
      "f.src = 'two.html'");
  RunUntil([&] { return Run("f.contentDocument.URL").find("two.html") != std::string::npos; });
  // What a script does to the document the frame showed before stays in
  // that document: no frame for its iframes, no script run.
  const char kTouchOld[] =
      "old.body.appendChild(old.createElement('iframe'));"
      "const s = old.createElement('script'); s.textContent = 'top.L(\"old script\")';"
      "old.body.appendChild(s); old.body.innerHTML = '<iframe></iframe>'";
  Run(kTouchOld);
  RunUntilIdle();
  ASSERT_EQ(1u, frame().Children().size());
  EXPECT_EQ(0u, frame().Children()[0]->Children().size());
  // Nor once that frame is gone.
  Run("f.remove()");
  RunUntilIdle();
  Run(kTouchOld);
  EXPECT_EQ(std::string::npos, Log().find("old script")) << Log();
  // The main frame's page, left with an iframe its pagehide added.
  scoped_refptr<Document> left(frame().GetDocument());
  fetcher().Serve(Url("next.html"), "<p>next");
  frame().Loader().StartNavigation(GURL(Url("next.html")));
  RunUntil([&] { return frame().GetDocument()->URL() == Url("next.html"); });
  RunUntilIdle();
  // The iframe added by the pagehide handler has no frame left either: stopping the old loader
  // detached its children.
  EXPECT_EQ(0u, frame().Children().size());
  client().titles.clear();
  // Setting the title of a document the frame has left must not reach the client.
  left->setTitle("left");
  EXPECT_TRUE(client().titles.empty());
}

}  // namespace
}  // namespace blink

/*
 * Checks how a window behaves towards script, towards its embedder and towards other frames.
 * Scripts go in through Run(), and the tests then read either its string result or what the shared
 * client() recorded, such as console messages, dialogs and navigations. Timers, messages and
 * history traversal finish in later tasks, so tests of these call RunTasksFor() before reading the
 * outcome. FramesTest adds a child frame, built by hand and attached to an iframe of the page, and
 * runs scripts on both sides of the border.
 */
#include <string>
#include <vector>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Passed as Run()'s second argument to evaluate a script in a JavaScript world apart from the
// page's: the DOM is shared, the globals and script objects are not.
constexpr int kIsolatedWorld = 999;

using WindowTest = PageTest;

TEST_F(WindowTest, ConsoleGoesToTheClientWithLevelLineAndSource) {
  Run("console.log('a', 1, {b: 2});\n"
      "console.warn('careful');\n"
      "console.error('%s=%d%%', 'x', 5.7);\n"
      "console.assert(1 === 2, 'math');\n"
      "console.assert(true, 'never');\n"
      "console.debug('d');");
  const auto& c = client().console;
  // Six calls leave five entries because the assertion that holds logs nothing. This is an ASSERT
  // since the lines below index up to c[4].
  ASSERT_EQ(5u, c.size());
  EXPECT_EQ("a 1 {\"b\":2}", c[0].message);
  EXPECT_EQ(ConsoleLevel::kInfo, c[0].level);
  EXPECT_EQ(1, c[0].line);
  EXPECT_EQ("test.js", c[0].source);
  EXPECT_EQ(ConsoleLevel::kWarning, c[1].level);
  EXPECT_EQ(2, c[1].line);
  // %d cuts 5.7 down to 5, and %% prints one percent sign.
  EXPECT_EQ("x=5%", c[2].message);
  EXPECT_EQ(ConsoleLevel::kError, c[2].level);
  EXPECT_EQ("Assertion failed: math", c[3].message);
  EXPECT_EQ(ConsoleLevel::kDebug, c[4].level);
}

TEST_F(WindowTest, TimersRunInOrderAndPerWorld) {
  Run(R"JS(
    window.log = [];
    setTimeout(() => log.push('b20'), 20);
    setTimeout((x, y) => log.push('a0' + x + y), 0, 1, 2);
    const cancelled = setTimeout(() => log.push('never'), 5);
    clearTimeout(cancelled);
    let n = 0;
    const interval = setInterval(() => { if (++n === 3) clearInterval(interval); log.push('i' + n); }, 1);
    setTimeout("log.push('string')", 10);
    Promise.resolve().then(() => log.push('microtask'));
    queueMicrotask(() => log.push('queued'));
    log.push('sync');
    window.mainTimer = setTimeout(() => log.push('main-timer'), 30);
  )JS");
  // Another world can neither see nor clear this world's timers.
  Run("clearTimeout(1); clearTimeout(7); clearTimeout(8)", kIsolatedWorld);
  // Microtasks run as the script ends, in the order they were queued, so both are here before the
  // timer with delay 0.
  EXPECT_EQ("sync,microtask,queued", Run("log.join()"));
  RunTasksFor(60);
  std::string log = Run("log.join()");
  // The extra setTimeout arguments reach the callback, and 'a0' + 1 + 2 joins as text to a012. It
  // was set after b20 but is due first.
  EXPECT_EQ(0u, log.find("sync,microtask,queued,a012,")) << log;
  // Finding b20 and main-timer also shows that the clearTimeout calls made in the other world did
  // not cancel them.
  for (const char* entry : {"i1", "i2", "i3", "string", "b20", "main-timer"})
    EXPECT_NE(std::string::npos, log.find(entry)) << entry << " in " << log;
  EXPECT_EQ(std::string::npos, log.find("never"));
  // The interval clears itself when n reaches 3; the run in progress still logs i3, and no fourth
  // follows.
  EXPECT_EQ(std::string::npos, log.find("i4"));
  // Timers posted together run by due time (the interval's later runs are
  // scheduled one by one, so they have no fixed place among them).
  EXPECT_LT(log.find("string"), log.find("b20"));
  EXPECT_LT(log.find("b20"), log.find("main-timer"));
}

TEST_F(WindowTest, AnimationFramesAreDrivenByTheFrame) {
  Run(R"JS(
    window.frames_seen = [];
    requestAnimationFrame((t) => {
      frames_seen.push('first:' + t);
      requestAnimationFrame((t2) => frames_seen.push('next:' + t2));
    });
    const dropped = requestAnimationFrame(() => frames_seen.push('dropped'));
    cancelAnimationFrame(dropped);
  )JS");
  // Two callbacks were requested and one cancelled, yet the client is asked for a frame once.
  EXPECT_EQ(1, client().animation_frame_requests);
  frame().DomWindow()->ServiceAnimationFrame(16.5);
  EXPECT_EQ("first:16.5", Run("frames_seen.join()"));
  // A callback requested during a frame waits for the next one and asks the client again, so its
  // entry is not logged until the second ServiceAnimationFrame().
  EXPECT_EQ(2, client().animation_frame_requests);
  frame().DomWindow()->ServiceAnimationFrame(33);
  EXPECT_EQ("first:16.5,next:33", Run("frames_seen.join()"));
}

TEST_F(WindowTest, DialogsAndCloseGoToTheClient) {
  client().confirm_answer = true;
  client().prompt_answer = "typed";
  EXPECT_EQ("true|typed|null", Run(R"JS(
    alert('hello');
    const answers = [confirm('sure?'), prompt('name?', 'def')];
    answers.join('|') + '|' + String(null)
  )JS"));
  EXPECT_EQ((std::vector<std::string>{"alert:hello", "confirm:sure?",
                                      "prompt:name?:def"}),
            client().dialogs);
  Run("window.close(); window.close();");
  // The second close() finds the window already closed and sends no further request.
  EXPECT_EQ(1, client().close_requests);
  EXPECT_EQ("true", Run("window.closed"));
}

TEST_F(WindowTest, TheTitleGoesToTheClientWhenParsedAndWhenChanged) {
  // The page before had its own title; its going reports nothing.
  client().titles.clear();
  Load("<!DOCTYPE html><title>Parsed title</title><p>text</p>");
  EXPECT_EQ((std::vector<std::string>{"Parsed title"}), client().titles);
  // The repeated assignment leaves the title as it was and is not reported. Appending text to the
  // title element, as the next script does, is a change and is reported.
  Run("document.title = 'Set by script'; document.title = 'Set by script';");
  Run("document.querySelector('title').append(' and more')");
  EXPECT_EQ((std::vector<std::string>{"Parsed title", "Set by script",
                                      "Set by script and more"}),
            client().titles);
}

TEST_F(WindowTest, Base64) {
  // atob() skips the spaces in its input. The last value is the single character U+00FF, which
  // arrives in the C++ string as the two UTF-8 bytes C3 BF.
  EXPECT_EQ("aGVsbG8=|hello|hello|\xC3\xBF", Run("[btoa('hello'), atob('aGVsbG8='), atob(' aGVs bG8 '), atob(btoa('\\xff'))].join('|')"));
  EXPECT_EQ("<exception: Uncaught InvalidCharacterError: Failed to execute 'btoa' on 'Window': The string to be encoded contains characters outside of the Latin1 range.>",
            Run("btoa('\\u2713')"));
  // One base64 character carries 6 bits, too few for a byte, so it is refused.
  EXPECT_EQ("<exception: Uncaught InvalidCharacterError: Failed to execute 'atob' on 'Window': The string to be decoded is not correctly encoded.>",
            Run("atob('a')"));
}

TEST_F(WindowTest, LocationNavigatesThroughTheClient) {
  EXPECT_EQ("https://example.test/|https:|example.test|/", Run(
      "[location.href, location.protocol, location.host, location.pathname].join('|')"));
  Run("location.href = 'other?q=1'");
  Run("location.replace('/b')");
  Run("location.reload()");
  Run("location = 'https://elsewhere.test/x'");
  // The client records these while the document stays, so each relative URL resolves against the
  // original page and not against the target before it.
  EXPECT_EQ((std::vector<std::string>{"https://example.test/other?q=1",
                                      "replace:https://example.test/b", "reload",
                                      "https://elsewhere.test/x"}),
            client().navigations);
  // A fragment change stays in the document.
  Run("window.hashes = []; addEventListener('hashchange', (e) => hashes.push(e.newURL)); location.hash = 'part'");
  EXPECT_EQ(4u, client().navigations.size());
  // The fragment adds a second history entry and shows in location at once, but the hashchange
  // event needs a task.
  EXPECT_EQ("#part|2", Run("location.hash + '|' + history.length"));
  RunTasksFor(1);
  EXPECT_EQ("https://example.test/#part", Run("hashes.join()"));
}

TEST_F(WindowTest, HistoryStatesAndPopstate) {
  EXPECT_EQ("/p|2|1|true", Run(R"JS(
    history.pushState({a: 1}, '', '/p');
    [location.pathname, history.length, history.state.a,
     history.state === history.state].join('|')
  )JS"));
  EXPECT_EQ("<exception: Uncaught SecurityError: Failed to execute 'pushState' on 'History': A history state object with URL 'https://other.test/' cannot be created in a document with origin 'https://example.test' and URL 'https://example.test/p'.>",
            Run("history.pushState(null, '', 'https://other.test/')"));
  EXPECT_EQ("<exception: Uncaught DataCloneError: Failed to execute 'pushState' on 'History': function () {} could not be cloned.>",
            Run("history.pushState(function () {}, '')"));
  // The two refused pushState calls added no entry, so one step back leads from /p to the first
  // entry.
  Run("window.pops = []; onpopstate = (e) => pops.push(location.pathname + ':' + JSON.stringify(e.state)); history.back()");
  // back() schedules the traversal and returns, so popstate has not fired yet. The first entry was
  // never given a state, hence null for / below, and the pushed object for /p after forward().
  EXPECT_EQ("", Run("pops.join()"));
  RunTasksFor(1);
  EXPECT_EQ("/:null", Run("pops.join()"));
  Run("history.forward()");
  RunTasksFor(1);
  EXPECT_EQ("/:null,/p:{\"a\":1}", Run("pops.join()"));
  // Each world deserializes the state for itself.
  EXPECT_EQ("1|true", Run("history.state.a + '|' + (history.state === history.state)", kIsolatedWorld));
}

TEST_F(WindowTest, PostMessageBetweenWorldsCopiesData) {
  Run(R"JS(
    window.got = [];
    addEventListener('message', (e) => {
      got.push(e.data.n + ':' + e.origin + ':' + (e.source === window) + ':' + (e.data === e.data));
    });
    window.sent = {n: 1};
    postMessage(sent, '*');
    postMessage({n: 2}, 'https://other.test');
  )JS");
  Run("postMessage({n: 3}, '/')", kIsolatedWorld);
  EXPECT_EQ("", Run("got.join()"));
  RunTasksFor(1);
  // The message with n: 2 was addressed to another origin and is dropped. '/' in the isolated
  // world's call stands for the sender's own origin, so n: 3 arrives, with the same window as its
  // source.
  EXPECT_EQ("1:https://example.test:true:true,3:https://example.test:true:true",
            Run("got.join()"));
  EXPECT_EQ("<exception: Uncaught DataCloneError: Failed to execute 'postMessage' on 'Window': () => 1 could not be cloned.>",
            Run("postMessage(() => 1, '*')"));
}

class FramesTest : public PageTest {
 protected:
  // A child frame in the page's iframe, showing a page of `origin`.
  LocalFrame& AddChild(const std::string& origin) {
    // The body is replaced first, because the child frame takes the new iframe element as its
    // owner. The child is given the page's own client, so what either frame reports ends up in the
    // same client().
    Run("document.body.innerHTML = '<iframe id=f></iframe>'");
    auto* iframe = static_cast<HTMLIFrameElement*>(
        frame().GetDocument()->getElementById("f"));
    child_ = std::make_unique<LocalFrame>(isolate(), &client(), &frame(), iframe);
    child_->LoadHTMLString("<body><p id=secret>s</p></body>", GURL(origin + "/child"));
    return *child_;
  }
  void TearDown() override {
    // The child was built with pointers to the client, the parent frame and the iframe, so it goes
    // before the base class's teardown.
    child_.reset();
    PageTest::TearDown();
  }
  std::unique_ptr<LocalFrame> child_;
};

TEST_F(FramesTest, SameOriginFramesReachEachOther) {
  LocalFrame& child = AddChild("https://example.test");
  EXPECT_EQ("s|true|true", Run(R"JS(
    const w = document.getElementById('f').contentWindow;
    [w.document.getElementById('secret').textContent,
     w.parent === window, w.frameElement === document.getElementById('f')].join('|')
  )JS"));
  // ExecuteScript() hands back V8 handles, which need an open HandleScope in the test itself,
  // whereas Run() returns a string.
  v8::HandleScope scope(isolate());
  v8::Local<v8::Value> result;
  ASSERT_TRUE(child.ExecuteScript(0, "window.top === parent && frameElement.id").ToLocal(&result));
}

TEST_F(FramesTest, CrossOriginFramesAreRefused) {
  LocalFrame& child = AddChild("https://other.test");
  EXPECT_EQ("<exception: Uncaught SecurityError: Blocked a frame with origin \"https://example.test\" from accessing a cross-origin frame.>",
            Run("document.getElementById('f').contentWindow.document"));
  // Reading document through contentWindow throws, while contentDocument answers null; closed and
  // length stay readable across origins.
  EXPECT_EQ("null", Run("String(document.getElementById('f').contentDocument)"));
  EXPECT_EQ("false|0", Run(R"JS(
    const w = document.getElementById('f').contentWindow;
    [w.closed, w.length].join('|')
  )JS"));
  // Messages cross, with the sender's origin.
  v8::HandleScope scope(isolate());
  child.ExecuteScript(0, "window.got = []; addEventListener('message', (e) => got.push(e.origin + ':' + e.data))");
  Run("document.getElementById('f').contentWindow.postMessage('hi', 'https://other.test')");
  RunTasksFor(1);
  v8::Local<v8::Value> got;
  ASSERT_TRUE(child.ExecuteScript(0, "got.join() + '|' + String(frameElement)").ToLocal(&got));
  v8::String::Utf8Value text(isolate(), got);
  EXPECT_STREQ("https://example.test:hi|null", *text);
}

// A frame's window takes the focus as its <iframe> in the parent page and
// gives it back; the top-level window has the methods (editors call them
// before focusing a field) though it does not raise itself.
TEST_F(FramesTest, FrameWindowsTakeAndGiveUpTheFocus) {
  EXPECT_EQ("undefined|BODY", Run("String(focus()) + '|' + (blur(), document.activeElement.tagName)"));
  LocalFrame& child = AddChild("https://example.test");
  v8::HandleScope scope(isolate());
  ASSERT_FALSE(child.ExecuteScript(0, "focus()").IsEmpty());
  EXPECT_EQ("f", Run("document.activeElement.id"));
  ASSERT_FALSE(child.ExecuteScript(0, "blur()").IsEmpty());
  EXPECT_EQ("BODY", Run("document.activeElement.tagName"));
  // Another element's focus is not taken away by the frame's blur().
  Run("document.body.insertAdjacentHTML('beforeend', '<input id=i>'); document.getElementById('i').focus()");
  ASSERT_FALSE(child.ExecuteScript(0, "blur()").IsEmpty());
  EXPECT_EQ("i", Run("document.activeElement.id"));
}

// file: documents are opaque, yet a page whose settings let file: documents
// reach each other (as the embedder's do for every page) reads its file:
// iframe's document, and the iframe its parent's; other documents, and file:
// documents without those settings, stay apart.
TEST_F(FramesTest, FileDocumentsReachEachOtherOnlyWithFileAccess) {
  // `expected` joins three readings: the child's text through contentDocument, the same through
  // contentWindow.document or else the name of the exception, and the parent's body id as the
  // child sees it.
  struct Case {
    const char* name;
    const char* page_url;
    const char* child_url;
    bool universal_access;
    bool file_access;
    const char* expected;
  };
  const char* kRefused = "null|SecurityError|null";
  // Universal access alone and file access alone each suffice, the latter even across directories.
  // The last three rows set both flags and are still refused, because one side is not a file:
  // document.
  const Case cases[] = {
      {"universal access", "file:///dir/page.html", "file:///dir/child.html",
       true, false, "s|s|page"},
      {"file access", "file:///dir/page.html", "file:///other/child.html",
       false, true, "s|s|page"},
      {"neither", "file:///dir/page.html", "file:///dir/child.html", false,
       false, kRefused},
      {"data: page, file: child", "data:text/html,page",
       "file:///dir/child.html", true, true, kRefused},
      {"https page, file: child", "https://example.test/",
       "file:///dir/child.html", true, true, kRefused},
      {"file: page, https child", "file:///dir/page.html",
       "https://example.test/child", true, true, kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old child hangs on an iframe of the document that Load() is about to replace, so it is
    // dropped first.
    child_.reset();
    frame().GetSettings().allow_universal_access_from_file_urls =
        c.universal_access;
    frame().GetSettings().allow_file_access_from_file_urls = c.file_access;
    Load("<body id=page><iframe id=f></iframe></body>", c.page_url);
    auto* iframe = static_cast<HTMLIFrameElement*>(
        frame().GetDocument()->getElementById("f"));
    child_ = std::make_unique<LocalFrame>(isolate(), &client(), &frame(), iframe);
    child_->LoadHTMLString("<body><p id=secret>s</p></body>", GURL(c.child_url));
    std::string parent_seen = Run(R"JS(
      const f = document.getElementById('f');
      const d = f.contentDocument;
      let viaWindow;
      try {
        viaWindow = f.contentWindow.document.getElementById('secret').textContent;
      } catch (e) {
        viaWindow = e.name;
      }
      [d ? d.getElementById('secret').textContent : 'null', viaWindow].join('|')
    )JS");
    v8::HandleScope scope(isolate());
    v8::Local<v8::Value> result;
    // The && stops at a null frameElement and yields null, so the refused cases do not touch
    // parent.document, which would throw.
    ASSERT_TRUE(child_->ExecuteScript(0, R"JS(
      String(frameElement && parent.document.body.id)
    )JS").ToLocal(&result));
    EXPECT_EQ(c.expected,
              parent_seen + "|" + *v8::String::Utf8Value(isolate(), result));
  }
}

// The history API may give a file: document with universal access another
// file: URL; without it, and for other documents, the usual rules hold.
TEST_F(WindowTest, PushStateOfFileDocuments) {
  struct Case {
    const char* name;
    const char* page_url;
    bool universal_access;
    const char* target;
    const char* expected;
  };
  // The fragment row appears with and without universal access, to show that even a URL within the
  // same document needs the flag. Relative targets resolve against the page, so other.html?q=1
  // lands in the same directory.
  const Case cases[] = {
      {"fragment", "file:///dir/page.html", true, "#part",
       "file:///dir/page.html#part"},
      {"other file", "file:///dir/page.html", true, "other.html?q=1",
       "file:///dir/other.html?q=1"},
      {"fragment without universal access", "file:///dir/page.html", false,
       "#part", "SecurityError"},
      {"https from file", "file:///dir/page.html", true,
       "https://example.test/", "SecurityError"},
      {"data page", "data:text/html,page", true, "data:text/html,other",
       "SecurityError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame().GetSettings().allow_universal_access_from_file_urls =
        c.universal_access;
    Load("<body></body>", c.page_url);
    // The target is pasted into a single-quoted script string, so a row must not contain single
    // quotes or backslashes. The result is the new address, or the exception's name if the push
    // was refused.
    EXPECT_EQ(c.expected,
              Run("try { history.pushState({}, '', '" + std::string(c.target) +
                  "'); location.href } catch (e) { e.name }"));
  }
}

// Without the embedder's leave a window that was navigated in stays open.
TEST_F(WindowTest, ScriptsCloseNavigatedWindowsOnlyWhenAllowed) {
  Run("history.pushState(null, '', '/p'); window.close()");
  EXPECT_EQ(0, client().close_requests);
  EXPECT_EQ("false", Run("window.closed"));
  EXPECT_EQ("Scripts may close only the windows that were opened by them.",
            client().console.back().message);
  // The refused attempt left the window open, and the setting can be switched on after loading, so
  // the same close() now goes through.
  frame().GetSettings().allow_scripts_to_close_windows = true;
  Run("window.close()");
  EXPECT_EQ(1, client().close_requests);
}

}  // namespace
}  // namespace blink

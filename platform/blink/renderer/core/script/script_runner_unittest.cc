/*
 * Loads whole pages through a fake fetcher and checks which scripts run, in what order, and how
 * they interleave with the page's own events. Scripts in the pages call L, and the tests compare
 * the collected Log() with one string, so a script that runs too early, too late or twice changes
 * the result. Responses are served before Open, since the parser may ask for them while it runs. A
 * held response stays out until Release, which lets a test choose the order of arrival.
 */
#include "blink/renderer/core/script/script_runner.h"

#include <string>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

using ScriptRunnerTest = LoaderTest;

// Saving and restoring must nest: the inserted script logs its own id between two lines of the
// outer one, and 'back inline' shows that the outer value returned. Modules and scripts in a
// shadow tree see null.
TEST_F(ScriptRunnerTest, CurrentScriptIsTheClassicScriptRunning) {
  fetcher().Serve(Url("ext.js"), "L('ext ' + document.currentScript.id)");
  fetcher().Serve(Url("mod.js"), "L('module ' + document.currentScript)");
  Open(Page(R"HTML(
    <script id=inline>
      L('inline ' + document.currentScript.id);
      // An inline script inserted by script runs at once, with itself as
      // currentScript, and the outer one's comes back after it.
      const s = document.createElement('script');
      s.id = 'nested';
      s.text = "L('nested ' + document.currentScript.id)";
      document.head.appendChild(s);
      L('back ' + document.currentScript.id);
    </script>
    <script id=ext src=ext.js></script>
    <script type=module src=mod.js></script>
    <div id=host></div>
    <script>
      const root = document.getElementById('host').attachShadow({mode: 'open'});
      const inShadow = document.createElement('script');
      inShadow.text = "L('shadow ' + document.currentScript)";
      root.appendChild(inShadow);
    </script>)HTML"));
  // The module is logged after readystate:interactive although its tag comes before the shadow
  // host, because modules wait for the end of parsing.
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_EQ(
      "inline inline nested nested back inline ext ext shadow null "
      "readystate:interactive module null DOMContentLoaded "
      "readystate:complete load pageshow",
      Log()) << Console();
  // Outside scripts there is none.
  EXPECT_EQ("null", Run("String(document.currentScript)"));
}

// Scripts a1 and a2 keep the default async of true and run on arrival; o1 and o2 set it to false
// and share one ordered queue.
TEST_F(ScriptRunnerTest, ScriptsInsertedByScriptRunAsSoonAsTheyCanOrInOrder) {
  // Held, then answered in the reverse order.
  for (const char* name : {"a1", "a2", "o1", "o2"}) {
    FakeResourceFetcher::Fixture fixture;
    fixture.body = std::string("L('") + name + "')";
    fixture.hold = true;
    fetcher().Serve(Url(std::string(name) + ".js"), fixture);
  }
  Open(Page(R"HTML(<script>
    for (const name of ['a1', 'a2', 'o1', 'o2']) {
      const s = document.createElement('script');
      s.src = name + '.js';
      // async = false keeps the scripts in the order they were inserted.
      if (name[0] === 'o') s.async = false;
      L(name + ':' + s.async);
      document.head.appendChild(s);
    }
  </script>)HTML"));
  // o2 arrives first but waits for o1; a2 runs at once; o1 arrives and lets o1 and then o2 run; a1
  // comes last. That gives a2 o1 o2 a1.
  for (const char* name : {"o2", "a2", "o1", "a1"}) {
    ASSERT_TRUE(fetcher().Release(Url(std::string(name) + ".js")));
    // Handles one arrival completely before the next, so that the log shows the effect of each
    // release.
    RunUntilIdle();
  }
  ASSERT_TRUE(RunUntilLoaded());
  // DOMContentLoaded does not wait for scripts inserted by script, but readystate:complete and
  // load do.
  EXPECT_EQ(
      "a1:true a2:true o1:false o2:false readystate:interactive "
      "DOMContentLoaded a2 o1 o2 a1 readystate:complete load pageshow",
      Log());
}

// missing.js is never served, so its fetch fails. The parser then goes on, and the onload handler
// must stay silent.
TEST_F(ScriptRunnerTest, FailingSrcFiresErrorAndThePageGoesOn) {
  Open(Page(R"HTML(
    <script src=missing.js onload="L('load?')" onerror="L('error ' + event.isTrusted)"></script>
    <script src="" onerror="L('empty src error')"></script>
    <script>L('goes on')</script>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  // The empty src does not hold the parser: its error is logged after 'goes on' and
  // readystate:interactive, though its tag comes earlier.
  EXPECT_EQ(
      "error true goes on readystate:interactive empty src error "
      "DOMContentLoaded readystate:complete load pageshow",
      Log());
  EXPECT_NE(std::string::npos,
            Console().find("Failed to load resource: net::ERR_FILE_NOT_FOUND "
                           "@https://example.test/missing.js"))
      << Console();
}

// Mixes refused scripts with near misses that do run, such as a type padded with spaces, so that a
// check that is too strict fails here as well.
TEST_F(ScriptRunnerTest, WhatDoesNotRun) {
  // The body is valid script; the image/png type alone makes the runner refuse it and fire error.
  fetcher().Serve(Url("image.js"), "L('ran an image')", "image/png");
  Open(Page(R"HTML(
    <script nomodule>L('nomodule')</script>
    <script type=text/template>L('template')</script>
    <script type=" text/javascript ">L('padded type')</script>
    <script language=vbscript>L('vbscript')</script>
    <script src=image.js onerror="L('image refused')"></script>
    <script>
      // A script element inserted without text waits for its text.
      const later = document.createElement('script');
      document.head.appendChild(later);
      later.text = "L('got text')";
      // One that ran does not run again.
      const once = document.createElement('script');
      once.text = "L('once')";
      document.head.appendChild(once);
      document.head.appendChild(once);
      once.text = "L('twice')";
    </script>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  // 'got text' comes before 'once' because setting the text of an inserted, still empty script
  // runs it on the spot. 'twice' is missing because neither the second append nor the new text
  // starts a script that already ran.
  EXPECT_EQ(
      "padded type image refused got text once readystate:interactive "
      "DOMContentLoaded readystate:complete load pageshow",
      Log());
}

TEST_F(ScriptRunnerTest, HostileScripts) {
  // Held until after Open, so that the async script runs when its element has already been
  // removed; its lookup of 'a' then logs null.
  FakeResourceFetcher::Fixture held;
  held.body = "L('async ran ' + document.getElementById('a'))";
  held.hold = true;
  fetcher().Serve(Url("async.js"), held);
  fetcher().Serve(Url("defer.js"), "L('defer ran')");
  Open(Page(R"HTML(
    <script>L('before throw'); throw new Error('boom');</script>
    <script>L('after throw')</script>
    <script id=self>document.currentScript.remove(); L('removed myself ' + !!document.getElementById('self'))</script>
    <script async id=a src=async.js></script>
    <script defer id=d src=defer.js></script>
    <script>
      // Removing scripts that wait does not stop them.
      document.getElementById('a').remove();
      document.getElementById('d').remove();
      // What a running script writes goes in after it; open() while
      // the parser runs does nothing.
      document.write('<p id=written></p>');
      L('wrote ' + !!document.getElementById('written'));
      L('open ' + (document.open() === document));
      // The parser goes on inserting into what a script removed.
      document.documentElement.remove();
    </script>
    <p id=late></p>
    <script>L('never: not in the document')</script>)HTML"));
  ASSERT_TRUE(fetcher().Release(Url("async.js")));
  ASSERT_TRUE(RunUntilLoaded());
  // 'wrote false' shows that written markup is parsed only after the writing script ends. The last
  // script logs nothing, since its parent tree was detached with the root element.
  EXPECT_EQ(
      "before throw after throw removed myself false wrote false open true "
      "readystate:interactive defer ran DOMContentLoaded "
      "async ran null readystate:complete load pageshow",
      Log());
  EXPECT_NE(std::string::npos, Console().find("Uncaught Error: boom @https://example.test/"))
      << Console();
  // The parser must not make a new root element in place of the one the script removed.
  EXPECT_EQ(nullptr, frame().GetDocument()->documentElement());
}

TEST_F(ScriptRunnerTest, AScriptThatInsertsScriptsWithoutEnd) {
  // Each inserted script runs before appendChild returns, and inserts the
  // next: the stack runs out in script, not in the engine.
  Open(Page(R"HTML(<script>
    window.depth = 0;
    function again() {
      depth++;
      const s = document.createElement('script');
      s.text = 'again()';
      document.head.appendChild(s);
    }
    try { again(); } catch (e) { L(e.name); }
    L('deep ' + (depth > 100));
  </script><script>L('goes on')</script>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  // Matches only the end of the log, so a name logged by the catch does not matter. 'goes on'
  // shows that the next script of the page still runs after the overflow.
  EXPECT_NE(std::string::npos, Log().find("deep true goes on")) << Log();
  EXPECT_NE(std::string::npos, Console().find("Maximum call stack size exceeded"))
      << Console();
}

TEST_F(ScriptRunnerTest, InlineScriptsReportTheirLine) {
  Open("<!DOCTYPE html>\n<p>one</p>\n<script>\n\nnull.x;\n</script>");
  ASSERT_TRUE(RunUntilLoaded());
  // Asserted, not just expected, because the next lines index the first message.
  ASSERT_EQ(1u, client().console.size());
  EXPECT_EQ(5, client().console[0].line);
  EXPECT_EQ("https://example.test/", client().console[0].source);
}

TEST_F(ScriptRunnerTest, BaseHrefMovesRelativeURLs) {
  // Only the address under the base is served, so 'a' is logged only if the relative src was
  // resolved against the base element.
  fetcher().Serve("https://cdn.test/lib/a.js", "L('a ' + document.baseURI)");
  Open(Page(R"HTML(<base href="https://cdn.test/lib/"><script src=a.js></script>
    <script>L(document.baseURI)</script>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_EQ(
      "a https://cdn.test/lib/ https://cdn.test/lib/ readystate:interactive "
      "DOMContentLoaded readystate:complete load pageshow",
      Log());
}

}  // namespace
}  // namespace blink

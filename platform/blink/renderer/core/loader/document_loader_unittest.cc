/*
 * Opens small pages against canned responses and compares what they log, script calls and document
 * events alike, with one expected string. Responses may be held, so a test picks the order in
 * which they arrive, whatever order the page asked for them in. The first table covers the order
 * of scripts, style sheets, images and child frames around the lifecycle events. The second puts
 * markup at varying distances behind a parser-blocking script and checks the element names that
 * come out. The last test looks at microtasks between two events that the engine fires back to
 * back.
 */
#include "blink/renderer/core/loader/document_loader.h"

#include <string>
#include <vector>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

using Fixture = FakeResourceFetcher::Fixture;

// A response that stays out until the test calls Release() for its URL. Used where the order of
// arrival is the point of the case.
Fixture Held(const std::string& body) {
  Fixture fixture;
  fixture.body = body;
  fixture.hold = true;
  return fixture;
}

// A response that needs no Release(), for resources whose time of arrival must not change the
// expected log.
Fixture Served(const std::string& body) {
  Fixture fixture;
  fixture.body = body;
  return fixture;
}

// One page and its expected log. Fixture and release URLs are short names that the test resolves
// with Url(), so both lists have to spell a resource the same way.
struct LifecycleCase {
  const char* name;
  std::vector<std::pair<std::string, Fixture>> fixtures;
  std::string body;
  // Held URLs, released one at a time in this order once the page ran
  // what it could.
  std::vector<std::string> releases;
  // The whole log, entries joined by single spaces. It is compared for equality, so an event that
  // comes twice or not at all fails the case just as a wrong order does.
  const char* expected;
};

// gtest finds this by argument-dependent lookup and prints the name of a failing case; without it
// the struct would be dumped as raw bytes.
void PrintTo(const LifecycleCase& c, std::ostream* os) {
  *os << c.name;
}

// LoaderTest brings the page, the fake fetcher and the logs; WithParamInterface adds GetParam()
// without a second testing::Test base.
class LifecycleOrderTest : public LoaderTest,
                           public testing::WithParamInterface<LifecycleCase> {};

TEST_P(LifecycleOrderTest, EventsComeInOrder) {
  const LifecycleCase& c = GetParam();
  // Everything is served before the page opens, since parsing starts the requests. A URL left out
  // here fails to load, which ImageLoadAndError relies on for missing.png.
  for (const auto& [url, fixture] : c.fixtures)
    fetcher().Serve(Url(url), fixture);
  Open(Page(c.body));
  // Running to idle after each release lets its effects show before the next response arrives. In
  // DeferInOrder d2.js comes first and must log nothing; once d1.js is in, both run, as "d1 d2".
  for (const std::string& url : c.releases) {
    // A release that finds no request means the page never got as far as asking, so the case stops
    // here and does not go on to wait for a load event.
    ASSERT_TRUE(fetcher().Release(Url(url))) << url << " was never asked for";
    RunUntilIdle();
  }
  ASSERT_TRUE(RunUntilLoaded()) << Log() << "\n" << Console();
  EXPECT_EQ(c.expected, Log()) << Console();
  // What the frame's client was told, kept apart from the page's own log. The string is the same
  // for every case, IFrameLoad included: a child frame's load adds nothing to it.
  EXPECT_EQ("clear-window document-element dom-content-loaded finish",
            Loads());
}

// In the expected strings "readystate:interactive" marks the end of parsing. What stands before it
// ran while the parser was at work ("inline" in DeferInOrder). What stands between
// DOMContentLoaded and "readystate:complete" held the load event back ("a2 a1" in
// AsyncInArrivalOrder). What follows "pageshow" held nothing back ("dyn imported 2").
INSTANTIATE_TEST_SUITE_P(
    Loader, LifecycleOrderTest,
    testing::Values(
        LifecycleCase{"Inline",
                      {},
                      "<script>L('inline1')</script><p><script>L('inline2')</script>",
                      {},
                      "inline1 inline2 readystate:interactive DOMContentLoaded "
                      "readystate:complete load pageshow"},
        // A src script blocks the parser: when it runs, the script after it
        // does not exist yet.
        LifecycleCase{"SrcBlocksTheParser",
                      {{"a.js", Held("L('a sees ' + document.scripts.length)")}},
                      "<script src=a.js></script><script>L('after')</script>",
                      {"a.js"},
                      "a sees 2 after readystate:interactive DOMContentLoaded "
                      "readystate:complete load pageshow"},
        // Deferred scripts run after parsing in document order, whichever
        // came first, before DOMContentLoaded.
        LifecycleCase{"DeferInOrder",
                      {{"d1.js", Held("L('d1')")}, {"d2.js", Held("L('d2')")}},
                      "<script defer src=d1.js></script><script defer src=d2.js>"
                      "</script><script>L('inline')</script>",
                      {"d2.js", "d1.js"},
                      "inline readystate:interactive d1 d2 DOMContentLoaded "
                      "readystate:complete load pageshow"},
        // Async scripts run as they come in and hold the load event back.
        LifecycleCase{"AsyncInArrivalOrder",
                      {{"a1.js", Held("L('a1')")}, {"a2.js", Held("L('a2')")}},
                      "<script async src=a1.js></script><script async src=a2.js>"
                      "</script>",
                      {"a2.js", "a1.js"},
                      "readystate:interactive DOMContentLoaded a2 a1 "
                      "readystate:complete load pageshow"},
        // Module scripts are deferred; their imports come first.
        LifecycleCase{"ModuleIsDeferred",
                      {{"m.js", Served("import {x} from './dep.js'; L('module ' + x)")},
                       {"dep.js", Served("export const x = 1; L('dep')")}},
                      "<script type=module src=m.js></script>"
                      "<script type=module>L('inline module')</script>"
                      "<script>L('classic')</script>",
                      {},
                      "classic readystate:interactive dep module 1 inline module "
                      "DOMContentLoaded readystate:complete load pageshow"},
        // An async module runs when it is in, not after parsing.
        LifecycleCase{"AsyncModule",
                      {{"am.js", Held("L('async module')")},
                       {"d.js", Served("L('defer')")}},
                      "<script type=module async src=am.js></script>"
                      "<script defer src=d.js></script>",
                      {"am.js"},
                      "readystate:interactive defer DOMContentLoaded async "
                      "module readystate:complete load pageshow"},
        // Deferred scripts wait for the style sheets before them too.
        LifecycleCase{"DeferWaitsForStyleSheets",
                      {{"s.css", Held("p {}")}, {"d.js", Served("L('defer')")}},
                      "<link rel=stylesheet href=s.css onload=\"L('css')\">"
                      "<script defer src=d.js></script>",
                      {"s.css"},
                      "readystate:interactive css defer DOMContentLoaded "
                      "readystate:complete load pageshow"},
        // import() does not hold the load event back.
        LifecycleCase{"DynamicImportAfterLoad",
                      {{"dyn.js", Held("export const v = 2; L('dyn')")}},
                      "<script>import('./dyn.js').then((ns) => L('imported ' + "
                      "ns.v))</script>",
                      {"dyn.js"},
                      "readystate:interactive DOMContentLoaded readystate:complete "
                      "load pageshow dyn imported 2"},
        // A style sheet still loading blocks the scripts after it, not the
        // ones before.
        LifecycleCase{"ScriptBlockingStyleSheet",
                      {{"s.css", Held("p { color: red }")}},
                      "<script>L('before')</script><link rel=stylesheet href=s.css "
                      "onload=\"L('css')\"><script>L('after')</script>",
                      {"s.css"},
                      "before css after readystate:interactive DOMContentLoaded "
                      "readystate:complete load pageshow"},
        // Images hold load back; a missing one fires error.
        LifecycleCase{"ImageLoadAndError",
                      {{"ok.png", Held(LoaderTest::Png(3, 2))}},
                      "<img src=ok.png onload=\"L('img load ' + this.naturalWidth)\">"
                      "<img src=missing.png onerror=\"L('img error ' + this.complete)\">",
                      {"ok.png"},
                      "readystate:interactive img error true DOMContentLoaded "
                      "img load 3 readystate:complete load pageshow"},
        // DOMContentLoaded does not wait for a slow image; load does.
        LifecycleCase{"SlowImage",
                      {{"slow.png", [] {
                          // A lambda called on the spot, because the delay has to be set on the
                          // fixture after Served() has made it.
                          Fixture slow = Served(LoaderTest::Png(2, 2));
                          // A delay in place of a hold: the releases list stays empty and
                          // RunUntilLoaded() waits the image out. DOMContentLoaded must come
                          // within this time for `complete` to be false there.
                          slow.delay_ms = 50;
                          return slow;
                        }()}},
                      "<img src=slow.png onload=\"L('img load')\"><script>"
                      "document.addEventListener('DOMContentLoaded', () => "
                      "L('complete at DOMContentLoaded ' + document.images[0].complete))"
                      "</script>",
                      {},
                      "readystate:interactive DOMContentLoaded complete at "
                      "DOMContentLoaded false img load readystate:complete load "
                      "pageshow"},
        // The child's document loads (its own load first), then the
        // iframe's load, then the parent's.
        LifecycleCase{"IFrameLoad",
                      {{"child.html",
                        Held("<script>top.L('child script'); addEventListener("
                             "'load', () => top.L('child load'))</script>")}},
                      "<iframe src=child.html onload=\"L('iframe load')\"></iframe>",
                      {"child.html"},
                      "readystate:interactive DOMContentLoaded child script child "
                      "load iframe load readystate:complete load pageshow"}),
    [](const testing::TestParamInfo<LifecycleCase>& info) {
      // This becomes the last part of the test's name. gtest takes only letters, digits and
      // underscores there and wants each name once per suite, so new cases need names of that
      // form.
      return std::string(info.param.name);
    });

// Markup the parser reads again once an external script ran: elements
// whose names come from the page's own text (unknown ones, SVG's).
struct ResumedMarkupCase {
  const char* name;
  // Placed after the script and the filler paragraph, so it is parsed only once the parser has
  // gone on.
  const char* markup;
  // What the page's script finds after load.
  const char* query;
  // The query's result as a string. tagName is upper case for HTML elements ("MY-EL"), localName
  // is lower case ("x-widget"), and SVG names keep their mixed case ("linearGradient").
  const char* expected;
};

// Also used when gtest prints the tuple of a failing test, as it prints each element in turn.
void PrintTo(const ResumedMarkupCase& c, std::ostream* os) {
  *os << c.name;
}

// The parameter is a pair of markup and filler length. Combine() below crosses 3 markups with 9
// lengths, which makes 27 tests.
class ResumedParseTest
    : public LoaderTest,
      public testing::WithParamInterface<std::tuple<ResumedMarkupCase, int>> {};

// The filler shifts the markup's offset in the text that is left when the script has run. A name
// that still pointed into text since moved or freed could come out right at one length and wrong
// at another, hence the many lengths.
TEST_P(ResumedParseTest, ElementsAfterAnExternalScriptKeepTheirNames) {
  const auto& [c, filler] = GetParam();
  // Not held, yet the parser still has to stop at the script and be resumed, as the source is
  // external.
  fetcher().Serve(Url("a.js"), Served("L('script ran')"));
  // The count form of the string constructor: 15 gives fifteen x's, and 0 gives an empty
  // paragraph.
  Open(Page("<script src=a.js></script><p>" + std::string(filler, 'x') +
            "</p>" + c.markup));
  ASSERT_TRUE(RunUntilLoaded()) << Log() << "\n" << Console();
  // Checked before the names: it shows that the script ran once and that parsing went on to its
  // end, so a wrong name below is not just a page cut short.
  EXPECT_EQ("script ran readystate:interactive DOMContentLoaded "
            "readystate:complete load pageshow",
            Log());
  // Run after load, so the query sees the finished tree and not a half-parsed one.
  EXPECT_EQ(c.expected, Run(c.query)) << Console();
}

INSTANTIATE_TEST_SUITE_P(
    Loader, ResumedParseTest,
    testing::Combine(
        testing::Values(
            ResumedMarkupCase{"CustomElement", "<my-el id=m>text</my-el>",
                              "document.getElementById('m').tagName + ' ' + "
                              "document.getElementById('m').textContent",
                              "MY-EL text"},
            ResumedMarkupCase{"UpperCaseUnknown",
                              "<X-Widget data-a=1><Other-El></Other-El></X-Widget>",
                              "[...document.querySelectorAll('x-widget, "
                              "other-el')].map((e) => e.localName).join()",
                              "x-widget,other-el"},
            ResumedMarkupCase{"InlineSvg",
                              "<svg viewBox='0 0 8 8'><path d='M0 0h8'/>"
                              "<linearGradient id=g></linearGradient></svg>",
                              "[...document.querySelector('svg').children]"
                              ".map((e) => e.tagName + ':' + (e.namespaceURI "
                              "=== 'http://www.w3.org/2000/svg')).join()",
                              "path:true,linearGradient:true"}),
        testing::Values(0, 1, 15, 100, 300, 511, 1000, 4000, 20000)),
    [](const testing::TestParamInfo<std::tuple<ResumedMarkupCase, int>>& info) {
      // Gives names such as "CustomElementAfter511", so a failure tells the markup and the length
      // at a glance.
      return std::string(std::get<0>(info.param).name) + "After" +
             std::to_string(std::get<1>(info.param));
    });

using ListenerMicrotasksTest = LoaderTest;

// The async listener returns at its `await`, and the rest of it is a microtask. The log should
// therefore read load, after-await, pageshow; if microtasks waited for the next script,
// after-await would come later.
TEST_F(ListenerMicrotasksTest, WhatAListenerQueuesRunsBeforeTheNextEvent) {
  // The engine dispatches load and pageshow with no script around them:
  // the microtasks a listener queued run when it returns, not whenever
  // script next runs.
  Open(Page("<script>addEventListener('load', async () => {"
            " await null; L('after-await'); });</script>"));
  ASSERT_TRUE(RunUntilLoaded()) << Log() << "\n" << Console();
  const std::string log = Log();
  // Only the places of the two entries are compared, so other entries in the log do not matter
  // here.
  const size_t after_await = log.find("after-await");
  ASSERT_NE(std::string::npos, after_await) << log;
  EXPECT_LT(after_await, log.find("pageshow")) << log;
}

}  // namespace
}  // namespace blink

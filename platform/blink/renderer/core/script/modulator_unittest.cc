/*
 * Loads whole pages against a fake fetcher and judges module behaviour by the page's log, the
 * console and the number of requests per URL. Responses are registered before the page opens,
 * since opening it starts the fetches. Where order is fixed the whole log is compared; where
 * imports race, only parts of it are searched for.
 */
#include "blink/renderer/core/script/modulator.h"

#include <string>

#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

class ModulatorTest : public LoaderTest {
 protected:
  // Errors the page saw, as its window's error events.
  static std::string WithErrorLog(const std::string& body) {
    // The listener stands in a classic inline script ahead of the body, so it is registered before
    // a module in the body can report an error.
    return Page(
        "<script>addEventListener('error', (e) => L('window error: ' + "
        "e.message))</script>" +
        body);
  }
};

// Modules without async run in document order after parsing, whatever order their fetches end in.
// Comparing the whole log also proves what is absent: 'bare ran', 'html ran' and the element
// errors of bare.js and syntax.js are not in the expected text.
TEST_F(ModulatorTest, ResolutionAndFetchErrors) {
  fetcher().Serve(Url("bare.js"), "import 'lodash'; L('bare ran')");
  fetcher().Serve(Url("broken-dep.js"), "import './gone.js'; L('ran')");
  fetcher().Serve(Url("syntax.js"), "export const = 1;");
  fetcher().Serve(Url("html.js"), "L('html ran')", "text/html");
  fetcher().Serve(Url("missing-export.js"), "import {nope} from './dep.js';");
  fetcher().Serve(Url("dep.js"), "export const yes = 1;");
  // An exception at run time still counts as a loaded script, so the element gets load after the
  // window's error.
  fetcher().Serve(Url("throws.js"), "throw new RangeError('at run time')");
  Open(WithErrorLog(R"HTML(
    <script type=module src=bare.js onerror="L('bare: element error')"></script>
    <script type=module src=broken-dep.js onerror="L('broken dep: element error')"></script>
    <script type=module src=syntax.js onerror="L('syntax: element error')"></script>
    <script type=module src=html.js onerror="L('html: element error')"></script>
    <script type=module src=missing-export.js></script>
    <script type=module src=throws.js onload="L('throws: load')"></script>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  // A module that cannot be fetched (or has the wrong type) errors at the
  // element; one that does not parse, resolve or link throws at the
  // window, as one that throws when it runs.
  EXPECT_EQ(
      "readystate:interactive "
      "window error: Uncaught TypeError: Failed to resolve module specifier "
      "\"lodash\". Relative references must start with either \"/\", \"./\", "
      "or \"../\". "
      "broken dep: element error "
      "window error: Uncaught SyntaxError: Unexpected token '=' "
      "html: element error "
      "window error: Uncaught SyntaxError: The requested module './dep.js' "
      "does not provide an export named 'nope' "
      "window error: Uncaught RangeError: at run time throws: load "
      "DOMContentLoaded readystate:complete load pageshow",
      Log())
      << Console();
  EXPECT_NE(std::string::npos,
            Console().find("Expected a JavaScript module script but the server "
                           "responded with a MIME type of \"text/html\". "
                           "@https://example.test/html.js"))
      << Console();
}

// The imports settle in no fixed order, so each result is logged under its label and searched for.
// settle handles rejections too, which lets Promise.all resolve and makes the 'meta' line the last
// one.
TEST_F(ModulatorTest, DynamicImport) {
  // lib/b.js is not served: import.meta.resolve only builds the URL and fetches nothing.
  fetcher().Serve(Url("lib/a.js"),
                  "export const name = 'a'; export const meta = import.meta.url;"
                  "export const sibling = import.meta.resolve('./b.js');"
                  "L('a evaluated');");
  fetcher().Serve(Url("lib/loader.js"),
                  "export const load = () => import('./a.js');");
  fetcher().Serve(Url("lib/throws.js"), "throw new Error('in module')");
  Open(Page(R"HTML(<script>
    const results = [];
    const settle = (label, p) => p.then(
        (ns) => L(label + ' ok ' + ns.name),
        (e) => L(label + ' ' + e.constructor.name + ': ' + e.message));
    Promise.all([
      settle('relative', import('./lib/a.js')),
      // The same module again: evaluated once.
      settle('again', import('https://example.test/lib/a.js')),
      // Relative to the importing module, not the page.
      import('./lib/loader.js').then((m) => settle('nested', m.load())),
      settle('bare', import('a.js')),
      settle('missing', import('./nowhere.js')),
      settle('throws', import('./lib/throws.js')),
    ]).then(() => import('./lib/a.js')).then((a) =>
        L('meta ' + a.meta + ' ' + a.sibling));
  </script>)HTML"));
  ASSERT_TRUE(RunUntil([&] { return Log().find("meta") != std::string::npos; }))
      << Log() << "\n" << Console();
  std::string log = Log();
  for (const char* expected :
       {"bare TypeError: Failed to resolve module specifier \"a.js\"",
        "missing TypeError: Failed to fetch dynamically imported module: "
        "https://example.test/nowhere.js",
        "throws Error: in module", "relative ok a", "again ok a",
        "nested ok a",
        "meta https://example.test/lib/a.js https://example.test/lib/b.js"}) {
    EXPECT_NE(std::string::npos, log.find(expected)) << expected << "\n" << log;
  }
  EXPECT_EQ(log.find("a evaluated"), log.rfind("a evaluated")) << log;
  // Four imports name this URL: relative, absolute, from loader.js, and the last one for its meta.
  EXPECT_EQ(1u, fetcher().RequestCount(Url("lib/a.js")));
}

// a.js is the entry, so b.js evaluates first and a.js sees 'B'. b.js reads a only inside later(),
// because reading it while b.js evaluates would throw a ReferenceError: a is not initialised yet.
TEST_F(ModulatorTest, ImportCyclesAreFetchedOnce) {
  fetcher().Serve(Url("a.js"),
                  "import {b} from './b.js'; export const a = 'A'; L('a sees ' + b);");
  fetcher().Serve(Url("b.js"),
                  "import {a} from './a.js'; export const b = 'B'; "
                  "export const later = () => a;");
  fetcher().Serve(Url("self.js"), "import './self.js'; L('self')");
  Open(Page("<script type=module src=a.js></script>"
            "<script type=module src=self.js></script>"));
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_EQ(
      "readystate:interactive a sees B self DOMContentLoaded "
      "readystate:complete load pageshow",
      Log());
  EXPECT_EQ(1u, fetcher().RequestCount(Url("a.js")));
  EXPECT_EQ(1u, fetcher().RequestCount(Url("self.js")));
}

TEST_F(ModulatorTest, AnEndlessChainOfImportsEnds) {
  // Every module imports the next, for ever.
  fetcher().ServeGenerated([](const GURL& url) -> std::optional<FakeResourceFetcher::Fixture> {
    std::string path = url.path();
    if (path.rfind("/chain/", 0) != 0)
      return std::nullopt;
    // '/chain/' has 7 characters, so '/chain/12.js' leaves '12.js', stoi stops at the dot and n is
    // 12; the body then imports './13.js'.
    int n = std::stoi(path.substr(7));
    FakeResourceFetcher::Fixture fixture;
    fixture.body = "import './" + std::to_string(n + 1) + ".js';";
    return fixture;
  });
  // Two graphs overlap from 5.js on. The failure of one shows as an error at the element, that of
  // the other as a rejected promise.
  Open(Page(R"HTML(<script type=module src=chain/0.js onerror="L('chain failed')"></script>
    <script>import('./chain/5.js').catch((e) => L('import failed: ' + e.message))</script>)HTML"));
  ASSERT_TRUE(RunUntil([&] { return Log().find("import failed") != std::string::npos; }, 20000))
      << Log();
  ASSERT_TRUE(RunUntilLoaded());
  std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("chain failed")) << log;
  EXPECT_NE(std::string::npos,
            log.find("import failed: Failed to fetch dynamically imported module: "
                     "https://example.test/chain/5.js"))
      << log;
  EXPECT_NE(std::string::npos,
            Console().find("A module graph of more than 2048 modules was not loaded."));
  // Modules fetched for both graphs are shared, and neither goes much past
  // the limit.
  EXPECT_LT(fetcher().requests().size(), 2 * Modulator::kMaxModulesPerGraph + 16);
}

// Modules 0 to 1999 form the chain. 1999.js exports 1 and each importer adds 1, so module n
// exports 2000 - n and 0.js exports 2000. With the inline module the graph has 2001 modules, below
// the limit of 2048.
TEST_F(ModulatorTest, LongChainsWithinTheLimitRun) {
  constexpr int kLength = 2000;
  fetcher().ServeGenerated([](const GURL& url) -> std::optional<FakeResourceFetcher::Fixture> {
    int n = std::stoi(url.path().substr(7));
    FakeResourceFetcher::Fixture fixture;
    // The sum is exported through d because depth is already the name of the import in that
    // module.
    fixture.body = n + 1 < kLength
                       ? "import {depth} from './" + std::to_string(n + 1) +
                             ".js'; export const d = depth + 1; export {d as depth};"
                       : "export const depth = 1;";
    return fixture;
  });
  Open(Page("<script type=module>import {depth} from './chain/0.js'; L('depth ' + depth)</script>"));
  ASSERT_TRUE(RunUntilLoaded(20000));
  EXPECT_EQ(
      "readystate:interactive depth 2000 DOMContentLoaded "
      "readystate:complete load pageshow",
      Log())
      << Console();
}

// doImport is taken from the frame before its removal, so the function outlives the frame and its
// import() runs in a context whose page is gone. The refusal must be a rejected promise, not a
// throw: Run still gives a promise as the script's value.
TEST_F(ModulatorTest, ImportFromAGoneFrameIsRefused) {
  Open(Page(R"HTML(<iframe srcdoc="<script>window.doImport = (s) => import(s)</script>"></iframe>)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_EQ("[object Promise]", Run(R"JS(
    const doImport = document.querySelector('iframe').contentWindow.doImport;
    document.querySelector('iframe').remove();
    doImport('./x.js').then(() => L('imported'), (e) => L(e.name + ': ' + e.message));
  )JS"));
  RunUntilIdle();
  EXPECT_NE(std::string::npos,
            Log().find("TypeError: Cannot import module from an inactive browsing context."))
      << Log();
  // The refusal comes before any request is made.
  EXPECT_EQ(0u, fetcher().RequestCount(Url("x.js")));
}

}  // namespace
}  // namespace blink

/*
 * Exercises script-made fonts the way a page uses them: script builds FontFace objects, adds them
 * to document.fonts and reports back as text, which C++ compares. The fixture reads font files as
 * base64 and hands them to the page on window, with helpers for decoding and measuring. Await runs
 * a snippet as an async function and waits for its result in window.done, so snippets run one at a
 * time. Within a test they share one page, so faces left in the set are still there for the next
 * snippet.
 */
#include <glib.h>

#include <string>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// A font file of the Roboto package, as base64 for a page's script.
std::string FontBase64(const char* file) {
  // The root is whatever precedes this source directory in __FILE__, so the build has to keep that
  // directory in the path for the fixtures to be found.
  std::string here = __FILE__;
  std::string path =
      here.substr(0, here.rfind("platform/blink/renderer/core/css/")) +
      "tests/fixtures/web/node_modules/@fontsource/roboto/files/" + file;
  gchar* bytes = nullptr;
  gsize length = 0;
  // A file that cannot be read gives an empty string, which SetUp checks for. The buffer and its
  // encoded copy are separate GLib allocations, so both are freed once `out` holds the text.
  if (!g_file_get_contents(path.c_str(), &bytes, &length, nullptr)) return "";
  gchar* encoded = g_base64_encode(reinterpret_cast<guchar*>(bytes), length);
  std::string out = encoded;
  g_free(encoded);
  g_free(bytes);
  return out;
}

class FontFaceTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    regular_ = FontBase64("roboto-latin-400-normal.woff2");
    bold_ = FontBase64("roboto-latin-700-normal.woff2");
    ASSERT_FALSE(regular_.empty()) << "tools/setup installs @fontsource/roboto";
    // The spans hold the same text. The last two ask for Rob first and monospace second, so a
    // width equal to that of `plain` means no Rob face is in use, and a different width means one
    // is.
    Load("<!DOCTYPE html><html><body style='margin:0;font-size:32px'>"
         "<span id=plain style='font-family:monospace'>Hamburgefonstiv</span><br>"
         "<span id=r style='font-family:Rob, monospace'>Hamburgefonstiv</span><br>"
         "<span id=b style='font-family:Rob, monospace;font-weight:700'>"
         "Hamburgefonstiv</span></body></html>");
    // Base64 has no quotes or backslashes, so the fonts can be pasted into quoted script strings.
    // They stay base64 on window: a snippet either decodes them with bytes() or puts them into a
    // data: URL.
    Run("window.bytes = (b) => Uint8Array.from(atob(b), (c) => c.charCodeAt(0));"
        "window.regular = '" + regular_ + "'; window.bold = '" + bold_ + "';"
        "window.width = (id) => document.getElementById(id)"
        ".getBoundingClientRect().width;");
    frame().View()->SetViewportSize(800, 300);
  }

  // Runs an async script to its end; its result as text.
  std::string Await(const std::string& body) {
    // Clearing `done` first keeps the last snippet's result from being taken for this one's.
    // String() turns even an undefined result into text, so the wait below ends for it too, and a
    // rejection comes back as "threw Name: message" and shows in the failed comparison.
    Run("window.done = undefined; (async () => {" + body +
        "})().then((v) => { window.done = String(v); },"
        " (e) => { window.done = 'threw ' + e.name + ': ' + e.message; })");
    RunUntil([&] { return Run("window.done !== undefined") == "true"; });
    return Run("window.done");
  }

  std::string regular_, bold_;
};

TEST_F(FontFaceTest, FacesReadTheirDescriptorsAndLoad) {
  // A bad source text or descriptor gives status "error" straight from the constructor, with a
  // SyntaxError in the promise. Bytes that are no font are reported by the promise as
  // NetworkError, so those cases read the status after waiting.
  struct Case {
    const char* script;
    const char* result;
  } cases[] = {
      {"const f = new FontFace('Rob', bytes(regular), {weight: '100 900', "
       "style: 'italic', unicodeRange: 'U+0-7F', display: 'swap'});"
       "await f.loaded; return [f.family, f.weight, f.style, f.unicodeRange, "
       "f.display, f.stretch, f.status].join()",
       "Rob,100 900,italic,U+0-7F,swap,normal,loaded"},
      // A face of bytes loads by itself; one of a URL when asked.
      {"const f = new FontFace('Rob', bytes(regular)); const s = f.status;"
       "const same = (await f.loaded) === f && (await f.load()) === f;"
       "return [s, same, f.status].join()",
       "loaded,true,loaded"},
      {"const f = new FontFace('Rob', 'url(data:font/woff2;base64,' + regular + ')');"
       "const s = f.status; await f.load(); return s + ' ' + f.status",
       "unloaded loaded"},
      // What cannot be read makes a face in error, and no exception.
      {"const f = new FontFace('Rob', bytes(regular), {weight: 'heavy'});"
       "return f.status + ' ' + await f.loaded.catch((e) => e.name)",
       "error SyntaxError"},
      {"const f = new FontFace('Rob', 'url(x.woff2', {style: 'sideways'});"
       "return f.status + ' ' + await f.load().catch((e) => e.name)",
       "error SyntaxError"},
      {"const f = new FontFace('Rob', 'src: nothing');"
       "return f.status + ' ' + await f.load().catch((e) => e.name)",
       "error SyntaxError"},
      {"const f = new FontFace('Rob', new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, "
       "9, 10, 11, 12, 13]));"
       "return await f.loaded.catch((e) => e.name) + ' ' + f.status",
       "NetworkError error"},
      {"const f = new FontFace('Rob', 'url(data:font/woff2;base64,AAAA)');"
       "return await f.load().catch((e) => e.name) + ' ' + f.status",
       "NetworkError error"},
      {"try { new FontFace('Rob'); } catch (e) { return e.name }", "TypeError"},
      {"try { FontFace('Rob', 'x'); } catch (e) { return e.name }", "TypeError"},
  };
  for (const Case& c : cases) {
    // One EXPECT_EQ serves the whole table, so the trace names the snippet that failed.
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Await(c.script), c.result);
  }
}

// The cases run in order on one set. The first leaves B in it, which is why the second starts with
// clear(); the later ones that add a face delete it again.
TEST_F(FontFaceTest, TheDocumentsSetHoldsFaces) {
  // In the check case the face covers U+41-5A, the capitals: 'A' gives false until it is loaded,
  // while 'a' and the family Other give true because no face in the set has to load for them. The
  // load then finds that one face though it asks for italic bold, as family and characters decide
  // here.
  struct Case {
    const char* script;
    const char* result;
  } cases[] = {
      {"const a = new FontFace('A', 'url(a.woff2)'), b = new FontFace('B', "
       "'url(b.woff2)'); const s = document.fonts;"
       "const chained = s.add(a).add(b).add(a) === s;"
       "return [chained, s.size, s.has(a), [...s].map((f) => f.family), "
       "[...s.values()].length, [...s.keys()].length, "
       "[...s.entries()].every(([k, v]) => k === v), "
       "s.delete(a), s.delete(a), s.size, s.has(a)].join()",
       "true,2,true,A,B,2,2,true,true,false,1,false"},
      {"const s = document.fonts; s.clear();"
       "s.add(new FontFace('A', 'url(a.woff2)')); s.add(new FontFace('B', 'url(b.woff2)'));"
       "const seen = []; s.forEach(function (v, k, set) { seen.push(v.family, "
       "k === v, set === s, this.x); }, {x: 7}); s.clear();"
       "return seen.join() + ' ' + s.size",
       "A,true,true,7,B,true,true,7 0"},
      {"try { document.fonts.add({}); } catch (e) { return e.name }", "TypeError"},
      {"try { document.fonts.check('Rob'); } catch (e) { return e.name }",
       "SyntaxError"},
      {"return await document.fonts.load('bold').catch((e) => e.name)",
       "SyntaxError"},
      {"return document.fonts === document.fonts && "
       "document.fonts instanceof EventTarget", "true"},
      // The faces of a family for a text: check says whether they are in.
      {"const f = new FontFace('Rob', 'url(data:font/woff2;base64,' + regular + ')',"
       " {unicodeRange: 'U+41-5A'}); document.fonts.add(f);"
       "const before = [document.fonts.check('16px Rob', 'A'), "
       "document.fonts.check('16px Rob', 'a'), document.fonts.check('16px Other')];"
       "const got = await document.fonts.load('italic bold 16px/2 \"Rob\", serif', 'AB');"
       "const after = document.fonts.check('16px Rob', 'A');"
       "document.fonts.delete(f);"
       "return [before, got.length, got[0] === f, after].join()",
       "false,true,true,1,true,true"},
      {"const f = new FontFace('Rob', 'url(data:font/woff2;base64,AAAA)');"
       "document.fonts.add(f); const r = await document.fonts.load('16px Rob')"
       ".catch((e) => e.name); document.fonts.delete(f); return r",
       "NetworkError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Await(c.script), c.result);
  }
}

TEST_F(FontFaceTest, AddedFacesShowInTheText) {
  const std::string widths =
      "return [width('r') === width('plain'), width('b') === width('plain')].join()";
  // The baseline: without a Rob face both spans fall back to monospace. The face made next is kept
  // on window because a snippet's own constants end with it.
  EXPECT_EQ(Await(widths), "true,true");
  // Loaded but not in the set, a face is not the page's.
  EXPECT_EQ(Await("window.r = new FontFace('Rob', bytes(regular));"
                  "await r.loaded; await document.fonts.ready;" + widths),
            "true,true");
  // In the set, it is its family's, for every weight (the only face).
  EXPECT_EQ(Await("document.fonts.add(r); await document.fonts.ready;"
                  "return [document.fonts.status, width('r') !== width('plain'), "
                  "width('b') !== width('plain')].join()"),
            "loaded,true,true");
  // Out of it, the next family shows again.
  EXPECT_EQ(Await("document.fonts.delete(r); await document.fonts.ready;" + widths),
            "true,true");
}

TEST_F(FontFaceTest, TheSetTellsOfItsLoads) {
  // Both loads start together, so they share a single loading event, whose face list is empty, and
  // end with loadingdone for Good and loadingerror for Bad, before the wait on `ready` ends. The
  // second snippet still finds Good in the set, so with One, Two and Three it counts 4 loaded
  // faces; Bad is filtered out by its status.
  EXPECT_EQ(Await("const events = [];"
                  "for (const type of ['loading', 'loadingdone', 'loadingerror'])"
                  "  document.fonts.addEventListener(type, (e) => events.push(type "
                  "+ ':' + e.fontfaces.map((f) => f.family)));"
                  "await document.fonts.ready;"
                  "const good = new FontFace('Good', 'url(data:font/woff2;base64,' + "
                  "regular + ')'), bad = new FontFace('Bad', "
                  "'url(data:font/woff2;base64,AAAA)');"
                  "document.fonts.add(good); document.fonts.add(bad);"
                  "good.load(); bad.load(); const status = document.fonts.status;"
                  "await document.fonts.ready;"
                  "return [status, document.fonts.status, ...events].join(' ')"),
            "loading loaded loading: loadingdone:Good loadingerror:Bad");
  // What runs once the set is ready may start loads again at once.
  EXPECT_EQ(Await("let rounds = 0;"
                  "for (const family of ['One', 'Two', 'Three']) {"
                  "  await document.fonts.ready;"
                  "  const f = new FontFace(family, 'url(data:font/woff2;base64,' + "
                  "regular + ')'); document.fonts.add(f); f.load(); ++rounds;"
                  "}"
                  "await document.fonts.ready;"
                  "return rounds + ' ' + [...document.fonts].filter((f) => "
                  "f.status === 'loaded').length"),
            "3 4");
}

}  // namespace
}  // namespace blink

// The author cascade of pages: which declaration wins, as scripts read it
// back through getComputedStyle().

#include <cairo.h>
#include <glib.h>

#include <string>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "blink/renderer/core/test_support/pixels.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Tests load a page, change it through Run() or the view, call Frame() and read colours back. The
// table test reads straight after loading, without Frame(), so there getComputedStyle() itself has
// to work from current style.
class StyleCascadeTest : public PageTest {
 protected:
  // The reset of the body margin sits in a <style> of its own, so `css` begins and ends a sheet:
  // an @layer statement in it comes first, and an unclosed block cannot swallow the reset. `css`
  // must not contain a closing style tag. The default of 800 by 600 matters to the media cases:
  // (min-width: 600px) holds there and (max-width: 500px) fails.
  void LoadPage(const std::string& css, const std::string& body,
                int width = 800, int height = 600) {
    // The size is set before the load, so media queries see the wanted viewport from the first
    // style pass on.
    frame().View()->SetViewportSize(width, height);
    Load("<!DOCTYPE html><html><head><style>body{margin:0}</style><style>" +
         css + "</style></head><body>" + body + "</body></html>");
  }
  void Frame() {
    // Events go before layout, so whatever a listener changes is already part of the layout that
    // follows.
    frame().View()->DispatchFrameEvents();
    frame().View()->UpdateLayout();
  }
  // The id is pasted into a single-quoted script string, so it must not contain a quote. An
  // element with that id has to exist, since getComputedStyle() throws on null.
  std::string ColorOf(const std::string& id) {
    return Run("getComputedStyle(document.getElementById('" + id +
               "')).color");
  }
};

// Computed colours read back as rgb() with a blank after each comma, whatever keyword the rule
// used, and the keyword green is 0, 128, 0. Black is the initial colour, so it stands for "no rule
// applied".
constexpr char kGreen[] = "rgb(0, 128, 0)";
constexpr char kBlack[] = "rgb(0, 0, 0)";
constexpr char kRed[] = "rgb(255, 0, 0)";

// One row is one page. The body must hold an element with the id t, and the name serves only to
// tell which row failed.
struct CascadeCase {
  const char* name;
  const char* css;
  const char* body;
  // #t's colour.
  const char* expected;
};

// In most rows green is the winner, red the loser and black means that nothing matched. The
// specificity rows are built so that the expected winner would lose on a naive count: :is(#nope,
// p) weighs 1,0,0 though only p matches, and so beats p.c at 0,1,1; p:not(#nope, .x) weighs 1,0,1
// and beats p.c.c at 0,2,1. :where(#t) weighs 0,0,0 and loses to a plain p at 0,0,1. Red is
// expected once, where the second anonymous layer beats the first in spite of the first one's #t.
const CascadeCase kCascadeCases[] = {
    // Selectors.
    {"suffix attribute selector", "[data-src$='.pdf'] { color: green }",
     "<span id=t data-src='/files/report.pdf'>r</span>", kGreen},
    {"suffix that does not end the value",
     "[data-src$='.pdf'] { color: green }",
     "<span id=t data-src='/files/report.pdf.html'>r</span>", kBlack},
    {"attribute flag i", "[data-k='ABC' i] { color: green }",
     "<p id=t data-k=abc>x</p>", kGreen},
    {"attribute flag s", "[data-k='ABC' s] { color: green }",
     "<p id=t data-k=abc>x</p>", kBlack},
    {"class names match case-sensitively", ".Big { color: green }",
     "<p id=t class=big>x</p>", kBlack},
    {":not() with a list", "p:not(.a, .b) { color: green }",
     "<p id=t class=c>x</p>", kGreen},
    {":not() with a list excludes", "p:not(.a, .b) { color: green }",
     "<p id=t class=b>x</p>", kBlack},
    {":has() with a child combinator", "div:has(> span) { color: green }",
     "<div id=t><span>x</span></div>", kGreen},
    {":has() with a child combinator, grandchild only",
     "div:has(> span) { color: green }",
     "<div id=t><p><span>x</span></p></div>", kBlack},
    {":has() with a sibling combinator", "h2:has(+ p) { color: green }",
     "<h2 id=t>h</h2><p>x</p>", kGreen},
    {":has() deep", "section:has(b i) { color: green }",
     "<section id=t><b><em><i>x</i></em></b></section>", kGreen},
    {":nth-child(of S)", "li:nth-child(2 of .c) { color: green }",
     "<ul><li class=c>a<li>b<li class=c id=t>c</ul>", kGreen},
    {":nth-child(of S) counts only S", "li:nth-child(2 of .c) { color: green }",
     "<ul><li class=c>a<li id=t>b<li class=c>c</ul>", kBlack},
    {"::before takes no element's rules", "p::before { color: red }",
     "<p id=t>x</p>", kBlack},
    // Specificity.
    {":is() counts its most specific argument",
     ":is(#nope, p) { color: green } p.c { color: red }",
     "<p id=t class=c>x</p>", kGreen},
    {":where() counts nothing", ":where(#t) { color: red } p { color: green }",
     "<p id=t>x</p>", kGreen},
    {":not() counts its most specific argument",
     "p:not(#nope, .x) { color: green } p.c.c { color: red }",
     "<p id=t class=c>x</p>", kGreen},
    {":has() counts its argument",
     "div:has(#inner) { color: green } div.a.a { color: red }",
     "<div id=t class=a><b id=inner>x</b></div>", kGreen},
    {"order decides among equals", "p { color: red } p { color: green }",
     "<p id=t>x</p>", kGreen},
    // Layers and importance.
    {"a later layer beats specificity",
     "@layer base, theme; @layer theme { p { color: green } }"
     " @layer base { #t { color: red } }",
     "<p id=t>x</p>", kGreen},
    {"declaring the order first holds",
     "@layer b, a; @layer a { p { color: green } } @layer b { p { color: red } }",
     "<p id=t>x</p>", kGreen},
    {"unlayered beats layered", "@layer x { #t { color: red } } p { color: green }",
     "<p id=t>x</p>", kGreen},
    {"a layer's own rules beat its nested layers",
     "@layer outer { p { color: green } @layer inner { #t { color: red } } }",
     "<p id=t>x</p>", kGreen},
    {"dotted names reach nested layers",
     "@layer a { @layer b { p { color: red } } } @layer a.b { p { color: green } }",
     "<p id=t>x</p>", kGreen},
    {"anonymous layers are each a layer of their own",
     "@layer { #t { color: green } } @layer { p { color: red } }",
     "<p id=t>x</p>", kRed},
    {"important beats specificity",
     "p { color: green !important } #t { color: red }",
     "<p id=t>x</p>", kGreen},
    {"important layers run backwards",
     "@layer a { p { color: green !important } }"
     " @layer b { p { color: red !important } }",
     "<p id=t>x</p>", kGreen},
    {"important in a layer beats unlayered important",
     "p { color: red !important } @layer a { p { color: green !important } }",
     "<p id=t>x</p>", kGreen},
    {"! important with a space", "p { color: green ! important } #t { color: red }",
     "<p id=t>x</p>", kGreen},
    // Media and supports.
    {"@media width range holds", "@media (min-width: 600px) { p { color: green } }",
     "<p id=t>x</p>", kGreen},
    {"@media width range fails", "@media (max-width: 500px) { p { color: red } }",
     "<p id=t>x</p>", kBlack},
    {"@media range syntax", "@media (400px <= width <= 900px) { p { color: green } }",
     "<p id=t>x</p>", kGreen},
    {"@media print", "@media print { p { color: red } }", "<p id=t>x</p>", kBlack},
    {"@media not print", "@media not print { p { color: green } }",
     "<p id=t>x</p>", kGreen},
    {"@media hover and pointer",
     "@media (hover: hover) and (pointer: fine) { p { color: green } }",
     "<p id=t>x</p>", kGreen},
    {"@media resolution", "@media (min-resolution: 2dppx) { p { color: red } }",
     "<p id=t>x</p>", kBlack},
    {"@media prefers-reduced-motion",
     "@media (prefers-reduced-motion: no-preference) { p { color: green } }",
     "<p id=t>x</p>", kGreen},
    {"nested @media inside @supports",
     "@supports (display: grid) { @media screen { p { color: green } } }",
     "<p id=t>x</p>", kGreen},
    {"@supports not", "@supports not (display: grid) { p { color: red } }",
     "<p id=t>x</p>", kBlack},
    {"@supports an unknown property",
     "@supports (frobnicate: 1) { p { color: red } }", "<p id=t>x</p>", kBlack},
    {"@supports or", "@supports (frobnicate: 1) or (color: red) { p { color: green } }",
     "<p id=t>x</p>", kGreen},
    {"@supports selector()", "@supports selector(:has(> a)) { p { color: green } }",
     "<p id=t>x</p>", kGreen},
    {"@supports selector() of something unknown",
     "@supports selector(:frob) { p { color: red } }", "<p id=t>x</p>", kBlack},
    // Error recovery.
    {"an invalid selector drops the whole rule",
     "p, p:frobnicate { color: red }", "<p id=t>x</p>", kBlack},
    {"a bad declaration drops only itself",
     "p { color: red; nonsense; width: ; color: green }", "<p id=t>x</p>", kGreen},
    {"a prelude without a block swallows the next rule",
     "junk; p { color: red } p { color: green }", "<p id=t>x</p>", kGreen},
    {"an unknown at-rule is skipped with its block",
     "@frob x { p { color: red } } p { color: green }", "<p id=t>x</p>", kGreen},
    {"an @import after a rule is ignored",
     "p { color: green } @import url(x.css); p { }", "<p id=t>x</p>", kGreen},
    {"an unclosed block ends at the end",
     "p { color: green", "<p id=t>x</p>", kGreen},
    {"braces in strings do not end the block",
     "p { content: '}'; color: green }", "<p id=t>x</p>", kGreen},
    {"comments anywhere", "p/* a */{/* b */color:/* c */green/* d */}",
     "<p id=t>x</p>", kGreen},
    {"a nested rule", ".w { & p { color: green } }",
     "<div class=w><p id=t>x</p></div>", kGreen},
    {"a nested rule without &", ".w { color: red; p { color: green } }",
     "<div class=w><p id=t>x</p></div>", kGreen},
    {"nested @media", "p { color: red; @media (min-width: 600px) { color: green } }",
     "<p id=t>x</p>", kGreen},
    {"nested @media that fails",
     "p { color: green; @media (max-width: 600px) { color: red } }",
     "<p id=t>x</p>", kGreen},
};

TEST_F(StyleCascadeTest, WinningDeclarations) {
  for (const CascadeCase& c : kCascadeCases) {
    // Loading replaces the whole document, so no row sees the rules or layers of the row before
    // it.
    LoadPage(c.css, c.body);
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed name
    // identifies the row.
    EXPECT_EQ(c.expected, ColorOf("t")) << c.name;
  }
}

// Neither a content attribute nor the tree changes in this test: focus and the checked property
// alone have to bring about the new styles.
TEST_F(StyleCascadeTest, StateChangesRestyle) {
  LoadPage(
      "label:has(input:focus) { color: green }"
      "form:focus-within { color: green }"
      "input:checked + span { color: green }",
      "<form id=f><label id=l><input id=i></label>"
      "<input type=checkbox id=c><span id=s>x</span></form>");
  Frame();
  // These readings also make sure that style has been computed once before the change. The green
  // further down then has to come from a restyle, not from a first computation.
  EXPECT_EQ(kBlack, ColorOf("l"));
  EXPECT_EQ(kBlack, ColorOf("f"));
  EXPECT_EQ(kBlack, ColorOf("s"));
  // Focus has to reach upwards, to the label and the form around the input, while the checked
  // state has to reach sideways, to the span after the checkbox.
  Run("document.getElementById('i').focus();"
      "document.getElementById('c').checked = true");
  Frame();
  EXPECT_EQ(kGreen, ColorOf("l"));
  EXPECT_EQ(kGreen, ColorOf("f"));
  EXPECT_EQ(kGreen, ColorOf("s"));
  // The way back is tested too: a match that ends must be dropped. The span is not read again,
  // because blur leaves the checkbox checked.
  Run("document.getElementById('i').blur()");
  Frame();
  EXPECT_EQ(kBlack, ColorOf("l"));
  EXPECT_EQ(kBlack, ColorOf("f"));
}

// Here elements come and go, and the ones restyled are often not the ones inserted: a parent, an
// earlier sibling, a following sibling.
TEST_F(StyleCascadeTest, TreeChangesRestyleWhatDependsOnThem) {
  LoadPage(
      "div:has(> img) { color: green }"
      "li:last-child { color: green }"
      "h2 + p { color: green }",
      "<div id=d></div><ul><li id=a>a</li></ul><h2 id=h>h</h2>");
  Frame();
  EXPECT_EQ(kBlack, ColorOf("d"));
  // As the only item, a is also the last child for now.
  EXPECT_EQ(kGreen, ColorOf("a"));
  // One script makes three changes before the next frame: the div gains an img child, b takes the
  // place of a as last child, and p lands right after the h2.
  Run("document.getElementById('d').append(document.createElement('img'));"
      "const li = document.createElement('li'); li.id = 'b';"
      "document.querySelector('ul').append(li);"
      "const p = document.createElement('p'); p.id = 'p';"
      "document.getElementById('h').after(p);");
  Frame();
  EXPECT_EQ(kGreen, ColorOf("d"));
  // Nothing about a itself changed. It loses its green only because a sibling now follows it.
  EXPECT_EQ(kBlack, ColorOf("a"));
  EXPECT_EQ(kGreen, ColorOf("b"));
  EXPECT_EQ(kGreen, ColorOf("p"));
  // A removal must undo the :has() match on the parent, although the element that made it match is
  // no longer in the tree to point there.
  Run("document.querySelector('#d img').remove()");
  Frame();
  EXPECT_EQ(kBlack, ColorOf("d"));
}

TEST_F(StyleCascadeTest, MediaRulesFollowTheViewportAndTheColourScheme) {
  // The @import comes after other rules, which makes it invalid. StyleEngine::ImportURLs() stops
  // scanning at the first @media, so never.css is not requested either.
  LoadPage(
      "@media (max-width: 500px) { #narrow { color: green } }"
      "@media (prefers-color-scheme: dark) { #dark { color: green } }"
      "@import url(never.css);",
      "<p id=narrow>n</p><p id=dark>d</p>");
  // A change event fires only when the result of a query flips, so the log stays empty until then.
  // Script keeps no reference to the two query lists, so they have to stay alive through their
  // handlers.
  Run("window.log = [];"
      "matchMedia('(prefers-color-scheme: dark)').onchange ="
      " (e) => log.push('dark:' + e.matches);"
      "matchMedia('(max-width: 500px)').onchange ="
      " (e) => log.push('narrow:' + e.matches);");
  Frame();
  EXPECT_EQ(kBlack, ColorOf("narrow"));
  EXPECT_EQ(kBlack, ColorOf("dark"));
  // At 400 the query for at most 500px flips to true, with no reload in between.
  frame().View()->SetViewportSize(400, 600);
  Frame();
  EXPECT_EQ(kGreen, ColorOf("narrow"));
  // Only the width query may have logged: the colour scheme has not changed yet, and an event for
  // it here would be one too many.
  EXPECT_EQ("narrow:true", Run("log.join()"));
  frame().View()->SetPrefersDarkColorScheme(true);
  Frame();
  EXPECT_EQ(kGreen, ColorOf("dark"));
  // The log still holds a single narrow entry, so the second frame did not report the width again.
  EXPECT_EQ("narrow:true,dark:true", Run("log.join()"));
  // Both conditions are reversed before a single frame, which has to pick up the two changes
  // together.
  frame().View()->SetPrefersDarkColorScheme(false);
  frame().View()->SetViewportSize(800, 600);
  Frame();
  EXPECT_EQ(kBlack, ColorOf("narrow"));
  EXPECT_EQ(kBlack, ColorOf("dark"));
}

// The page has no author rules of its own, so the selectors go through querySelector(), closest()
// and matches() alone.
TEST_F(StyleCascadeTest, QueriesAcceptWhatTheCascadeDoes) {
  LoadPage("", "<div id=a><span class=x data-src='a.PDF'>1</span></div>"
               "<h2 id=h>h</h2><p>p</p>");
  // The four answers are the div's id, the span's class (a.PDF ends in .pdf only thanks to the i
  // flag), the h2's id because a p follows it, and x because closest() begins with the element
  // itself.
  EXPECT_EQ("a,x,h,x",
            Run("[document.querySelector('div:has(> .x)').id,"
                " document.querySelector('[data-src$=\".pdf\" i]').className,"
                " document.querySelector(':is(h1, h2):has(+ p)').id,"
                " document.querySelector('span').closest(':where(div) .x') ?"
                " 'x' : 'none'].join()"));
  // The p is a sibling of the h2 and not its child, so :has(> p) is false and its negation true.
  EXPECT_EQ("false,true",
            Run("[document.getElementById('h').matches('h2:has(> p)'),"
                " document.getElementById('h').matches('h2:not(:has(> p))')]"
                ".join()"));
}

// Each pair is two pages that must paint the same. The reference uses inline styles only, so it
// does not depend on the selectors, layers and conditions under test.
struct ReferencePair {
  const char* name;
  const char* css;
  const char* body;
  // The same pixels, written plainly.
  const char* reference;
};

// In the first pair theme beats base in spite of #a.box.box, giving width 120px, and the important
// 10px beats the 40px of :is(#a, .none). In the second, the item with a b turns blue, the .x item
// gets no background and the plain one turns yellow. In the third, the viewport of 200px fails
// (max-width: 150px) and meets (min-width: 151px). Every reference must cover the point (5, 5)
// with something other than white, since the test samples it there.
const ReferencePair kReferencePairs[] = {
    {"layers, :is() and important",
     "@layer base, theme;"
     "@layer theme { .box { background: #2a6; width: 120px } }"
     "@layer base { #a.box.box { background: #c33; width: 60px } }"
     ":is(#a, .none) { height: 40px }"
     ".box { height: 10px !important }",
     "<div id=a class=box></div>",
     "<div style='background:#2a6;width:120px;height:10px'></div>"},
    {":has() and :not() lists",
     "li { height: 12px; margin: 2px }"
     "li:has(> b) { background: #36c }"
     "li:not(.x, :has(b)) { background: #fc3 }",
     "<ul style='margin:0;padding:0;list-style:none'>"
     "<li><b></b></li><li class=x></li><li></li></ul>",
     "<ul style='margin:0;padding:0;list-style:none'>"
     "<li style='height:12px;margin:2px;background:#36c'></li>"
     "<li style='height:12px;margin:2px'></li>"
     "<li style='height:12px;margin:2px;background:#fc3'></li></ul>"},
    {"media and supports",
     "@media (max-width: 150px) { div { background: red } }"
     "@media screen and (min-width: 151px) { div { height: 30px } }"
     "@supports (display: flex) { div { width: 50px; background: #39c } }"
     "@supports not (display: flex) { div { border: 5px solid red } }",
     "<div></div>", "<div style='height:30px;width:50px;background:#39c'></div>"},
    {"::before and ::after",
     "p { margin: 0 } p::before { content: ''; display: block; height: 8px;"
     " background: #a3a } p::after { content: ''; display: block;"
     " height: 4px; background: #3aa }",
     "<p></p>",
     "<div style='height:8px;background:#a3a'></div>"
     "<div style='height:4px;background:#3aa'></div>"},
};

TEST_F(StyleCascadeTest, ReferencePairsPaintAlike) {
  // Layout must be current before painting, hence the frame first. The caller owns the returned
  // surface and has to destroy it.
  auto paint = [&]() {
    Frame();
    // The surface has the size of the viewport that LoadPage() is given below, so the whole
    // visible page is compared.
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 100);
    cairo_t* cr = cairo_create(s);
    frame().View()->Paint(cr, litehtml::position(0, 0, 200, 100));
    // The context holds a reference of its own to the surface, so destroying it leaves `s` alive.
    cairo_destroy(cr);
    // Cairo wants a flush before pixels are read directly from the surface's memory.
    cairo_surface_flush(s);
    return s;
  };
  for (const ReferencePair& pair : kReferencePairs) {
    LoadPage(pair.css, pair.body, 200, 100);
    cairo_surface_t* page = paint();
    // This load replaces the first page in the same frame. That is fine because its pixels are
    // already in a surface of their own.
    LoadPage("", pair.reference, 200, 100);
    cairo_surface_t* reference = paint();
    // Comparing alone would also pass if both pages came out empty, so the check after it samples
    // the reference. Its mask drops the top byte, which RGB24 leaves undefined.
    EXPECT_EQ(0, DifferingPixels(page, reference)) << pair.name;
    // The page is not blank: the pair shows something.
    EXPECT_NE(0xffffffu, PixelAt(reference, 5, 5) & 0xffffff) << pair.name;
    cairo_surface_destroy(page);
    cairo_surface_destroy(reference);
  }
}

// A pinned stylesheet of the fixtures tools/setup installs.
std::string FixtureFile(const std::string& path) {
  // The root of the tree is whatever stands before the last "platform/blink/" in the path this
  // source was compiled under: /src/platform/blink/x.cc gives /src/. With a relative path the
  // fixture is looked up from the working directory.
  std::string here = __FILE__;
  std::string root = here.substr(0, here.rfind("platform/blink/"));
  gchar* text = nullptr;
  std::string file = root + "tests/fixtures/web/node_modules/" + path;
  // On failure GLib leaves `text` null, so there is nothing to free. ADD_FAILURE() does not end
  // the test, so the caller has to check for the empty string.
  if (!g_file_get_contents(file.c_str(), &text, nullptr, nullptr)) {
    ADD_FAILURE() << "no " << file << " (tools/setup installs it)";
    return std::string();
  }
  // The text is copied as a C string, and it has to be copied before the buffer is freed.
  std::string out = text;
  g_free(text);
  return out;
}

// The probe reads the ids primary, active, wide and narrow, and the .container. The last two
// paragraphs are opposites: at any width one of them is shown and the other hidden.
const char kBootstrapBody[] = R"(<div class="container py-3">
  <h1 class="display-6">Kestrune <small class="text-body-secondary">cascade</small></h1>
  <div class="alert alert-success" role="alert">A simple success alert.</div>
  <div class="d-flex gap-2 mb-3">
    <button type="button" id=primary class="btn btn-primary">Primary</button>
    <button type="button" class="btn btn-outline-secondary">Secondary</button>
    <button type="button" class="btn btn-danger btn-sm">Small</button>
    <span class="badge text-bg-warning">Badge</span>
  </div>
  <div class="row">
    <div class="col-md-4" id=col4><div class="p-3 border bg-light">col-md-4</div></div>
    <div class="col-md-8"><div class="p-3 border bg-body-tertiary">col-md-8</div></div>
  </div>
  <ul class="list-group my-3">
    <li class="list-group-item active" id=active>Active item</li>
    <li class="list-group-item">Second item</li>
    <li class="list-group-item disabled" id=disabled>Disabled item</li>
  </ul>
  <p class="d-none d-md-block text-primary" id=wide>Shown from md up</p>
  <p class="d-md-none text-danger" id=narrow>Shown below md</p>
</div>)";

// One document is measured at two widths without a reload, so the second result depends on the
// media rules being evaluated again.
TEST_F(StyleCascadeTest, BootstrapFollowsTheViewport) {
  std::string css = FixtureFile("bootstrap/dist/css/bootstrap.css");
  // Without the stylesheet the comparisons below would fail for a misleading reason, so the test
  // ends here.
  ASSERT_FALSE(css.empty());
  LoadPage(css, kBootstrapBody);
  Frame();
  // The probe is a function called on the spot, so the script has one value to return. It joins
  // with a bar because the colours contain commas, and rounds the width to keep fractions out of
  // the comparison.
  const char kProbe[] =
      "(() => { const cs = (id) => getComputedStyle("
      "document.getElementById(id));"
      "return [cs('primary').backgroundColor, cs('active').color,"
      " cs('wide').display, cs('narrow').display,"
      " Math.round(document.querySelector('.container')"
      ".getBoundingClientRect().width)].join('|'); })()";
  // md (768px and up): a 720px container, its row in a third and two.
  EXPECT_EQ("rgb(13, 110, 253)|rgb(255, 255, 255)|block|none|720",
            Run(kProbe));
  // 600 lies below md, so d-md-block no longer overrides d-none, and d-md-none no longer hides its
  // paragraph. The colours do not depend on the width and must stay.
  frame().View()->SetViewportSize(600, 600);
  Frame();
  // sm: a 540px container, its columns full width.
  EXPECT_EQ("rgb(13, 110, 253)|rgb(255, 255, 255)|none|block|540",
            Run(kProbe));
}

}  // namespace
}  // namespace blink

/*
 * Loads small pages into an 800 by 600 viewport, changes them through script or the DOM, and
 * checks box positions, painted pixels and the view's update flags. The fixture's box lookup
 * brings layout up to date before it reads. Its paintings go to an image surface that is kept for
 * further reads, so a painting has to come before a pixel is read from the last one. The final
 * test makes random changes and compares the tree the view kept up to date with a fresh parse of
 * the serialized document, using a text dump that hides harmless differences.
 */
#include "blink/renderer/core/frame/local_frame_view.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <litehtml/html_tag.h>

#include "blink/renderer/core/css/css_style_declaration.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

struct Box {
  int x, y, w, h;
  bool operator==(const Box& o) const {
    return x == o.x && y == o.y && w == o.w && h == o.h;
  }
};

// gtest picks this up for failed comparisons, which then read like (0,0 200x20) instead of a dump
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.x << "," << b.y << " " << b.w << "x" << b.h << ")";
}

class FrameViewTest : public PageTest {
 protected:
  LocalFrameView& view() { return *frame().View(); }
  Document& document() { return *frame().GetDocument(); }

  // Layout is brought up to date at the end, so that a later NeedsLayout() tells of the test's own
  // changes and not of the load.
  void LoadPage(const std::string& html) {
    Load(html);
    view().SetViewportSize(800, 600);
    view().UpdateLayout();
  }

  Element* ById(const std::string& id) {
    return document().getElementById(id);
  }

  Box BoxOf(const std::string& id) {
    view().UpdateLayout();
    Element* element = ById(id);
    litehtml::element::ptr box =
        element ? view().mirror().BoxOf(*element) : nullptr;
    // An unknown id and an element without a box both end here, so a comparison with an expected
    // box fails instead of dereferencing null.
    if (!box) return {-1, -1, -1, -1};
    litehtml::position p = view().layout().BorderBox(*box);
    return {p.x, p.y, p.width, p.height};
  }

  // Paints the viewport; the pixel at (x, y) as 0xRRGGBB.
  uint32_t Pixel(int x, int y) {
    Paint();
    return PixelOfLastPaint(x, y);
  }

  void Paint() {
    view().UpdateLayout();
    // Each painting gets a new surface, so nothing of the previous one shows through. Cairo clears
    // it to zero, which would read as black: the white that tests expect has to be painted by the
    // view.
    surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600));
    cairo_t* cr = cairo_create(surface_.get());
    view().Paint(cr, litehtml::position(0, 0, 800, 600));
    cairo_destroy(cr);
    // Cairo wants pending drawing flushed before the pixel memory is read directly.
    cairo_surface_flush(surface_.get());
  }

  uint32_t PixelOfLastPaint(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    int stride = cairo_image_surface_get_stride(surface_.get());
    // ARGB32 pixels are native 32-bit words with alpha in the top byte, so the mask leaves
    // 0xRRGGBB. Rows are `stride` bytes apart. The point must lie inside the 800 by 600 surface,
    // and Paint() must have run.
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) &
           0xffffff;
  }

  // The pixels of `box` darker than mid grey, in a fresh painting.
  int DarkPixels(const Box& box) {
    Paint();
    int n = 0;
    for (int y = box.y; y < box.y + box.h; ++y) {
      for (int x = box.x; x < box.x + box.w; ++x) {
        uint32_t p = PixelOfLastPaint(x, y);
        // Compares the sum of the channels with 384: 0x7f7f7f sums to 381 and counts, 0x808080
        // makes exactly 384 and does not.
        if (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 3 * 128) ++n;
      }
    }
    return n;
  }

 private:
  struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  };
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface_;
};

TEST_F(FrameViewTest, ClassChangeRestylesOnlyThatElementAndRepaints) {
  LoadPage(
      "<style>body{margin:0} .red{background:#ff0000} .blue{background:#0000ff}"
      " .red span{font-size:30px}</style>"
      "<div id=a class=red style='height:40px'><span id=s>x</span></div>"
      "<div id=b style='height:40px'>text</div>");
  EXPECT_EQ(0xff0000u, Pixel(10, 10));
  int tall = BoxOf("s").h;
  Run("document.getElementById('a').className = 'blue'");
  // The script only marks layout as needed; the update itself happens inside the Pixel() call that
  // follows.
  ASSERT_TRUE(view().NeedsLayout());
  EXPECT_EQ(0x0000ffu, Pixel(10, 10));
  // One subtree, rooted at `a`: the span inside is restyled as part of it and not counted again.
  EXPECT_EQ(1u, view().mirror().restyled_subtrees());
  // The descendant lost what the class gave it.
  EXPECT_LT(BoxOf("s").h, tall);
  // Text and removals change structure, not styles.
  Run("document.getElementById('b').firstChild.data = 'other text'");
  view().UpdateLayout();
  EXPECT_EQ(0u, view().mirror().restyled_subtrees());
  Run("document.getElementById('a').remove()");
  view().UpdateLayout();
  EXPECT_EQ(0u, view().mirror().restyled_subtrees());
  // With `a` gone, `b` moves up from y 40 to 0.
  EXPECT_EQ((Box{0, 0, 800, 40}), BoxOf("b"));
  EXPECT_EQ(0xffffffu, Pixel(10, 50));
}

// Opacity and transforms change what is painted, not where boxes are.
TEST_F(FrameViewTest, PaintOnlyStyleChangesRepaintWithoutLayout) {
  LoadPage(
      "<style>body{margin:0}</style>"
      "<div id=t style='width:40px;height:40px;background:#0000ff'></div>");
  struct {
    const char* style;
    bool paint_only;
    Box box;             // as laid out
    uint32_t at_50_10;   // what paints there
  } steps[] = {
      {"width:40px;height:40px;background:#0000ff;transform:translateX(40px)",
       true, {0, 0, 40, 40}, 0x0000ff},
      {"width:40px;height:40px;background:#0000ff;transform:translateX(40px);"
       "opacity:0",
       true, {0, 0, 40, 40}, 0xffffff},
      {"width:40px;height:40px;background:#0000ff", true, {0, 0, 40, 40},
       0xffffff},
      {"width:60px;height:40px;background:#0000ff;opacity:.5", false,
       {0, 0, 60, 40}, 0x7f7fff},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.style);
    // The attribute is replaced whole, so each row is judged against the row before it. The third
    // drops both transform and opacity and still needs no layout; the fourth also changes the
    // width, and that does.
    Run(std::string("document.getElementById('t').setAttribute('style', '") +
        step.style + "')");
    view().UpdateLayout();
    EXPECT_EQ(view().mirror().paint_only_update(), step.paint_only);
    EXPECT_EQ(BoxOf("t"), step.box);
    // x 50 is to the right of the 40px box as laid out, so blue shows there only when the
    // transform shifts the painting to 40 through 79, or when the box is 60px wide.
    uint32_t p = Pixel(50, 10);
    for (int shift : {0, 8, 16}) {
      // Compared channel by channel with some slack, because blending rounds: half opaque blue
      // over white may give 0x7f or 0x80 for red and green.
      EXPECT_NEAR((p >> shift) & 0xff, (step.at_50_10 >> shift) & 0xff, 2)
          << std::hex << p;
    }
  }
}

TEST_F(FrameViewTest, StyleSheetsApplyInDocumentOrder) {
  LoadPage(
      "<style id=first>body{margin:0} #t{height:10px;width:100px}</style>"
      "<link rel=stylesheet href='data:text/css,%23t{height:20px}'>"
      "<style>#t{width:200px}</style>"
      "<style media='(min-width: 1000px)'>#t{width:300px}</style>"
      "<div id=t></div>");
  // The width comes from the third sheet and the height from the linked one; at 800px the media
  // query of the fourth does not match.
  EXPECT_EQ((Box{0, 0, 200, 20}), BoxOf("t"));
  // A sheet inserted first loses to the later ones; one added last wins.
  Run(R"JS(
    const early = document.createElement('style');
    early.textContent = '#t{width:50px;height:50px;padding:1px}';
    document.head.prepend(early);
  )JS");
  // Later sheets override the 50px sizes, but none of them sets padding, so 1px on each side
  // remains: 200 + 2 by 20 + 2.
  EXPECT_EQ((Box{0, 0, 202, 22}), BoxOf("t"));
  Run(R"JS(
    const late = document.createElement('style');
    late.textContent = '#t{height:70px}';
    document.body.append(late);
  )JS");
  EXPECT_EQ((Box{0, 0, 202, 72}), BoxOf("t"));
  // A sheet's text changing, and a sheet going.
  Run("document.getElementById('first').textContent = 'body{margin:5px}'");
  // The sizes that the first sheet used to give were overridden anyway, so only the new body
  // margin shows.
  EXPECT_EQ((Box{5, 5, 202, 72}), BoxOf("t"));
  Run("document.querySelector('link').remove()");
  // Nothing moves: the 20px height of the link was already hidden by the 70px of the late sheet.
  EXPECT_EQ((Box{5, 5, 202, 72}), BoxOf("t"));
  // In document order the style elements are the early one, `first`, the 200px one, the media one
  // and the late one, so index 4 is the late one. Without it the height falls back to the early
  // sheet's 50px plus 2px of padding.
  Run("document.querySelectorAll('style')[4].remove()");
  EXPECT_EQ((Box{5, 5, 202, 52}), BoxOf("t"));
  // The media of a sheet follows the viewport.
  view().SetViewportSize(1200, 600);
  // The media query matches at 1200px, which gives 300px plus 2px of padding.
  EXPECT_EQ(302, BoxOf("t").w);
}

TEST_F(FrameViewTest, PseudoClassesFollowTheDocumentState) {
  LoadPage(
      "<style>body{margin:0} .row{height:20px} .row:hover{height:30px}"
      " input:focus{width:300px} .row:hover img{margin-left:7px}"
      " form:focus-within{padding-top:4px} #c{margin:0} #c:checked{margin-left:9px}"
      "</style>"
      "<div id=r class=row><img id=i width=40 height=10></div>"
      "<form id=f><input id=in><input id=c type=checkbox></form>");
  EXPECT_EQ(20, BoxOf("r").h);
  EXPECT_EQ((Box{0, 5, 40, 10}), BoxOf("i"));
  document().SetHoverElement(ById("i"));
  // The hover element is the image, yet the row's rule applies, since :hover also matches the
  // ancestors of the hovered element.
  EXPECT_EQ(30, BoxOf("r").h);
  // Restyled for the hover, the image keeps its attribute size.
  Box image = BoxOf("i");
  EXPECT_EQ(7, image.x);
  EXPECT_EQ(40, image.w);
  EXPECT_EQ(10, image.h);
  document().SetHoverElement(nullptr);
  EXPECT_EQ(20, BoxOf("r").h);
  EXPECT_EQ(0, BoxOf("i").x);

  int field_width = BoxOf("in").w;
  int form_top = BoxOf("in").y;
  Run("document.getElementById('in').focus()");
  // The focus rule replaces the content width only. With a default content width of 150,
  // `field_width - 150` is what border and padding add, and that stays: a field 156 wide would
  // become 306.
  EXPECT_EQ(300 + field_width - 150, BoxOf("in").w);
  // Focus in the input makes the form match :focus-within, whose 4px of padding push the input
  // down.
  EXPECT_EQ(form_top + 4, BoxOf("in").y);
  Run("document.getElementById('in').blur()");
  EXPECT_EQ(field_width, BoxOf("in").w);
  EXPECT_EQ(form_top, BoxOf("in").y);
  int box_x = BoxOf("c").x;
  Run("document.getElementById('c').checked = true");
  // Setting the property is enough for :checked; the checked attribute is never written here.
  EXPECT_EQ(box_x + 9, BoxOf("c").x);
}

TEST_F(FrameViewTest, TablesBuiltByScriptLayOut) {
  LoadPage("<style>body{margin:0} td{padding:0;width:50px;height:20px}</style>");
  Run(R"JS(
    const table = document.createElement('table');
    table.style.borderSpacing = '0';
    const row = document.createElement('tr');
    const body = document.createElement('tbody');
    body.append(row);
    for (const id of ['c1', 'c2']) {
      const cell = document.createElement('td');
      cell.id = id;
      row.append(cell);
    }
    table.append(body);
    document.body.append(table);
  )JS");
  // Cell padding and border spacing are both zero, so the second cell starts right where the first
  // one's 50px end.
  EXPECT_EQ((Box{50, 0, 50, 20}), BoxOf("c2"));
  // A cell added later takes its place in the grid.
  Run(R"JS(
    const cell = document.createElement('td');
    cell.id = 'c3';
    document.querySelector('tr').append(cell);
  )JS");
  EXPECT_EQ((Box{100, 0, 50, 20}), BoxOf("c3"));
}

TEST_F(FrameViewTest, FormControlsPaintTheModelsState) {
  LoadPage(
      "<style>body{margin:0} input{border:0;padding:0;font-size:20px;"
      "height:24px;width:200px}</style><input id=f>");
  Box field = BoxOf("f");
  // The empty field has no border and paints nothing dark, so the counts below come from its text
  // alone.
  EXPECT_EQ(0, DarkPixels(field));
  Run("document.getElementById('f').value = 'WWWWW'");
  int typed = DarkPixels(field);
  EXPECT_GT(typed, 40);
  // The value attribute no longer shows once the value is the user's.
  Run("document.getElementById('f').setAttribute('value', 'WWWWWWWWWW')");
  // Painting ten letters in place of five would raise the count.
  EXPECT_EQ(typed, DarkPixels(field));
}

TEST_F(FrameViewTest, AnOldDocumentNoLongerReachesTheFrame) {
  LoadPage("<div id=a>old</div>");
  // This reference keeps the first document alive across the second load, so it can still be
  // changed afterwards.
  scoped_refptr<Document> old(&document());
  LoadPage("<div id=b>new</div>");
  EXPECT_FALSE(view().NeedsLayout());
  IgnoreException es;
  // In the current document, a class change like this one would mark the view as needing layout.
  old->getElementById("a")->setAttribute("class", "changed", es);
  EXPECT_FALSE(view().NeedsLayout());
  EXPECT_EQ(&document(), view().document());
}

TEST_F(FrameViewTest, DeepNestingFromScriptStaysBounded) {
  LoadPage("<body style='margin:0'>");
  EXPECT_EQ("far down", Run(R"JS(
    let node = document.body;
    for (let i = 0; i < 100000; ++i) {
      const child = document.createElement('div');
      child.style.paddingLeft = '1px';
      node.appendChild(child);
      node = child;
    }
    node.id = 'deepest';
    node.textContent = 'far down';
  )JS"));
  view().UpdateLayout();
  ASSERT_TRUE(ById("deepest"));
  // The DOM holds the node, but no box is made this far down, so layout and painting need not
  // descend through 100000 levels.
  EXPECT_FALSE(view().mirror().BoxOf(*ById("deepest")));
  // Laid out and painted down to the limit.
  EXPECT_EQ(0xffffffu, Pixel(790, 10));
  // Taking it down again is fine too.
  Run("document.body.firstChild.remove()");
  view().UpdateLayout();
  EXPECT_FALSE(document().body()->firstChild());
}

// --- the mirror against a parse of the same markup --------------------------

// The tree of litehtml elements as text: tags, attributes and text, the
// way both builds must agree on.
void DumpBox(const litehtml::element::ptr& el, std::ostringstream& out,
             int depth) {
  const char* tag = el->get_tagName();
  if (el->is_comment()) return;
  // An element that is neither a LayoutBox nor has a tag name is taken for text and printed in
  // quotes, without looking for children.
  if (!LayoutBox::From(el.get()) && (!tag || !*tag)) {
    litehtml::tstring text;
    el->get_text(text);
    out << std::string(depth * 2, ' ') << '"' << text << "\"\n";
    return;
  }
  // The wrapper itself is not printed and its children keep the current depth, so it makes no
  // difference whether a build wrapped them.
  if (!std::strcmp(tag, kAnonymousFlexItemTag)) {
    for (size_t i = 0; i < el->get_children_count(); ++i)
      DumpBox(el->get_child(static_cast<int>(i)), out, depth);
    return;
  }
  out << std::string(depth * 2, ' ') << '<' << tag;
  auto* html = dynamic_cast<litehtml::html_tag*>(el.get());
  // A fixed list in a fixed order, so the order in which attributes were set cannot make two dumps
  // differ.
  for (const char* name : {"id", "class", "style", "data-x"}) {
    if (const char* value = html ? html->get_attr(name) : nullptr)
      out << ' ' << name << "='" << value << "'";
  }
  out << ">\n";
  if (!std::strcmp(tag, "style") || !std::strcmp(tag, "script")) return;
  for (size_t i = 0; i < el->get_children_count(); ++i)
    DumpBox(el->get_child(static_cast<int>(i)), out, depth + 1);
}

std::string Dump(const litehtml::element::ptr& root) {
  std::ostringstream out;
  DumpBox(root, out, 0);
  return out.str();
}

void CollectIds(const litehtml::element::ptr& el,
                std::vector<std::string>* ids) {
  if (const char* id = el->get_attr("id")) ids->push_back(id);
  for (size_t i = 0; i < el->get_children_count(); ++i)
    CollectIds(el->get_child(static_cast<int>(i)), ids);
}

TEST_F(FrameViewTest, MirrorMatchesAFreshParseAfterRandomMutations) {
  const std::string kStyle =
      "<style>body{margin:0;font-size:14px} .a{padding:3px}"
      " .b{font-size:20px} .c{display:flex;gap:4px} .c > *{flex:1}"
      " [data-x]{margin-left:5px} .a .b{border:2px solid}"
      " section{display:block;width:300px} em{font-weight:bold}</style>";
  LoadPage("<!DOCTYPE html><html><head>" + kStyle +
           "</head><body><div id=n0 class=a>seed <b id=n1>text</b></div>"
           "</body></html>");
  // With a fixed seed, and a generator whose output the C++ standard lays down, a failing round
  // comes up again on the next run. `pick` uses a plain remainder because the standard
  // distributions may differ between libraries.
  std::mt19937 random(24);
  auto pick = [&](size_t n) {
    return static_cast<size_t>(random() % n);
  };
  const char* kTags[] = {"div", "span", "b", "em", "section"};
  const char* kClasses[] = {"", "a", "b", "c", "a b", "b c"};
  const char* kWords[] = {"alpha", "be", "gamma delta", " ", "epsilon zeta eta",
                          "theta"};
  int next_id = 2;
  // Gathered anew for each step, since a step can add, move or remove elements. The body is in the
  // list and is never removed, so the list is never empty.
  auto elements = [&] {
    std::vector<Element*> out;
    Node* body = document().body();
    for (Node* n = body; n; n = n->NextInPreOrder(body)) {
      if (n->IsElementNode()) out.push_back(static_cast<Element*>(n));
    }
    return out;
  };
  for (int round = 0; round < 12; ++round) {
    for (int step = 0; step < 25; ++step) {
      std::vector<Element*> all = elements();
      // The reference keeps the target alive when case 6 removes it, as it is still used after the
      // switch.
      scoped_refptr<Element> target(all[pick(all.size())]);
      IgnoreException es;
      // Four of the ten values insert an element and only one in forty removes one (value 6, then
      // one chance in four), so the tree tends to grow.
      switch (pick(10)) {
        case 8:
        case 9:
        case 0:
        case 1: {  // a new element somewhere in the target
          scoped_refptr<Element> child =
              document().CreateHTMLElement(kTags[pick(5)]);
          child->setAttribute("id", "n" + std::to_string(next_id++), es);
          if (const char* c = kClasses[pick(6)]; *c)
            child->setAttribute("class", c, es);
          child->appendChild(document().createTextNode(kWords[pick(6)]).get(),
                             es);
          Node* ref = target->firstChild();
          // Steps over at most two siblings. Running off the end leaves `ref` null, and
          // insertBefore then appends.
          for (size_t i = pick(3); ref && i; --i) ref = ref->nextSibling();
          target->insertBefore(child.get(), ref, es);
          break;
        }
        case 2:  // text
          target->appendChild(document().createTextNode(kWords[pick(6)]).get(),
                              es);
          break;
        case 3:  // a class
          target->setAttribute("class", kClasses[pick(6)], es);
          break;
        case 4:  // an attribute selectors look at
          if (target->hasAttribute("data-x"))
            target->removeAttribute("data-x");
          else
            target->setAttribute("data-x", "1", es);
          break;
        case 5:  // move it under another element
          if (target.get() != document().body()) {
            Element* parent = all[pick(all.size())];
            // A node cannot move into its own subtree. contains() is also true for the node
            // itself, which covers drawing the same element twice.
            if (!target->contains(parent)) parent->appendChild(target.get(), es);
          }
          break;
        case 6:  // gone (now and then: it takes its subtree along)
          if (target.get() != document().body() && pick(4) == 0)
            target->remove();
          break;
        case 7: {  // a text changes
          for (Node* n = target->firstChild(); n; n = n->nextSibling()) {
            if (n->IsTextNode()) {
              static_cast<Text*>(n)->setData(kWords[pick(6)]);
              break;
            }
          }
          break;
        }
      }
      if (target->IsHTMLElement() && pick(4) == 0)
        target->style()->setProperty("padding-top",
                                     std::to_string(pick(6)) + "px", "", es);
    }
    // One update takes in 25 changes at once, among them elements that were added and removed
    // again in between.
    view().UpdateLayout();

    LayoutDocument parsed;
    parsed.SetViewportSize(800, 600);
    // outerHTML of the root element does not include the doctype, so it is put back to match the
    // page as loaded.
    parsed.LoadHtml("<!DOCTYPE html>" + document().documentElement()->outerHTML());
    parsed.Layout();
    // The structure is checked before the positions, so that a wrong tree is reported as such and
    // not as a misplaced box.
    ASSERT_EQ(Dump(parsed.root()), Dump(view().layout().root()))
        << "round " << round;
    std::vector<std::string> ids;
    CollectIds(parsed.root(), &ids);
    // Keeps the loop below from passing merely because there was next to nothing to compare.
    ASSERT_GE(ids.size(), 2u);
    for (const std::string& id : ids) {
      // The id was collected from this same tree, so the lookup finds an element.
      litehtml::position want = parsed.BorderBox(*parsed.root()->select_one("#" + id));
      Box expected{want.x, want.y, want.width, want.height};
      ASSERT_EQ(expected, BoxOf(id)) << id << " in round " << round << "\n" << document().documentElement()->outerHTML();
    }
  }
}

}  // namespace
}  // namespace blink

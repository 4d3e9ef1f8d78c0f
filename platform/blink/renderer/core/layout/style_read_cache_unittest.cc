#include "blink/renderer/core/layout/style_read_cache.h"

#include <functional>
#include <string>

#include "blink/renderer/core/layout/layout_document.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

std::string Read(const litehtml::element::ptr& el, const char* property,
                 bool inherited) {
  const char* value = el->get_style_property(property, inherited, "<none>");
  return value ? value : "<null>";
}

// Reads remembered inside a scope follow every change made inside it: of
// the element's declarations, of an ancestor's, and of the tree.
TEST(StyleReadCacheTest, ReadsFollowChangesMadeWhileTheyAreRemembered) {
  struct Case {
    const char* name;
    const char* body;
    const char* target;
    const char* property;
    bool inherited;
    std::function<void(LayoutDocument&)> change;
    const char* before;
    const char* after;
  };
  auto by_id = [](LayoutDocument& doc, const char* id) {
    return doc.root()->select_one(std::string("#") + id);
  };
  const Case cases[] = {
      {"parent's style attribute",
       "<div id=a style='color: red'><p id=b>text</p></div>", "b", "color",
       true,
       [&](LayoutDocument& doc) {
         doc.SetAttribute(by_id(doc, "a"), "style", "color: blue");
       },
       "red", "blue"},
      {"own class", "<style>.x { width: 7px }</style><p id=b>text</p>", "b",
       "width", false,
       [&](LayoutDocument& doc) { doc.SetAttribute(by_id(doc, "b"), "class", "x"); },
       "<none>", "7px"},
      {"grandparent's class, read through the parent",
       "<style>.big { font-size: 30px }</style>"
       "<div id=a><div><span id=b>text</span></div></div>",
       "b", "font-size", true,
       [&](LayoutDocument& doc) { doc.SetAttribute(by_id(doc, "a"), "class", "big"); },
       "<none>", "30px"},
      {"moved under another parent",
       "<div id=a style='text-align: right'><p id=b>text</p></div>"
       "<div id=c style='text-align: center'></div>",
       "b", "text-align", true,
       [&](LayoutDocument& doc) {
         auto b = by_id(doc, "b");
         doc.RemoveChild(by_id(doc, "a"), b);
         doc.InsertChildren(by_id(doc, "c"), nullptr, {b});
       },
       "right", "center"},
      {"an ancestor's attribute removed",
       "<div id=a style='visibility: hidden'><p id=b>text</p></div>", "b",
       "visibility", true,
       [&](LayoutDocument& doc) { doc.SetAttribute(by_id(doc, "a"), "style", nullptr); },
       "hidden", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDocument doc;
    doc.SetViewportSize(400, 300);
    doc.LoadHtml(std::string("<!DOCTYPE html><html><body>") + c.body +
                 "</body></html>");
    doc.Layout();
    StyleReadCache::Scope reads;
    auto target = by_id(doc, c.target);
    ASSERT_TRUE(target);
    EXPECT_EQ(c.before, Read(target, c.property, c.inherited));
    // Read twice: the second answer is the remembered one.
    EXPECT_EQ(c.before, Read(target, c.property, c.inherited));
    c.change(doc);
    EXPECT_EQ(c.after, Read(target, c.property, c.inherited));
    doc.Layout();
    EXPECT_EQ(c.after, Read(target, c.property, c.inherited));
  }
}

// What an element's styling reads of its ancestors, remembered from one
// element to the next, is what the ancestors have after their own styling
// (their style attributes included).
TEST(StyleReadCacheTest, StylingSeesAncestorsAsStyled) {
  LayoutDocument doc;
  doc.SetViewportSize(400, 300);
  doc.LoadHtml(
      "<!DOCTYPE html><html><head><style>body { margin: 0 }"
      ".n { font-size: 10px }</style></head><body>"
      "<div class=n style='font-size: 20px'><div id=a style='width: 2em; "
      "height: 1px'></div></div>"
      "<div class=n><div id=b style='width: 2em; height: 1px'></div></div>"
      "</body></html>");
  doc.Layout();
  auto a = doc.root()->select_one("#a");
  auto b = doc.root()->select_one("#b");
  EXPECT_EQ(40, doc.BorderBox(*a).width);
  EXPECT_EQ(20, doc.BorderBox(*b).width);
  doc.SetAttribute(a->parent(), "style", "font-size: 5px");
  doc.SetAttribute(b->parent(), "style", "font-size: 15px");
  doc.Layout();
  EXPECT_EQ(10, doc.BorderBox(*a).width);
  EXPECT_EQ(30, doc.BorderBox(*b).width);
}

// A change of one element's declarations inside a scope reaches what its
// subtree inherits from it, down through boxes that declare nothing, and
// leaves the answers of the rest of the document right.
TEST(StyleReadCacheTest, DeclarationChangeReachesTheSubtreeAlone) {
  LayoutDocument doc;
  doc.SetViewportSize(400, 300);
  doc.LoadHtml(
      "<!DOCTYPE html><html><body>"
      "<div id=a style='color: red; width: 5px'><div id=m><p id=b>t</p></div></div>"
      "<div id=c style='color: green'><p id=d>t</p></div>"
      "</body></html>");
  doc.Layout();
  auto by_id = [&](const char* id) {
    return doc.root()->select_one(std::string("#") + id);
  };
  auto a = by_id("a"), b = by_id("b"), d = by_id("d"), m = by_id("m");
  ASSERT_TRUE(a && b && d && m);
  StyleReadCache::Scope reads;
  EXPECT_EQ("red", Read(b, "color", true));
  EXPECT_EQ("red", Read(m, "color", true));
  EXPECT_EQ("green", Read(d, "color", true));
  EXPECT_EQ("5px", Read(a, "width", false));
  EXPECT_EQ("<none>", Read(b, "width", false));
  a->add_style("color: blue; width: 6px", "");
  EXPECT_EQ("blue", Read(b, "color", true));
  EXPECT_EQ("blue", Read(m, "color", true));
  EXPECT_EQ("blue", Read(a, "color", true));
  EXPECT_EQ("6px", Read(a, "width", false));
  EXPECT_EQ("<none>", Read(b, "width", false));
  EXPECT_EQ("green", Read(d, "color", true));
  // A value of "inherit" takes the ancestor's, here the new one.
  m->add_style("color: inherit", "");
  b->add_style("width: inherit", "");
  EXPECT_EQ("blue", Read(m, "color", false));
  EXPECT_EQ("<none>", Read(b, "width", false));
  a->add_style("color: black", "");
  EXPECT_EQ("black", Read(m, "color", false));
  EXPECT_EQ("black", Read(b, "color", true));
  // Declarations with var()s read the element's custom properties while
  // they are added: what they add is seen all the same.
  a->add_style("--edge: 9px", "");
  EXPECT_EQ("9px", Read(b, "--edge", true));
  b->add_style("margin-left: var(--edge)", "");
  EXPECT_EQ("9px", Read(b, "margin-left", false));
}

}  // namespace
}  // namespace blink

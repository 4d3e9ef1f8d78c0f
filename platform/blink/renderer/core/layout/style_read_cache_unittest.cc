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

}  // namespace
}  // namespace blink

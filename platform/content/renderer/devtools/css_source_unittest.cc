#include "content/renderer/devtools/css_source.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace content {
namespace {

std::string At(const CssSource& source, CssSpan span) {
  return source.text().substr(span.begin, span.end - span.begin);
}

// What a sheet's rules read as: "selectors{declarations}" with each
// declaration's own text, disabled ones marked with "~".
std::vector<std::string> Read(const std::string& text) {
  CssSource source(text);
  std::vector<std::string> out;
  for (const CssSourceRule& rule : source.rules()) {
    std::string line;
    for (size_t i = 0; i < rule.selectors.size(); ++i) {
      EXPECT_EQ(At(source, rule.selector_spans[i]), rule.selectors[i]);
      line += (i ? "|" : "") + rule.selectors[i];
    }
    line += "{";
    for (const CssSourceDeclaration& d : rule.declarations)
      line += (d.disabled ? "~" : "") + At(source, d.span) + "#";
    line += "}";
    for (const std::string& media : rule.media)
      line += " @" + media;
    out.push_back(line);
  }
  return out;
}

TEST(CssSourceTest, RulesWithTheirPartsWhereTheyAreWritten) {
  struct Case {
    const char* text;
    std::vector<std::string> rules;
  } cases[] = {
      {"a, b > c { color: red; margin: 0 }",
       {"a|b > c{color: red;#margin: 0#}"}},
      // Braces, semicolons and commas in strings, brackets and comments.
      {"a[title=\"x,{y}\"] { content: \"};\"; }",
       {"a[title=\"x,{y}\"]{content: \"};\";#}"}},
      {":is(a, b) { background: url(a;b.png) }",
       {":is(a, b){background: url(a;b.png)#}"}},
      {"/* { */ p { /* note */ color: blue; /* width: 1px; */ }",
       {"p{color: blue;#~/* width: 1px; */#}"}},
      // At-rules: blocks read inside conditions, statements and other
      // blocks skipped.
      {"@import url(x.css); @font-face { src: url(f) } "
       "@media (min-width: 1px) { @media print { p { x: 1 } } q { y: 2 } }",
       {"p{x: 1#} @(min-width: 1px) @print", "q{y: 2#} @(min-width: 1px)"}},
      // Nested rules are no declarations; unclosed blocks end the text.
      {"a { color: red; & b { x: 1 } top: 0 } b { c: d",
       {"a{color: red;#top: 0#}", "b{c: d#}"}},
      {"a { : nothing; no-colon; ok: 1 }", {"a{ok: 1#}"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Read(c.text), c.rules) << c.text;
}

TEST(CssSourceTest, DeclarationsKnowTheirNameValueAndImportance) {
  std::string text = "COLOR: Red ! IMPORTANT; --My-Var: { a } ;width:1px";
  std::vector<CssSourceDeclaration> list =
      CssSource::ParseDeclarations(text, 0, text.size());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "color");
  EXPECT_EQ(list[0].value, "Red");
  EXPECT_TRUE(list[0].important);
  EXPECT_EQ(list[1].name, "--My-Var");
  EXPECT_FALSE(list[1].important);
  EXPECT_EQ(list[2].value, "1px");
}

TEST(CssSourceTest, PositionsCountUtf16UnitsFromLineStarts) {
  // "é" is two bytes and one unit; "😀" four bytes and two units.
  CssSource source("a {}\n\xC3\xA9 \xF0\x9F\x98\x80 x");
  const size_t x = source.text().find('x');
  CssPosition position = source.PositionOf(x);
  EXPECT_EQ(position.line, 1);
  EXPECT_EQ(position.column, 5);
  EXPECT_EQ(source.OffsetOf(position), x);
  EXPECT_EQ(source.OffsetOf({0, 4}), 4u);
  // Places the text does not have.
  EXPECT_FALSE(source.OffsetOf({2, 0}));
  EXPECT_FALSE(source.OffsetOf({0, 6}));
  EXPECT_FALSE(source.OffsetOf({1, 3}));  // inside the surrogate pair
  EXPECT_FALSE(source.OffsetOf({-1, 0}));
}

TEST(CssSourceTest, DeepNestingStopsReading) {
  std::string text;
  for (int i = 0; i < 5000; ++i)
    text += "@media all {";
  text += "p { x: 1 }";
  CssSource source(text);
  EXPECT_TRUE(source.rules().empty());
}

}  // namespace
}  // namespace content

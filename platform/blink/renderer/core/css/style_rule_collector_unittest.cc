/*
 * Drives StyleRuleCollector from sheet text held in the tests and compares what comes out as
 * strings. Describe() flattens the rule list, so one comparison covers selectors, declarations,
 * layers, media and cascade order together. The import test supplies its own loader over an
 * in-memory map and logs the requests, which checks what is fetched as well as what is read. The
 * static readers for declarations and @supports run from tables, and the last test uses nesting
 * far beyond the collector's limit.
 */
#include "blink/renderer/core/css/style_rule_collector.h"

#include <map>
#include <string>

#include "gtest/gtest.h"

namespace blink {
namespace {

// The rules of `sheets` as "selectors{decls}@layer-name[media...]" lines.
std::string Describe(const StyleRuleCollector& c) {
  // Rules come out in collection order, one per line, so a wrong order fails a comparison just as
  // a wrong value does.
  std::string out;
  for (const CollectedStyleRule& rule : c.rules()) {
    out += rule.selectors + "{";
    for (const CSSDeclaration& d : rule.declarations)
      out += d.name + ":" + d.value + (d.important ? "!" : "") + ";";
    out += "}";
    // A rule outside every layer has an empty layer name and gets no "@" part.
    if (!c.LayerName(rule.layer).empty()) out += "@" + c.LayerName(rule.layer);
    for (int m : rule.media) out += "[" + c.media_conditions()[m] + "]";
    out += "\n";
  }
  return out;
}

TEST(StyleRuleCollectorTest, ImportsCarryLayersMediaAndSupports) {
  std::map<std::string, std::string> files = {
      {"https://x.test/a.css", "a { color: red }"},
      {"https://x.test/b.css", "@import 'c.css' screen; b { color: blue }"},
      {"https://x.test/c.css", "c { x: 1 }"},
      {"https://x.test/loop.css", "@import 'loop.css'; l { x: 1 }"},
  };
  std::vector<std::string> fetched;
  StyleRuleCollector collector([&](const std::string& url,
                                   const std::string& base, std::string* text,
                                   std::string* sheet_url) {
    std::string resolved = "https://x.test/" + url;
    // Logged before the lookup, so a sheet that cannot be found still counts as asked for:
    // missing.css appears in the expected fetches but adds no rule.
    fetched.push_back(resolved + " from " + base);
    auto it = files.find(resolved);
    if (it == files.end()) return false;
    *text = it->second;
    *sheet_url = resolved;
    return true;
  });
  collector.AddSheet(
      "@charset 'utf-8';\n"
      "@layer first;\n"
      "@import url(a.css) layer(base) (min-width: 10px);\n"
      "@import \"b.css\" layer;\n"
      "@import url('a.css') supports(display: grid);\n"
      "@import url('a.css') supports(frob: 1);\n"
      "@import 'missing.css';\n"
      "p { color: green }\n"
      "@import 'a.css';\n",
      "https://x.test/page.html", "screen");
  // The rule of c.css comes before that of b.css, which imports it, and shares its anonymous
  // layer. It carries "screen" twice, once from the media argument of AddSheet() and once from its
  // own @import. The literal is split after \x01 because a hex escape takes every hex digit that
  // follows, so the "1" would become part of it.
  EXPECT_EQ(
      "a{color:red;}@base[screen][(min-width: 10px)]\n"
      "c{x:1;}@\x01" "1[screen][screen]\n"
      "b{color:blue;}@\x01" "1[screen]\n"
      "a{color:red;}[screen]\n"
      "p{color:green;}[screen]\n",
      Describe(collector));
  // The imported sheet's own imports are relative to it; the @import
  // after a style rule and the unsupported one fetch nothing.
  EXPECT_EQ(
      (std::vector<std::string>{
          "https://x.test/a.css from https://x.test/page.html",
          "https://x.test/b.css from https://x.test/page.html",
          "https://x.test/c.css from https://x.test/b.css",
          "https://x.test/a.css from https://x.test/page.html",
          "https://x.test/missing.css from https://x.test/page.html"}),
      fetched);
  // "first" was named before "base": it ranks lower.
  int first = -1, base = -1;
  // Layer indices are the collector's own choice, so the two layers are looked up by name.
  for (int i = 0; i < 8; ++i) {
    if (collector.LayerName(i) == "first") first = i;
    if (collector.LayerName(i) == "base") base = i;
    // LayerName() does not check its index, so the search stops as soon as both names are found.
    if (first >= 0 && base >= 0) break;
  }
  ASSERT_GE(first, 0);
  ASSERT_GE(base, 0);
  EXPECT_LT(collector.LayerRank(first), collector.LayerRank(base));
  // Index 0 stands for rules outside every layer, which outrank even the layer named last.
  EXPECT_GT(collector.LayerRank(0), collector.LayerRank(base));

  // A loop of imports ends.
  StyleRuleCollector looping([&](const std::string& url, const std::string&,
                                 std::string* text, std::string* sheet_url) {
    *text = files["https://x.test/" + url];
    *sheet_url = "https://x.test/" + url;
    return true;
  });
  // This loader succeeds for every request of the loop, so only the depth limit ends it. Each load
  // of loop.css adds one "l" rule and the outer sheet adds none, so the rule count equals the
  // number of nested loads, 16.
  looping.AddSheet("@import 'loop.css';", "https://x.test/");
  EXPECT_EQ(static_cast<size_t>(StyleRuleCollector::kMaxImportDepth),
            looping.rules().size());
}

// Each row pins one recovery rule: a bad declaration is lost without its neighbours. For "color:
// red !imp; width: 2px" only "width=2px|" remains. Semicolons inside a string or url() do not end
// a value, and an empty value is kept only for a custom property.
TEST(StyleRuleCollectorTest, DeclarationsRecoverAsBrowsersDo) {
  struct Case {
    const char* block;
    const char* expected;
  } cases[] = {
      {"color: red; width: 1px", "color=red|width=1px|"},
      {"COLOR: Red", "color=Red|"},
      {"--Main-Color: #fff; --empty:;", "--Main-Color=#fff|--empty=|"},
      {"color: red !important; x: y ! IMPORTANT", "color=red!|x=y!|"},
      {"color: red !imp; width: 2px", "width=2px|"},
      {"content: 'a;b'; color: blue", "content='a;b'|color=blue|"},
      {"background: url(a;b.png); color: blue",
       "background=url(a;b.png)|color=blue|"},
      {"nonsense; 1x: y; : z; color:", ""},
      {"color: red; & b { color: blue } width: 3px", "color=red|width=3px|"},
      {"content: 'wow!'", "content='wow!'|"},
      {"color: /* comment */ green", "color=green|"},
  };
  // A dropped declaration leaves no trace in the string, so a row whose declarations are all bad
  // expects "".
  for (const Case& c : cases) {
    std::string out;
    for (const CSSDeclaration& d : StyleRuleCollector::ParseDeclarations(c.block))
      out += d.name + "=" + d.value + (d.important ? "!" : "") + "|";
    EXPECT_EQ(c.expected, out) << c.block;
  }
}

// "and" mixed with "or" at one level makes the whole condition false, though its first two tests
// hold; with parentheses around the "or" part a similar condition is true. A property without a
// value fails, while a custom property passes with any value.
TEST(StyleRuleCollectorTest, Supports) {
  struct Case {
    const char* condition;
    bool holds;
  } cases[] = {
      {"(display: grid)", true},
      {"(display:flex)", true},
      {"(frob: 1)", false},
      {"(color)", false},
      {"not (frob: 1)", true},
      {"(color: red) and (frob: 1)", false},
      {"(color: red) or (frob: 1)", true},
      {"(color: red) and (width: 1px) or (frob: 1)", false},  // mixed
      {"((color: red) or (frob: 1)) and (width: 1px)", true},
      {"(--custom: anything)", true},
      {"selector(a > b:has(+ c))", true},
      {"selector(:frob)", false},
      {"font-tech(color-COLRv1)", false},
      {"garbage", false},
      {"(position: sticky)", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.holds, StyleRuleCollector::EvaluateSupports(c.condition))
        << c.condition;
  }
}

TEST(StyleRuleCollectorTest, HostileNestingEndsWithoutHarm) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Far above kMaxNesting (64), so a reader that recursed once per level would risk running out of
  // stack.
  const int kDeep = 100000;
  StyleRuleCollector collector;
  collector.AddSheet(repeat("@media all{", kDeep) + "a{color:red}" +
                         repeat("}", kDeep) + " b{color:blue}",
                     "");
  collector.AddSheet(repeat("@layer x{", kDeep) + repeat("}", kDeep) +
                         " c{color:blue}",
                     "");
  collector.AddSheet("@supports " + repeat("(", kDeep) + "color:red" +
                         repeat(")", kDeep) + "{d{color:red}} e{color:blue}",
                     "");
  collector.AddSheet("@media " + repeat("(", kDeep) + "color" +
                         repeat(")", kDeep) + "{f{color:red}} g{color:blue}",
                     "");
  // The nested "i" blocks are skipped as one, and the declaration after them must still reach "h".
  // The brackets in "j" are never closed; for that rule the test asks only that reading comes to
  // an end.
  collector.AddSheet("h{" + repeat("i{", kDeep) + repeat("}", kDeep) +
                         "color:blue} j{" + repeat("[", kDeep) + "}",
                     "");
  // What follows each hostile block is still read.
  std::string all = Describe(collector);
  for (const char* rule : {"b{color:blue;}", "c{color:blue;}",
                           "e{color:blue;}", "g{color:blue;}",
                           "h{color:blue;}"}) {
    EXPECT_NE(std::string::npos, all.find(rule)) << rule;
  }
  // The innermost test, color:red, would hold by itself, so finding "d" would mean the over-deep
  // condition had been accepted. The message is cut to 200 characters to keep a failure readable.
  EXPECT_EQ(std::string::npos, all.find("d{")) << all.substr(0, 200);
}

}  // namespace
}  // namespace blink

#include "blink/renderer/core/frame/css_reference_rewriter.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace blink {
namespace {

// Every reference becomes "<kind>:<reference as read>", so the table shows
// both what was found and how it was read.
std::string Rewrite(const std::string& text) {
  return RewriteCSSReferences(
      text, [](const std::string& reference, CSSReferenceKind kind) {
        return std::optional<std::string>(
            (kind == CSSReferenceKind::kImport ? "import:" : "url:") +
            reference);
      });
}

TEST(CSSReferenceRewriterTest, FindsAndReplacesReferences) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a { background: url(img/a.png) }",
       "a { background: url(\"url:img/a.png\") }"},
      {"a{b:url( 'q.png' )}", "a{b:url(\"url:q.png\")}"},
      {"a{b:URL(\"x y.png\")}", "a{b:url(\"url:x y.png\")}"},
      {"@import \"base.css\";", "@import url(\"import:base.css\");"},
      {"@import url(base.css) screen;", "@import url(\"import:base.css\") screen;"},
      {"@IMPORT  'b.css';", "@IMPORT  url(\"import:b.css\");"},
      // An import's string only; other strings are left.
      {"a::before { content: \"url(no.png)\" }",
       "a::before { content: \"url(no.png)\" }"},
      {"/* url(no.png) */ b{c:url(yes.png)}",
       "/* url(no.png) */ b{c:url(\"url:yes.png\")}"},
      // Part of another name is not a url token.
      {"a{b:myurl(x)}", "a{b:myurl(x)}"},
      // Escapes are read; quotes in the result are escaped.
      {"a{b:url(a\\29 b.png)}", "a{b:url(\"url:a)b.png\")}"},
      {"a{b:url('q\\'uote.png')}", "a{b:url(\"url:q'uote.png\")}"},
      {"a{b:url(\"d\\\"q.png\")}", "a{b:url(\"url:d\\\"q.png\")}"},
      // Malformed tokens are copied through as they are.
      {"a{b:url(x\"y)}", "a{b:url(x\"y)}"},
      {"a{b:url(unclosed", "a{b:url(unclosed"},
      {"@font-face{src:url(f.woff2) format('woff2'), url(f.woff)}",
       "@font-face{src:url(\"url:f.woff2\") format('woff2'), url(\"url:f.woff\")}"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, Rewrite(c.text)) << c.text;
}

TEST(CSSReferenceRewriterTest, DeclinedReferencesStayAsWritten) {
  std::vector<std::string> seen;
  const std::string text =
      "@import 'keep.css'; a{b:url( keep.png ) ; c:url(swap.png)}";
  const std::string out = RewriteCSSReferences(
      text, [&](const std::string& reference, CSSReferenceKind) {
        seen.push_back(reference);
        return reference == "swap.png" ? std::optional<std::string>("new.png")
                                       : std::nullopt;
      });
  EXPECT_EQ("@import 'keep.css'; a{b:url( keep.png ) ; c:url(\"new.png\")}",
            out);
  EXPECT_EQ((std::vector<std::string>{"keep.css", "keep.png", "swap.png"}),
            seen);
}

}  // namespace
}  // namespace blink

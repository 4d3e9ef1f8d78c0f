#include "blink/renderer/core/layout/css_values.h"

#include "gtest/gtest.h"

namespace blink {
namespace {

TEST(CssValuesTest, RewritesValuesOnlyWhereTheyAreValues) {
  struct Case {
    const char* sheet;
    const char* expected;
  };
  const Case cases[] = {
      // An id that looks like a colour stays an id.
      {"#abcd { color: #abcd }", "#abcd { color: rgba(170, 187, 204, 0.867) }"},
      {"a{color:hsl(0 100% 50% / 25%)}", "a{color:rgba(255, 0, 0, 0.25)}"},
      {"@media (min-width: 1px) { b { color: rgb(10% 20% 30%) } }",
       "@media (min-width: 1px) { b { color: rgb(26, 51, 77) } }"},
      // Strings, URLs, comments and what cannot be read now are kept
      // (a generated content string in the quotes the engine reads).
      {"p::before { content: 'hsl(1,2%,3%) #abcd' }",
       "p::before { content: \"hsl(1,2%,3%) #abcd\" }"},
      {"p::after { content: \"hsl(1,2%,3%)\"; color: hsl(0 100% 50%) }",
       "p::after { content: \"hsl(1,2%,3%)\"; color: rgb(255, 0, 0) }"},
      {"i { background: url(a#abcd.png) } /* #abcd */",
       "i { -kestrune-bg-image:url(a#abcd.png);-kestrune-bg-position:0% 0%;"
       "-kestrune-bg-size:auto;-kestrune-bg-repeat:repeat;"
       "-kestrune-bg-origin:padding-box;-kestrune-bg-clip:border-box;"
       "background: url(a#abcd.png) transparent} /* #abcd */"},
      {"u { color: rgb(var(--r) 0 0) }", "u { color: rgb(var(--r) 0 0) }"},
      // A gradient outside the backgrounds is no image the engine takes.
      {"s { list-style-image: linear-gradient(red, blue) }",
       "s { list-style-image: none }"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, RewriteStyleSheetValues(c.sheet));
  // Deep nesting is copied, not followed to the end.
  std::string deep = "x: " + std::string(200000, '(') + std::string(200000, ')');
  EXPECT_EQ(deep, RewriteDeclarationValues(deep));
  std::string calls;
  for (int i = 0; i < 100000; ++i) calls += "f(";
  calls += std::string(100000, ')');
  EXPECT_EQ("x: " + calls, RewriteDeclarationValues("x: " + calls));
  EXPECT_EQ("color: rgb(0, 255, 0); margin: 0",
            RewriteDeclarationValues("color: hsla(120deg, 100%, 50%, 1); margin: 0"));
}

TEST(CssValuesTest, GradientsBecomeImagesOfOurOwn) {
  std::string sheet =
      RewriteStyleSheetValues("q { background: linear-gradient(red, #0f08) no-repeat }");
  size_t at = sheet.find(std::string("url(") + kGradientScheme);
  ASSERT_NE(std::string::npos, at);
  EXPECT_NE(std::string::npos, sheet.find("-kestrune-bg-repeat:no-repeat;"));
  // Nothing in the URL the engine would cut it at.
  std::string url = sheet.substr(at + 4, sheet.find(')', at) - at - 4);
  EXPECT_TRUE(IsGradientImage(url));
  EXPECT_EQ(std::string::npos, url.find_first_of("(), '\""));

  litehtml::web_color colour;
  ASSERT_TRUE(ParseCssColor("hsl(240 100% 50%)", nullptr, &colour));
  EXPECT_EQ(255, colour.blue);
  EXPECT_FALSE(ParseCssColor("12px", nullptr, &colour));
}

}  // namespace
}  // namespace blink

/*
 * Checks EvaluateMediaQueryList() from the outside: each test fills a MediaValues by hand and
 * compares the answer for a query string with the expected one. The first test runs a table of
 * queries against one screen, the second turns on the user's preferences, and the third feeds in
 * extreme nesting. No window or document is needed, since the values are passed in directly.
 */
#include "blink/renderer/core/css/media_query_evaluator.h"

#include <string>

#include "gtest/gtest.h"

namespace blink {
namespace {

TEST(MediaQueryEvaluatorTest, Queries) {
  MediaValues values;
  // The table depends on these three numbers. 800 by 600 is landscape with a ratio of 4/3, below
  // the 16/9 one row asks for, and a pixel ratio of 2 equals 192dpi at 96 dpi per dppx. With the
  // default 16px font, 50em is exactly 800px and 50.1em is 801.6px, just too wide.
  values.width = 800;
  values.height = 600;
  values.device_pixel_ratio = 2;
  struct Case {
    const char* query;
    bool holds;
  } cases[] = {
      {"", true},
      {"all", true},
      {"screen", true},
      {"print", false},
      {"tv", false},
      {"not print", true},
      {"not screen", false},
      {"only screen and (min-width: 800px)", true},
      {"screen and (min-width: 801px)", false},
      {"(max-width: 799.5px)", false},
      {"(width: 800px)", true},
      {"(min-width: 50em)", true},  // 800px at 16px
      {"(min-width: 50.1em)", false},
      {"(width > 799px) and (width < 801px)", true},
      {"(width >= 801px)", false},
      {"(600px < width <= 800px)", true},
      {"(600px < width < 800px)", false},
      {"(900px > width)", true},
      {"(orientation: landscape)", true},
      {"(orientation: portrait)", false},
      {"(aspect-ratio: 4/3)", true},
      {"(min-aspect-ratio: 16/9)", false},
      {"(resolution: 2dppx)", true},
      {"(min-resolution: 192dpi)", true},
      {"(min-resolution: 3x)", false},
      {"(color)", true},
      {"(monochrome)", false},
      {"(hover: hover)", true},
      {"(hover: none)", false},
      {"(any-pointer: coarse)", false},
      {"(pointer: fine)", true},
      {"(prefers-color-scheme: light)", true},
      {"(prefers-color-scheme: dark)", false},
      {"(prefers-reduced-motion: reduce)", false},
      {"(prefers-reduced-motion)", false},
      {"not (prefers-color-scheme: dark)", true},
      {"(min-width: 100px) or (max-width: 10px)", true},
      {"((min-width: 100px) and (not (hover: none)))", true},
      // Unknown or malformed parts.
      {"(frobnicate: 1)", false},
      {"not (frobnicate: 1)", true},  // an unknown feature is false
      {"(min-width: 100px) and (max-width: 900px) or (hover)", false},
      {"screen and (min-width: 10px) or (hover)", false},
      {"(min-width: red)", false},
      {"(min-width:", false},
      {"garbage!, screen", true},  // one bad query spoils only itself
      {"print, (max-width: 100px)", false},
      {"SCREEN AND (MIN-WIDTH: 1PX)", true},
  };
  // The query is streamed into the failure message because the rows share this one expectation.
  for (const Case& c : cases)
    EXPECT_EQ(c.holds, EvaluateMediaQueryList(c.query, values)) << c.query;
}

TEST(MediaQueryEvaluatorTest, UserPreferences) {
  MediaValues values;
  // Taller than wide, so the orientation is portrait here, unlike in the table above.
  values.width = 300;
  values.height = 600;
  values.prefers_dark = true;
  values.prefers_reduced_motion = true;
  EXPECT_TRUE(EvaluateMediaQueryList("(prefers-color-scheme: dark)", values));
  EXPECT_TRUE(EvaluateMediaQueryList("(prefers-reduced-motion: reduce)", values));
  EXPECT_TRUE(EvaluateMediaQueryList("(prefers-reduced-motion)", values));
  EXPECT_TRUE(EvaluateMediaQueryList("(orientation: portrait)", values));
}

TEST(MediaQueryEvaluatorTest, DeepNestingIsNotReadButEnds) {
  MediaValues values;
  // 100000 levels would exhaust the stack of a reader that recursed once per parenthesis.
  std::string deep = std::string(100000, '(') + "color" +
                     std::string(100000, ')');
  EXPECT_FALSE(EvaluateMediaQueryList(deep, values));
  // The comma after the unread query must still be found, so that screen can hold on its own.
  EXPECT_TRUE(EvaluateMediaQueryList(deep + ", screen", values));
  // Shallow nesting still holds.
  EXPECT_TRUE(EvaluateMediaQueryList("((((color))))", values));
}

}  // namespace
}  // namespace blink

/*
 * Checks the point and rectangle lookups that Screen builds on GetAllDisplays, with two fixed
 * displays in place of a windowing system.
 */
#include "ui/display/screen.h"

#include <vector>

#include "gtest/gtest.h"

namespace display {
namespace {

// Two screens side by side.
class TwoScreens : public Screen {
 public:
  std::vector<Display> GetAllDisplays() const override {
    return {Display(0, gfx::Rect(0, 0, 1000, 800)),
            Display(1, gfx::Rect(1000, 0, 800, 600))};
  }
  Display GetPrimaryDisplay() const override { return GetAllDisplays()[0]; }
  gfx::Point GetCursorScreenPoint() override { return gfx::Point(); }
};

TEST(ScreenTest, NearestAndMatchingDisplays) {
  TwoScreens screen;
  // The point (1500, 700) lies below display 1 by 700 - 600 + 1 = 101 and right of display 0 by
  // 501, so 1 is nearer.
  struct {
    gfx::Point point;
    int64_t id;
  } points[] = {{{10, 10}, 0},
                {{1500, 10}, 1},
                {{1500, 700}, 1},
                {{-50, 900}, 0},
                {{999, 799}, 0}};
  for (const auto& c : points)
    EXPECT_EQ(screen.GetDisplayNearestPoint(c.point).id(), c.id)
        << c.point.ToString();

  // The first rectangle covers 100 x 100 of display 0 but 200 x 100 of display 1, so 1 wins.
  struct {
    gfx::Rect rect;
    int64_t id;
  } rects[] = {{{900, 0, 300, 100}, 1},
               {{700, 0, 400, 100}, 0},
               // Meets neither: the one nearest its centre.
               {{2000, 2000, 10, 10}, 1}};
  for (const auto& c : rects)
    EXPECT_EQ(screen.GetDisplayMatching(c.rect).id(), c.id)
        << c.rect.ToString();
}

}  // namespace
}  // namespace display

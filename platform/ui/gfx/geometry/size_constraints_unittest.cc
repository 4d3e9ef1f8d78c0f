/*
 * Checks how a stored minimum and maximum combine into effective limits, and how sizes are clamped
 * to them. The first test walks a table of limit pairs through the getters and the Has queries;
 * the second uses single examples for ClampSize() and HasFixedSize().
 */
#include "ui/gfx/geometry/size_constraints.h"

#include "gtest/gtest.h"

namespace gfx {
namespace {

TEST(SizeConstraintsTest, EffectiveLimits) {
  struct Case {
    Size minimum;
    Size maximum;
    Size effective_maximum;
    bool has_minimum;
    bool has_maximum;
  } cases[] = {
      {{}, {}, {}, false, false},
      {{300, 200}, {500, 400}, {500, 400}, true, true},
      // The minimum wins over a smaller maximum.
      {{500, 0}, {300, 0}, {500, 0}, true, true},
      // 0 is no maximum, on each dimension by itself.
      {{}, {0, 600}, {0, 600}, false, true},
      {{400, 400}, {0, 300}, {0, 400}, true, true},
      {{10, 0}, {}, {}, true, false},
  };
  for (const Case& c : cases) {
    // Names the row's limits in a failure message, as all rows share the same expectations.
    SCOPED_TRACE(c.minimum.ToString() + " / " + c.maximum.ToString());
    const SizeConstraints constraints(c.minimum, c.maximum);
    EXPECT_EQ(constraints.GetMinimumSize(), c.minimum);
    EXPECT_EQ(constraints.GetMaximumSize(), c.effective_maximum);
    EXPECT_EQ(constraints.HasMinimumSize(), c.has_minimum);
    EXPECT_EQ(constraints.HasMaximumSize(), c.has_maximum);
  }
}

TEST(SizeConstraintsTest, ClampKeepsEachDimensionInsideItsLimits) {
  // The maximum width of 0 sets no limit, so only the height is cut.
  const SizeConstraints height_only(Size(), Size(0, 600));
  EXPECT_EQ(height_only.ClampSize(Size(900, 900)), Size(900, 600));
  const SizeConstraints both(Size(300, 200), Size(500, 400));
  // The two dimensions move in opposite directions: 100 is raised to the minimum 300 and 900 is
  // cut to the maximum 400.
  EXPECT_EQ(both.ClampSize(Size(100, 900)), Size(300, 400));
  EXPECT_TRUE(SizeConstraints(Size(50, 60), Size(50, 60)).HasFixedSize());
  EXPECT_FALSE(both.HasFixedSize());
}

}  // namespace
}  // namespace gfx

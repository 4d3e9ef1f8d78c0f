/*
 * Checks Screen::MetricsToNames against a table of masks, covering no bits, unreported bits,
 * mixtures of both, and an output order that doesn't depend on how the mask is written.
 */
#include "shell/browser/api/kestrune_api_screen.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace kestrune::api {
namespace {

using Names = std::vector<std::string>;

TEST(ScreenModuleTest, ChangedMetricsNames) {
  const struct {
    uint32_t flags;
    Names names;
  } kCases[] = {
      {0, {}},
      // Primary, refresh rate, label...: not reported.
      {16 | 32 | 64 | 1024, {}},
      {1 | 4, {"bounds", "scaleFactor"}},
      {8 | 4 | 2 | 1 | 16, {"bounds", "workArea", "scaleFactor", "rotation"}},
      {2 | 0x80000000u, {"workArea"}},
  };
  for (const auto& c : kCases) {
    // Streams the mask so that a failure shows which case it was.
    EXPECT_EQ(Screen::MetricsToNames(c.flags), c.names) << c.flags;
  }
}

}  // namespace
}  // namespace kestrune::api

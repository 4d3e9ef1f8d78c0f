#ifndef UI_BASE_RESOURCE_RESOURCE_SCALE_FACTOR_H_
#define UI_BASE_RESOURCE_RESOURCE_SCALE_FACTOR_H_

namespace ui {

// The display scale a resource pack was made for. kScaleFactorNone marks
// packs whose resources do not depend on the scale (scripts, HTML, text).
enum ResourceScaleFactor : int {
  kScaleFactorNone = 0,
  k100Percent,
  k200Percent,
  k300Percent,
  NUM_SCALE_FACTORS,
};

}  // namespace ui

#endif  // UI_BASE_RESOURCE_RESOURCE_SCALE_FACTOR_H_

#ifndef UI_VIEWS_VIEWS_FEATURES_H_
#define UI_VIEWS_VIEWS_FEATURES_H_

#include "base/feature_list.h"

namespace features {

// Windows with a frame draw it themselves where the display platform does
// not (client-side decorations).
BASE_DECLARE_FEATURE(kWaylandWindowDecorations);

}  // namespace features

#endif  // UI_VIEWS_VIEWS_FEATURES_H_

/*
 * Defines the feature for client-side window decorations, enabled by default.
 */
#include "ui/views/views_features.h"

namespace features {

BASE_FEATURE(kWaylandWindowDecorations,
             "WaylandWindowDecorations",
             base::FEATURE_ENABLED_BY_DEFAULT);

}  // namespace features

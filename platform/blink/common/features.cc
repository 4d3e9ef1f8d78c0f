/*
 * Defines the storage and default state of the feature declared in the header.
 */
#include "blink/public/common/features.h"

namespace blink::features {

BASE_FEATURE(kContextBridgeMutability,
             "ContextBridgeMutability",
             base::FEATURE_DISABLED_BY_DEFAULT);

}  // namespace blink::features

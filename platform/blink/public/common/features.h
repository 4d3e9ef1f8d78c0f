#ifndef BLINK_PUBLIC_COMMON_FEATURES_H_
#define BLINK_PUBLIC_COMMON_FEATURES_H_

#include "base/feature_list.h"

namespace blink::features {

// Values a preload exposes to a page stay writable instead of being frozen.
BASE_DECLARE_FEATURE(kContextBridgeMutability);

}  // namespace blink::features

#endif  // BLINK_PUBLIC_COMMON_FEATURES_H_
